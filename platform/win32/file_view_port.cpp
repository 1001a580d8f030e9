// A synchronous Windows handle moves its file pointer on every read, also one given a
// position, and the archive stream relies on that pointer: this port has no view, and
// the engine decodes ahead within a file only.
#include "platform/file_view_port.h"

struct TFileView::Port {};

namespace platform {

TFileView::PortPtr OpenViewPort(TFileStream&) { return nullptr; }
int32_t ReadViewAt(TFileView::Port&, int64_t, void*, int32_t) { return 0; }
int64_t ViewFileSize(TFileView::Port&) { return -1; }
}  // namespace platform

void TFileView::PortCloser::operator()(Port* port) const noexcept { delete port; }
