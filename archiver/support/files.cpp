/*
 * Turns platform queries about files, folders and drives into plain answers. Date and size come
 * from a stream opened just for the query, and an Exception on the way becomes 0, so a caller
 * cannot tell a failed query from a true zero. CheckDriveReady differs: it raises on a bad letter
 * before the platform is asked.
 */
#include "archiver/support/files.h"

#include <limits>
#include <utility>
#include <vector>

#include "archiver/support/datetime.h"
#include "archiver/support/paths.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/system.h"

bool DirectoryExists(const std::string& path) {
    const uint32_t attributes = platform::GetFileAttributes(path);
    return attributes != kInvalidFileAttributes && (attributes & faDirectory) != 0;
}

TDateTime GetFileDateTime(const std::string& fileName) {
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
        uint32_t dos = 0;
        TDateTime result = 0;
        if (!file.GetLastWriteDos(dos) || !DosDateTimeToDateTime(dos, result)) return 0;
        return result;
    } catch (const Exception&) {
        return 0;
    }
}

int32_t GetFileSizeByName(const std::string& fileName) {
    if (!platform::FileExists(fileName)) return 0;
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
        const int64_t size = file.Size();
        if (size < 0) return 0;
        // Clamped before the cast: 3,000,000,000 bytes would otherwise come out as -1,294,967,296.
        if (size > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(size);
    } catch (const Exception&) {
        return 0;
    }
}

void GetTempDirectory(std::string& directory) {
    directory = platform::GetTempPath();
    if (directory.empty()) directory = "c:\\";
    directory = AppendTrailingBackslash(directory);
}

std::string GetTempDirectory() {
    std::string directory;
    GetTempDirectory(directory);
    return directory;
}

bool CheckDriveReady(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') throw Exception("Not a valid drive ID");
    return platform::DiskAnswers(letter);
}

void ReadVersionInfo(const std::string& fileName, TStringList& list) {
    // Cleared ahead of the early returns, so that a failed read cannot leave the strings of a
    // previous file behind.
    list.Clear();
    const std::vector<std::string> names(VersionInfoKeys.begin(), VersionInfoKeys.end());
    std::vector<std::pair<std::string, std::string>> values;
    try {
        if (!platform::ReadVersionStrings(fileName, names, values)) return;
    } catch (const Exception&) {
        return;
    }
    // SetValue skips empty values and replaces an earlier line of the same name, so the list holds
    // one line per name.
    for (const auto& [name, value] : values) list.SetValue(name, value);
}
