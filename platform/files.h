// Files and folders by Windows-style path: attributes, search, creation, deletion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Windows file attribute bits. On POSIX only faReadOnly and faDirectory are kept by
// the file system; the others read back as 0 (faArchive is reported for files).
enum : uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faNormal = 0x80,
    faAnyFile = 0x3F,
};

constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

namespace platform {
// Whether the file system takes a reserved device name ("CON", "nul.txt") for the
// device and drops a trailing dot or space, so that such a name reaches something
// other than a file of that name: Windows does; POSIX keeps them as plain names.
#ifdef _WIN32
inline constexpr bool kFileSystemAltersNames = true;
#else
inline constexpr bool kFileSystemAltersNames = false;
#endif
}  // namespace platform

#ifdef _WIN32
// <windows.h> makes these names macros for its ANSI and wide functions. In whichever
// order the headers come, platform::DeleteFile(name) must reach this layer: the macros
// are dropped here, and the forwarders at the end take the calls that a later
// <windows.h> renames to the ...A form.
#undef GetFileAttributes
#undef SetFileAttributes
#undef CreateDirectory
#undef RemoveDirectory
#undef DeleteFile
#undef GetCurrentDirectory
#undef SetCurrentDirectory
#undef GetModuleFileName
#endif

namespace platform {

// kInvalidFileAttributes when the path cannot be queried.
uint32_t GetFileAttributes(const std::string& path);
bool SetFileAttributes(const std::string& path, uint32_t attributes);

bool FileExists(const std::string& path);   // a file, not a folder
bool CreateDirectory(const std::string& path);  // one level
bool RemoveDirectory(const std::string& path);
bool DeleteFile(const std::string& path);
// Gives the file from the name to, replacing a file of that name (MoveFileExA with
// MOVEFILE_REPLACE_EXISTING); false when it cannot, and always when to is a folder or
// a read-only file.
bool RenameFile(const std::string& from, const std::string& to);

std::string GetCurrentDirectory();           // without trailing backslash (except a root)
bool SetCurrentDirectory(const std::string& path);

// Full Windows-style path of the running executable.
std::string GetModuleFileName();

struct TSearchRec {
    std::string Name;     // name part only
    uint32_t Attr = 0;
    int64_t Size = 0;
};

// Enumerates the entries matching a pattern such as "C:\dir\*.*" or "A:\x\base*.mmm".
// Entries whose attributes carry bits (hidden, system, directory) not in attrMask are
// passed over, as FindFirst does; "." and ".." are reported like any folder.
class FileSearch {
public:
    FileSearch(const std::string& pattern, uint32_t attrMask);
    ~FileSearch();
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;
    bool Next(TSearchRec& rec);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

#ifdef _WIN32
inline uint32_t GetFileAttributesA(const std::string& path) { return GetFileAttributes(path); }
inline bool SetFileAttributesA(const std::string& path, uint32_t attributes) { return SetFileAttributes(path, attributes); }
inline bool CreateDirectoryA(const std::string& path) { return CreateDirectory(path); }
inline bool RemoveDirectoryA(const std::string& path) { return RemoveDirectory(path); }
inline bool DeleteFileA(const std::string& path) { return DeleteFile(path); }
inline std::string GetCurrentDirectoryA() { return GetCurrentDirectory(); }
inline bool SetCurrentDirectoryA(const std::string& path) { return SetCurrentDirectory(path); }
inline std::string GetModuleFileNameA() { return GetModuleFileName(); }
#endif

}  // namespace platform
