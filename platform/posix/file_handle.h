// The POSIX port's side of TFileStream: the descriptor, shared with the port's
// destination folders, which open files relative to a folder descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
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

namespace platform::posix {

// count bytes at offset through fd (fewer at the end of the file), leaving the
// descriptor's own position as it is.
inline int32_t ReadFullyAt(int fd, int64_t offset, void* buffer, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done),
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<int32_t>(got);
    }
    return done;
}

}  // namespace platform::posix
