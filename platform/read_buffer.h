// Bytes of a file kept in memory by the buffered readers of the archive (the archive
// stream and the worker's view of it), and the read through them that they share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

struct TReadBuffer {
    std::vector<uint8_t> Bytes;
    int64_t Start = 0;   // file offset of Bytes[0]
    int32_t Length = 0;  // bytes held

    int64_t End() const { return Start + Length; }
    // Copies up to count bytes at the file offset position into out; how many, 0 when
    // the buffer does not hold that offset.
    int32_t CopyOut(int64_t position, uint8_t* out, int32_t count) const {
        if (position < Start || position >= End() || count <= 0) return 0;
        const auto n = static_cast<int32_t>(std::min<int64_t>(count, End() - position));
        std::memcpy(out, Bytes.data() + (position - Start), static_cast<size_t>(n));
        return n;
    }

    // A read of count bytes at position: what the buffer holds is copied out; a
    // transfer as large as the buffer goes straight into out through direct(out, n);
    // anything else refills the buffer at position through refill(rest), false at the
    // file's end. position moves on by the bytes read, which it returns.
    template <class Direct, class Refill>
    int32_t ReadThrough(int64_t& position, uint8_t* out, int32_t count, Direct direct, Refill refill) {
        int32_t done = 0;
        while (done < count) {
            if (const int32_t n = CopyOut(position, out + done, count - done); n > 0) {
                done += n;
                position += n;
                continue;
            }
            const int32_t rest = count - done;
            if (rest >= static_cast<int32_t>(Bytes.size())) {
                // A transfer as large as the buffer gains nothing from passing through it.
                const int32_t got = std::max(direct(out + done, rest), 0);
                position += got;
                done += got;
                break;
            }
            if (!refill(rest)) break;
        }
        return done;
    }
};
