// The view reads through a duplicate of the stream's descriptor with pread, which
// leaves the descriptor's position to the stream. The duplicate shares the stream's
// open file description, so its share-mode locks stay as they are when it closes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_view_port.h"
#include "platform/posix/file_handle.h"

struct TFileView::Port {
    int fd = -1;
};

namespace platform {

TFileView::PortPtr OpenViewPort(TFileStream& stream) {
    const int fd = ::fcntl(stream.PortHandle().fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return TFileView::PortPtr(new TFileView::Port{fd});
}

int32_t ReadViewAt(TFileView::Port& port, int64_t offset, void* buffer, int32_t count) {
    return posix::ReadFullyAt(port.fd, offset, buffer, count);
}

int64_t ViewFileSize(TFileView::Port& port) {
    struct stat st {};
    if (::fstat(port.fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace platform

void TFileView::PortCloser::operator()(Port* port) const noexcept {
    if (port->fd >= 0) ::close(port->fd);
    delete port;
}
