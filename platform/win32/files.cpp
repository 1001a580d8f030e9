#include <windows.h>

#include <vector>

#include "platform/files.h"
#include "platform/exceptions.h"
#include "platform/win32/names.h"

namespace platform {

uint32_t GetFileAttributes(const std::string& path) {
    const DWORD attr = win32::AttributesOf(path);
    return attr == INVALID_FILE_ATTRIBUTES ? kInvalidFileAttributes : static_cast<uint32_t>(attr);
}

bool SetFileAttributes(const std::string& path, uint32_t attributes) { return win32::SetAttributesOf(path, attributes); }

bool FileExists(const std::string& path) {
    const DWORD attr = win32::AttributesOf(path);
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectory(const std::string& path) { return win32::MakeFolder(path); }

bool RemoveDirectory(const std::string& path) { return win32::RemoveFolder(path); }

bool DeleteFile(const std::string& path) { return win32::RemoveFile(path); }

bool RenameFile(const std::string& from, const std::string& to) {
    const DWORD attr = win32::AttributesOf(from);
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // Windows refuses to replace a read-only file; Wine does not, so ask first.
    const DWORD target = win32::AttributesOf(to);
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return win32::MoveNamed(from, to, MOVEFILE_REPLACE_EXISTING);
}

std::string GetCurrentDirectory() {
    if (win32::WideNames()) {
        const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
        if (needed == 0) return "";
        std::vector<wchar_t> buf(needed + 1);
        const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
        if (n == 0 || n >= buf.size()) return "";
        // A folder the code page cannot spell keeps its '?', which names no file.
        std::string folder;
        win32::FromWide(buf.data(), n, folder);
        return folder;
    }
    const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return "";
    std::vector<char> buf(needed + 1);
    const DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0 || n >= buf.size()) return "";
    return std::string(buf.data(), n);
}

bool SetCurrentDirectory(const std::string& path) {
    if (!win32::WideNames()) return ::SetCurrentDirectoryA(path.c_str()) != 0;
    std::wstring wide;
    return win32::ToWide(path, wide) && ::SetCurrentDirectoryW(wide.c_str()) != 0;
}

std::string GetModuleFileName() {
    if (win32::WideNames()) {
        std::vector<wchar_t> buf(MAX_PATH);
        for (;;) {
            const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
            if (n == 0) return "";
            if (n < buf.size()) {
                std::string name;
                win32::FromWide(buf.data(), n, name);
                return name;
            }
            if (buf.size() >= 32768) return "";
            buf.resize(buf.size() * 2);
        }
    }
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return "";
        if (n < buf.size()) return std::string(buf.data(), n);
        if (buf.size() >= 32768) return "";
        buf.resize(buf.size() * 2);
    }
}

struct FileSearch::Impl {
    explicit Impl(const std::string& pattern) : search(pattern) {}
    win32::TNameSearch search;
    std::string folder;  // the pattern's folder, with its separator
    uint32_t excluded = 0;
};

FileSearch::FileSearch(const std::string& pattern, uint32_t attrMask) : impl_(new Impl(pattern)) {
    impl_->excluded = ~attrMask & (faHidden | faSysFile | faVolumeID | faDirectory);
    const size_t cut = pattern.find_last_of("\\/:");
    impl_->folder = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
}

FileSearch::~FileSearch() = default;

bool FileSearch::Next(TSearchRec& rec) {
    win32::TFoundName found;
    while (impl_->search.Next(found)) {
        if (found.Attributes & impl_->excluded) continue;
        // The ANSI search would hand out a look-alike or a '?' and fail on it later, or
        // pass over a folder's contents without a word; a name the chosen code page
        // cannot spell is said at once.
        if (!found.Exact) {
            std::string folder = impl_->folder.empty() ? GetCurrentDirectory() : impl_->folder;
            if (!folder.empty() && folder.back() != '\\') folder += '\\';
            throw EFOpenError(folder + found.Name);
        }
        rec.Name = found.Name;
        rec.Attr = found.Attributes;
        rec.Size = static_cast<int64_t>(found.Size);
        return true;
    }
    return false;
}

}  // namespace platform
