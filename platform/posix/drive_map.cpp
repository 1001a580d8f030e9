#include "platform/drive_map.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <string_view>
#include <vector>

#include "platform/locale_text.h"
#include "platform/posix/native_path.h"
#include "platform/stream.h"

namespace platform {
namespace {

struct DriveSlot {
    bool mapped = false;
    std::string root;  // absolute, without a trailing '/' unless it is "/"
    bool removable = false;
    bool ready = true;
};

std::array<DriveSlot, 26>& Drives() {
    // Z: is the whole file system, as a fresh Wine prefix has it.
    static std::array<DriveSlot, 26> drives = [] {
        std::array<DriveSlot, 26> d{};
        d['Z' - 'A'] = DriveSlot{true, "/", false, true};
        return d;
    }();
    return drives;
}

int SlotIndex(char letter) {
    const int c = std::toupper(static_cast<unsigned char>(letter));
    return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

std::string CurrentNativeDirectory() {
    std::vector<char> buf(4096);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
        buf.resize(buf.size() * 2);
    }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits a relative path into its components, resolving "." and ".." so that the
// result never climbs above the drive's root, as Windows treats "C:\..\x".
void AppendComponents(std::vector<std::string>& parts, std::string_view path) {
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i])) ++i;
        size_t j = i;
        while (j < path.size() && !IsSeparator(path[j])) ++j;
        if (j > i) {
            const std::string_view part = path.substr(i, j - i);
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (part != ".") {
                parts.emplace_back(part);
            }
        }
        i = j;
    }
}

std::string JoinRoot(const std::string& root, const std::vector<std::string>& parts, bool trailingSeparator) {
    std::string out = root;
    for (const auto& p : parts) {
        if (out.empty() || out.back() != '/') out += '/';
        out += p;
    }
    if (trailingSeparator && !parts.empty()) out += '/';
    return out;
}

std::string Backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace

void MapDrive(char letter, const std::string& nativeRoot, bool removable, bool ready) {
    const int i = SlotIndex(letter);
    if (i < 0 || nativeRoot.empty()) return;
    std::string root = nativeRoot;
    if (root[0] != '/') root = CurrentNativeDirectory() + "/" + root;
    std::vector<std::string> parts;
    AppendComponents(parts, root);
    Drives()[i] = DriveSlot{true, JoinRoot("/", parts, false), removable, ready};
}

void UnmapDrive(char letter) {
    const int i = SlotIndex(letter);
    if (i >= 0) Drives()[i] = DriveSlot{};
}

void SetDriveReady(char letter, bool ready) {
    const int i = SlotIndex(letter);
    if (i >= 0 && Drives()[i].mapped) Drives()[i].ready = ready;
}

namespace {

// The drive whose root holds the normalised native path: the longest matching root,
// Z: when none matches; with the rest of the path after that root.
char DriveOfNative(const std::string& normal, std::string& rest) {
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < 26; ++i) {
        const DriveSlot& d = Drives()[i];
        if (!d.mapped) continue;
        const bool matches = d.root == "/" || normal == d.root ||
                             (normal.size() > d.root.size() && normal.compare(0, d.root.size(), d.root) == 0 &&
                              normal[d.root.size()] == '/');
        if (matches && (best < 0 || d.root.size() > bestLength)) {
            best = i;
            bestLength = d.root.size();
        }
    }
    rest = best < 0 || Drives()[best].root == "/" ? normal.substr(1) : normal.substr(bestLength);
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    return best < 0 ? 'Z' : static_cast<char>('A' + best);
}

std::string NormalNative(const std::string& nativePath) {
    std::string absolute = nativePath;
    if (absolute.empty() || absolute[0] != '/') absolute = CurrentNativeDirectory() + "/" + absolute;
    std::vector<std::string> parts;
    AppendComponents(parts, absolute);
    return JoinRoot("/", parts, false);
}

// The native form of a Windows-style path whose names are in the locale's encoding.
std::string NativeOfWindowsPath(const std::string& windowsPath) {
    if (windowsPath.empty()) return "";
    const bool hasDrive = windowsPath.size() >= 2 && windowsPath[1] == ':';
    if (hasDrive) {
        const int i = SlotIndex(windowsPath[0]);
        if (i < 0 || !Drives()[i].mapped) return "";
        // "C:name" has no current folder per drive here: it counts from the root.
        std::vector<std::string> parts;
        const std::string_view rest = std::string_view(windowsPath).substr(2);
        AppendComponents(parts, rest);
        return JoinRoot(Drives()[i].root, parts, !rest.empty() && IsSeparator(rest.back()));
    }
    if (IsSeparator(windowsPath[0])) {
        // Network names have no place on this machine.
        if (windowsPath.size() >= 2 && IsSeparator(windowsPath[1])) return "";
        // Rooted without a drive: the drive of the current folder.
        std::string ignored;
        const char letter = DriveOfNative(NormalNative(CurrentNativeDirectory()), ignored);
        return NativeOfWindowsPath(std::string(1, letter) + ":" + windowsPath);
    }
    std::string out = windowsPath;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace

std::string ToNativePath(const std::string& fullPath) {
    // The system ends every name at its first zero byte, as Windows does.
    const std::string ansiPath = fullPath.substr(0, fullPath.find('\0'));
    // The file system keeps its names in the locale's encoding; a name that has no
    // place there names no file on this system.
    std::string windowsPath;
    if (!AnsiToLocaleText(ansiPath, windowsPath)) return "";
    return NativeOfWindowsPath(windowsPath);
}

std::string FromNativePath(const std::string& nativePath) {
    std::string rest;
    const char letter = DriveOfNative(NormalNative(nativePath), rest);
    std::string ansiRest;
    // Windows would hand out '?' for what the ANSI code page lacks, and the name would
    // then fail wherever it is used (or, '?' being a fine name here, reach another file).
    if (!LocaleTextToAnsi(rest, ansiRest))
        throw EFOpenError(std::string(1, letter) + ":\\" + Backslashed(ToAnsiText(rest)));
    return std::string(1, letter) + ":\\" + Backslashed(ansiRest);
}

namespace posix {

std::optional<DriveInfo> FindDrive(char letter) {
    const int i = SlotIndex(letter);
    if (i < 0 || !Drives()[i].mapped) return std::nullopt;
    return DriveInfo{Drives()[i].root, Drives()[i].removable, Drives()[i].ready};
}

std::string NativeCurrentDirectory() { return CurrentNativeDirectory(); }

}  // namespace posix
}  // namespace platform
