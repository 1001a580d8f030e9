// A synchronous handle moves its file pointer on every read, also one given a position,
// and the archive stream relies on its pointer: the view opens a handle of its own on
// the stream's name, for reading only and sharing everything, and keeps it only when
// it leads to the very file the stream has open.
#include <windows.h>

#include "platform/file_view_port.h"
#include "platform/win32/file_handle.h"

struct TFileView::Port {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace platform {

TFileView::PortPtr OpenViewPort(TFileStream& stream) {
    BY_HANDLE_FILE_INFORMATION want{};
    if (!GetFileInformationByHandle(stream.PortHandle().handle.get(), &want)) return nullptr;
    const HANDLE handle = win32::OpenNamed(stream.FileName(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION got{};
    if (!GetFileInformationByHandle(handle, &got) || got.dwVolumeSerialNumber != want.dwVolumeSerialNumber ||
        got.nFileIndexHigh != want.nFileIndexHigh || got.nFileIndexLow != want.nFileIndexLow) {
        CloseHandle(handle);
        return nullptr;
    }
    return TFileView::PortPtr(new TFileView::Port{handle});
}

int32_t ReadViewAt(TFileView::Port& port, int64_t offset, void* buffer, int32_t count) {
    if (count <= 0 || offset < 0) return 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(port.handle, buffer, static_cast<DWORD>(count), &got, &at)) return 0;
    return static_cast<int32_t>(got);
}

int64_t ViewFileSize(TFileView::Port& port) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(port.handle, &size)) return -1;
    return size.QuadPart;
}

}  // namespace platform

void TFileView::PortCloser::operator()(Port* port) const noexcept {
    if (port->handle != INVALID_HANDLE_VALUE) CloseHandle(port->handle);
    delete port;
}
