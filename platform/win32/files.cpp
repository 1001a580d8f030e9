/*
 * Wraps the ANSI Win32 calls for attributes, folders, renaming, the current directory and the
 * program's own path, and walks directory listings. Failures are reported as false, an empty
 * string or kInvalidFileAttributes. FileSearch holds one find handle: its constructor already
 * fetches the first entry, and Next hands that out before asking the system for more.
 */
#include <windows.h>

#include <vector>

#include "platform/files.h"
#include "platform/win32/handle.h"

namespace platform {

uint32_t GetFileAttributes(const std::string& path) {
    const DWORD attr = ::GetFileAttributesA(path.c_str());
    return attr == INVALID_FILE_ATTRIBUTES ? kInvalidFileAttributes : static_cast<uint32_t>(attr);
}

bool SetFileAttributes(const std::string& path, uint32_t attributes) {
    return ::SetFileAttributesA(path.c_str(), attributes) != 0;
}

bool FileExists(const std::string& path) {
    const DWORD attr = ::GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectory(const std::string& path) { return ::CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool RemoveDirectory(const std::string& path) { return ::RemoveDirectoryA(path.c_str()) != 0; }

bool DeleteFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    const DWORD attr = ::GetFileAttributesA(from.c_str());
    // A missing source or a folder is refused here, because MoveFileExA would rename a folder too.
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // Windows refuses to replace a read-only file; Wine does not, so ask first.
    const DWORD target = ::GetFileAttributesA(to.c_str());
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy and
    // delete.
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string GetCurrentDirectory() {
    const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return "";
    std::vector<char> buf(needed + 1);
    const DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
    // On success n excludes the terminating null. A value that does not fit means the directory
    // changed to a longer one between the two calls.
    if (n == 0 || n >= buf.size()) return "";
    return std::string(buf.data(), n);
}

bool SetCurrentDirectory(const std::string& path) { return ::SetCurrentDirectoryA(path.c_str()) != 0; }

std::string GetModuleFileName() {
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return "";
        // A truncated path gives n equal to the buffer size, so only a smaller n is a complete
        // name. The buffer doubles from 260 and the search gives up after the try with 33280.
        if (n < buf.size()) return std::string(buf.data(), n);
        if (buf.size() >= 32768) return "";
        buf.resize(buf.size() * 2);
    }
}

struct FileSearch::Impl {
    win32::UniqueFind handle;
    WIN32_FIND_DATAA data{};
    bool pending = false;  // data holds an entry not handed out yet
    uint32_t excluded = 0;
};

FileSearch::FileSearch(const std::string& pattern, uint32_t attrMask) : impl_(new Impl) {
    // Only these four attributes can exclude an entry; read-only or archive files are returned
    // whatever the mask. A mask of just faDirectory still leaves out hidden and system entries,
    // hidden folders among them.
    impl_->excluded = ~attrMask & (faHidden | faSysFile | faVolumeID | faDirectory);
    impl_->handle = win32::UniqueFind(::FindFirstFileA(pattern.c_str(), &impl_->data));
    impl_->pending = static_cast<bool>(impl_->handle);
}

FileSearch::~FileSearch() = default;

bool FileSearch::Next(TSearchRec& rec) {
    for (;;) {
        if (!impl_->pending) {
            // An invalid handle, from a pattern that matched nothing, ends the search at once.
            if (!impl_->handle || !::FindNextFileA(impl_->handle.get(), &impl_->data)) return false;
        }
        impl_->pending = false;
        const WIN32_FIND_DATAA& d = impl_->data;
        if (d.dwFileAttributes & impl_->excluded) continue;
        rec.Name = d.cFileName;
        rec.Attr = d.dwFileAttributes;
        rec.Size = static_cast<int64_t>(static_cast<uint64_t>(d.nFileSizeHigh) << 32 | d.nFileSizeLow);
        return true;
    }
}

}  // namespace platform
