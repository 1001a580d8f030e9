// The block compressor of this build (libdeflate in the native build, zlib in the
// Windows ones) against zlib's own inflate, which every reader of an archive uses:
// whatever the compressor gives must inflate to exactly the bytes it was given, at
// every level; it never writes past the room, and a stream it gives is shorter than
// the room. A refusal is always safe (the writer then stores the block), so it is
// not held against it. The first input byte chooses the level and the room; the rest
// is the block.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archiver/deflate_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const int level = 1 + data[0] % 9;
    const bool tight = (data[0] & 0x80) == 0;
    const uint8_t* block = data + 1;
    const auto length = static_cast<int32_t>(size - 1);
    // As the writer asks (the block's own size), or with room to spare.
    const int32_t room = tight ? length : TBlockDeflater::Bound(length);
    std::vector<uint8_t> out(static_cast<size_t>(TBlockDeflater::Bound(length)) + 64, 0xA5);

    TBlockDeflater deflater(level);
    const int32_t produced = deflater.Compress(block, length, out.data(), room);
    if (produced < 0 || produced >= room) std::abort();
    for (size_t i = static_cast<size_t>(room); i < out.size(); ++i)
        if (out[i] != 0xA5) std::abort();  // written past the room
    if (produced == 0) return 0;

    std::vector<uint8_t> back(static_cast<size_t>(length) + 1);
    uLongf backLength = static_cast<uLongf>(back.size());
    if (uncompress(back.data(), &backLength, out.data(), static_cast<uLong>(produced)) != Z_OK) std::abort();
    if (backLength != static_cast<uLongf>(length) || std::memcmp(back.data(), block, static_cast<size_t>(length)) != 0)
        std::abort();
    return 0;
}
