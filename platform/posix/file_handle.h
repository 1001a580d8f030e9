// The POSIX port's side of TFileStream: the descriptor, shared with the port's
// destination folders, which open files relative to a folder descriptor.
#pragma once

#include <cstdint>

#include "platform/stream.h"

struct TFileStream::Impl {
    int fd = -1;
    // Where the descriptor stands, as far as this stream moved it; -1 when unknown.
    // Every descriptor handed to a stream is fresh from open, at 0.
    int64_t position = 0;
    // errno of the last write that came up short; 0 when the system gave none.
    int writeError = 0;
};
