#include "platform/source_node.h"

#include <windows.h>

#include "platform/win32/file_handle.h"

namespace platform {

TSourceNode InspectSource(const std::string& path) {
    TSourceNode node;
    const DWORD own = win32::AttributesOf(path);
    if (own == INVALID_FILE_ATTRIBUTES) {
        node.Reason = win32::SystemErrorText(GetLastError());
        return node;
    }
    node.IsLink = (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Opened without access, following links, only to learn what it leads to; a
    // folder needs the backup flag to be opened at all.
    HANDLE h = win32::OpenNamed(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) {
        node.Reason = win32::SystemErrorText(GetLastError());
        return node;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!known) {
        node.Kind = (own & FILE_ATTRIBUTE_DIRECTORY) ? TNodeKind::Folder : TNodeKind::File;
        return node;
    }
    node.Kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TNodeKind::Folder
                : type == FILE_TYPE_DISK                          ? TNodeKind::File
                                                                  : TNodeKind::Special;
    node.Volume = info.dwVolumeSerialNumber;
    node.Index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return node;
}

std::string ReadFailureReason(const std::string& path) {
    HANDLE h = win32::OpenNamed(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) return win32::SystemErrorText(GetLastError());
    CloseHandle(h);
    return {};
}

std::string CreateFailureReason(const std::string& folder) {
    const DWORD attributes = win32::AttributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) return win32::SystemErrorText(GetLastError());
    return {};
}

std::string ShownPath(const std::string& windowsPath) { return windowsPath; }

std::string ShownPathsIn(const std::string& text) { return text; }

}  // namespace platform
