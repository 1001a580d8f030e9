// The POSIX port's side of TFileStream: the descriptor, shared with the port's
// destination folders, which open files relative to a folder descriptor.
#pragma once

#include "platform/stream.h"

struct TFileStream::Impl {
    int fd = -1;
    // errno of the last write that came up short; 0 when the system gave none.
    int writeError = 0;
};
