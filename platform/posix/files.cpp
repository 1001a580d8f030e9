#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/drive_map.h"
#include "platform/locale_text.h"
#include "platform/posix/native_path.h"
#include "platform/stream.h"

namespace platform {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// The attributes Windows would report for what stat found. Only the folder bit and
// the read-only bit (no write permission at all) live in the file system; hidden,
// system and archive have no place to be kept, and every file reads as archived.
uint32_t AttributesOf(const struct stat& st) {
    uint32_t attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if ((st.st_mode & kWriteBits) == 0) attr |= faReadOnly;
    return attr;
}

bool StatPath(const std::string& path, struct stat& st) {
    const std::string native = ToNativePath(path);
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

// Windows wildcard matching: '*' any run of characters, '?' one character; "*.*"
// also matches names without a dot. Case counts here, as the file system's does.
bool WildcardMatch(const char* pattern, const char* name) {
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // A trailing ".*" may match nothing: "*.*" takes "README", "a.*" takes "a".
    if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == '\0') return true;
    return *pattern == '\0';
}

std::string AppendBackslash(const std::string& folder) {
    return folder.empty() || folder.back() == '\\' || folder.back() == ':' ? folder : folder + '\\';
}

}  // namespace

uint32_t GetFileAttributes(const std::string& path) {
    struct stat st {};
    if (!StatPath(path, st)) return kInvalidFileAttributes;
    return AttributesOf(st);
}

bool SetFileAttributes(const std::string& path, uint32_t attributes) {
    const std::string native = ToNativePath(path);
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    if (attributes & faReadOnly) {
        mode &= ~kWriteBits;
    } else if ((mode & kWriteBits) == 0) {
        // Only the owner gets write permission back: nobody else gains access.
        mode |= S_IWUSR;
    }
    if (mode == (st.st_mode & 07777)) return true;
    return ::chmod(native.c_str(), mode) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool CreateDirectory(const std::string& path) {
    const std::string native = ToNativePath(path);
    return !native.empty() && ::mkdir(native.c_str(), 0777) == 0;
}

bool RemoveDirectory(const std::string& path) {
    const std::string native = ToNativePath(path);
    return !native.empty() && ::rmdir(native.c_str()) == 0;
}

bool DeleteFile(const std::string& path) {
    const std::string native = ToNativePath(path);
    struct stat st {};
    if (native.empty() || ::lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A read-only file is not deleted, whoever asks.
    if (S_ISREG(st.st_mode) && (st.st_mode & kWriteBits) == 0) return false;
    return ::unlink(native.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    const std::string nativeFrom = ToNativePath(from);
    const std::string nativeTo = ToNativePath(to);
    if (nativeFrom.empty() || nativeTo.empty()) return false;
    struct stat st {};
    if (::lstat(nativeFrom.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // Windows replaces no read-only file and no folder; POSIX would replace the one
    // and, for an empty one, the other.
    if (::lstat(nativeTo.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & kWriteBits) == 0)))
        return false;
    return ::rename(nativeFrom.c_str(), nativeTo.c_str()) == 0;
}

std::string GetCurrentDirectory() { return FromNativePath(posix::NativeCurrentDirectory()); }

bool SetCurrentDirectory(const std::string& path) {
    const std::string native = ToNativePath(path);
    return !native.empty() && ::chdir(native.c_str()) == 0;
}

std::string GetModuleFileName() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return "";
        if (static_cast<size_t>(n) < buf.size()) return FromNativePath(std::string(buf.data(), static_cast<size_t>(n)));
        buf.resize(buf.size() * 2);
    }
}

struct FileSearch::Impl {
    std::vector<TSearchRec> found;
    size_t next = 0;
};

FileSearch::FileSearch(const std::string& pattern, uint32_t attrMask) : impl_(new Impl) {
    const size_t cut = pattern.find_last_of("\\/:");
    const std::string folder = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    const std::string namePattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    if (namePattern.empty()) return;

    std::string native = folder.empty() ? "." : ToNativePath(folder);
    if (native.empty()) return;
    // A drive root lists no "." and "..", as on Windows.
    const bool driveRoot = folder.size() == 3 && folder[1] == ':';

    DIR* dir = ::opendir(native.c_str());
    if (!dir) return;
    if (native.back() != '/') native += '/';
    const uint32_t excluded = ~attrMask & (faHidden | faSysFile | faVolumeID | faDirectory);
    struct DirCloser {
        DIR* dir;
        ~DirCloser() { ::closedir(dir); }
    } closer{dir};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string nativeName = entry->d_name;
        if (driveRoot && (nativeName == "." || nativeName == "..")) continue;
        // The pattern is matched against the name as the ANSI code page has it; one
        // that does not convert still matches through the '?' in its place.
        std::string name;
        const bool converted = LocaleTextToAnsi(nativeName, name);
        if (!converted) name = ToAnsiText(nativeName);
        if (!WildcardMatch(namePattern.c_str(), name.c_str())) continue;
        struct stat st {};
        const std::string full = native + nativeName;
        if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
        TSearchRec rec;
        rec.Name = name;
        rec.Attr = AttributesOf(st);
        rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        if (rec.Attr & excluded) continue;
        // Windows would report such a name with its '?' and fail to open it later,
        // or skip a folder's contents without a word; here the search says so at once.
        if (!converted) throw EFOpenError(AppendBackslash(folder.empty() ? GetCurrentDirectory() : folder) + name);
        impl_->found.push_back(std::move(rec));
    }
    // The order of a directory listing means nothing here; sorting makes it repeatable.
    std::sort(impl_->found.begin(), impl_->found.end(),
              [](const TSearchRec& a, const TSearchRec& b) { return a.Name < b.Name; });
}

FileSearch::~FileSearch() = default;

bool FileSearch::Next(TSearchRec& rec) {
    if (impl_->next >= impl_->found.size()) return false;
    rec = impl_->found[impl_->next++];
    return true;
}

}  // namespace platform
