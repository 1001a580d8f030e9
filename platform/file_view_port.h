// The port's half of TFileView: reading at a position and the file's size.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file_view.h"

namespace platform {

// The port's reader of the file stream has open; null where there is none.
TFileView::PortPtr OpenViewPort(TFileStream& stream);
// Up to count bytes at offset; how many were read (0 at the end or on failure).
int32_t ReadViewAt(TFileView::Port& port, int64_t offset, void* buffer, int32_t count);
// The file's size, or -1.
int64_t ViewFileSize(TFileView::Port& port);

}  // namespace platform
