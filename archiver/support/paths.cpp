/*
 * Cuts and joins path texts by position alone, with both '\' and ':' counting as the end of the
 * folder part. The Extract functions are the building blocks: StoredFoldersWithoutDrive and
 * ShortenPath take a name apart with them and rebuild it. A part that is absent comes back as an
 * empty string, which the callers test for instead of an error.
 */
#include "archiver/support/paths.h"

#include <algorithm>
#include <limits>

namespace {

// Index of the last '\' or ':', or npos.
size_t LastDelimiter(const std::string& path) { return path.find_last_of("\\:"); }

}  // namespace

std::string RemoveTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

std::string AppendTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() != '\\') return path + '\\';
    return path;
}

std::string ExtractFileDrive(const std::string& fileName) {
    if (fileName.size() >= 2 && fileName[1] == ':') return fileName.substr(0, 2);
    if (fileName.size() >= 2 && fileName[0] == '\\' && fileName[1] == '\\') {
        // \\server\share: stop before the backslash that follows the share name.
        const size_t afterServer = fileName.find('\\', 2);
        if (afterServer == std::string::npos) return fileName;
        // For "\\srv\data\x" the search finds the backslashes at 5 and 10, and the first ten
        // characters, "\\srv\data", are the drive.
        const size_t afterShare = fileName.find('\\', afterServer + 1);
        return afterShare == std::string::npos ? fileName : fileName.substr(0, afterShare);
    }
    return {};
}

std::string ExtractFilePath(const std::string& fileName) {
    const size_t i = LastDelimiter(fileName);
    // The delimiter stays with the folders; ExtractFileName cuts at the same place, so the two
    // results joined give the input back.
    return i == std::string::npos ? std::string() : fileName.substr(0, i + 1);
}

std::string ExtractFileName(const std::string& fileName) {
    const size_t i = LastDelimiter(fileName);
    return i == std::string::npos ? fileName : fileName.substr(i + 1);
}

bool HasDrive(const std::string& name) { return name.size() >= 2 && name[1] == ':'; }

std::string StoredFoldersWithoutDrive(const std::string& storedName) {
    std::string folders = ExtractFilePath(storedName);
    if (!HasDrive(folders)) return folders;
    const size_t start = folders.find_first_not_of('\\', 2);
    // "C:\" has nothing after its backslashes; substr would throw on npos, hence the test.
    return start == std::string::npos ? std::string() : folders.substr(start);
}

std::string ExtractFileExt(const std::string& fileName) {
    // Separators are searched along with the dot, so in "dir.v2\readme" the last hit is the '\'
    // and the folder's dot is not taken for an extension.
    const size_t i = fileName.find_last_of(".\\:");
    if (i == std::string::npos || fileName[i] != '.') return {};
    return fileName.substr(i);
}

std::string UpperCaseAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool IsExecutableFile(const std::string& fileName) { return UpperCaseAscii(ExtractFileExt(fileName)) == ".EXE"; }

// Tries forms that drop more and more of the folders and takes the first that is shorter than
// limit. With limit 22, "C:\one\two\three\file.txt" (25) fails, "C:\one\...\three\file.txt" (25)
// fails too, and "C:\...\three\file.txt" (21) is returned.
std::string ShortenPath(const std::string& fileName, int32_t limit) {
    if (static_cast<int64_t>(fileName.size()) < limit) return fileName;

    const std::string drive = AppendTrailingBackslash(ExtractFileDrive(fileName));
    std::string folders = ExtractFilePath(fileName);
    if (!drive.empty()) folders.erase(0, std::min(drive.size(), folders.size()));
    const std::string name = ExtractFileName(fileName);

    if (static_cast<int64_t>(name.size()) > limit) {
        // The name alone does not fit: drive and folders go, the name is cut.
        const size_t keep = limit > 3 ? static_cast<size_t>(limit - 3) : 0;
        return name.substr(0, keep) + "...";
    }

    if (!folders.empty() && folders.front() == '\\') folders.erase(0, 1);
    // Without the trailing backslash, rfind below lands before the last folder's name; with it,
    // last would be empty.
    folders = RemoveTrailingBackslash(folders);

    std::string first, last;
    const size_t firstSep = folders.find('\\');
    if (firstSep != std::string::npos) {
        first = folders.substr(0, firstSep);
        last = folders.substr(folders.rfind('\\') + 1);
    }
    static const std::string kMarker = "...\\";
    // With one folder or none there is nothing to choose between, so the marker stands for
    // whatever was there.
    if (first.empty()) return drive + kMarker + name;

    first += '\\';
    last += '\\';
    const std::string candidates[] = {
        drive + first + kMarker + last + name,
        drive + kMarker + last + name,
        drive + first + kMarker + name,
    };
    for (const std::string& candidate : candidates)
        if (static_cast<int64_t>(candidate.size()) < limit) return candidate;
    return drive + kMarker + name;
}

int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }

void SplitSignedLength(int32_t value, bool& nonNegative, int32_t& magnitude) {
    nonNegative = value >= 0;
    // Negating -2^31 would overflow int32_t, which is undefined, so that value is caught before
    // the negation; -5 gives false and 5.
    if (value >= 0)
        magnitude = value;
    else if (value == std::numeric_limits<int32_t>::min())
        magnitude = std::numeric_limits<int32_t>::max();
    else
        magnitude = -value;
}
