// One-shot zlib streams (RFC 1950) for whole blocks. The native build uses
// libdeflate, which does this several times faster than zlib; builds without it
// (the Windows cross builds) use zlib itself.
#pragma once

#include <cstdint>
#include <memory>

class TBlockDeflater {
public:
    explicit TBlockDeflater(int level);
    ~TBlockDeflater();
    TBlockDeflater(const TBlockDeflater&) = delete;
    TBlockDeflater& operator=(const TBlockDeflater&) = delete;

    // The zlib stream of size bytes at data, written to out when it takes fewer than
    // room bytes; its length, or 0 when it would not be smaller than room.
    int32_t Compress(const uint8_t* data, int32_t size, uint8_t* out, int32_t room);

    // Room that Compress needs so that no piece of size bytes is refused for space.
    static int32_t Bound(int32_t size);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
