// Our own inflater alone against zlib's uncompress. The extractor of the native build
// hands a stream of one complete dynamic block to libdeflate before our inflater sees
// it, so the inflate target rarely reaches our inflater on that shape; the Windows
// build has no libdeflate, and there it is the shape of nearly every block. Here every
// stream goes to our inflater: mostly single dynamic blocks made from a recipe
// (inflate_recipe.h), streams that zlib's own compressor writes from the input at
// every level and strategy, and now and then raw bytes.
#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "archiver/inflate_backend.h"
#include "archiver/strict_inflate.h"
#include "inflate_recipe.h"

using namespace fuzzrecipe;

namespace {

// Under the block streams' contract; zlib gives a room of nothing a byte of its own,
// and the extractor leaves that room to zlib too.
bool OwnInflater(uint8_t* dest, int32_t& destSize, const uint8_t* src, int32_t srcSize) {
    if (destSize <= 0 || srcSize < 0) return InflateBlockStreamWithZlib(dest, destSize, src, srcSize);
    size_t produced = 0;
    if (!InflateAsZlib(src, static_cast<size_t>(srcSize), dest, static_cast<size_t>(destSize), produced))
        return false;
    destSize = static_cast<int32_t>(produced);
    return true;
}

// The plain bytes as zlib's deflate writes them with the settings the control byte
// picks; the same bytes doubled now and then, so that matches reach far back.
TRecipeStream Compressed(const uint8_t* data, size_t size, uint8_t control) {
    std::vector<uint8_t> plain(data, data + size);
    if (control & 0x80) plain.insert(plain.end(), data, data + size);
    static constexpr int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE};
    TRecipeStream s;
    z_stream z{};
    if (deflateInit2(&z, 1 + control % 9, Z_DEFLATED, 15, 1 + (control >> 4) % 9, kStrategies[(control >> 2) & 3]) !=
        Z_OK)
        return s;
    s.Bytes.resize(deflateBound(&z, static_cast<uLong>(plain.size())));
    z.next_in = plain.data();
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = s.Bytes.data();
    z.avail_out = static_cast<uInt>(s.Bytes.size());
    const int result = deflate(&z, Z_FINISH);
    s.Bytes.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) {
        s.Bytes.clear();
        return s;
    }
    s.Output = std::move(plain);
    s.Valid = true;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 16)) return 0;
    TRecipe r(data + 1, size - 1);
    TRecipeStream s;
    switch (data[0] & 7) {
        case 7: s.Bytes.assign(data + 1, data + size); break;
        case 6: s = Compressed(data + 2, size - 2, data[1]); break;
        default: s = BuildFromRecipe(r, TRecipeShape::OneDynamicBlock); break;
    }
    CompareWithZlib(OwnInflater, s, static_cast<uint8_t>((data[0] >> 3) | (size << 5)));
    return 0;
}
