#include "archiver/inflate_backend.h"

#include <zlib.h>

#include <cstddef>

#include "archiver/strict_inflate.h"

#ifdef VARNEL_LIBDEFLATE
#include <libdeflate.h>

#include <memory>
#endif

bool InflateBlockStreamWithZlib(uint8_t* dest, int32_t& destSize, const uint8_t* src, int32_t srcSize) {
    if (destSize < 0 || srcSize < 0) return false;
    uLongf produced = static_cast<uLongf>(destSize);
    // Succeeds only at the stream's end within the room; bytes after the end are ignored.
    if (uncompress(dest, &produced, src, static_cast<uLong>(srcSize)) != Z_OK) return false;
    destSize = static_cast<int32_t>(produced);
    return true;
}

#ifdef VARNEL_LIBDEFLATE

namespace {

struct TDecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor a thread: the extractor and the worker that decodes ahead each
// inflate with their own.
libdeflate_decompressor* ThreadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, TDecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

// libdeflate, faster still, takes some streams that zlib refuses; on a stream of one
// block with complete codes it cannot differ from zlib.
bool InflateWithLibdeflate(uint8_t* dest, int32_t& destSize, const uint8_t* src, int32_t srcSize) {
    libdeflate_decompressor* decompressor = ThreadDecompressor();
    size_t used = 0;
    size_t produced = 0;
    if (decompressor == nullptr || !OneCompleteBlock(src, static_cast<size_t>(srcSize)) ||
        libdeflate_zlib_decompress_ex(decompressor, src, static_cast<size_t>(srcSize), dest,
                                      static_cast<size_t>(destSize), &used, &produced) != LIBDEFLATE_SUCCESS)
        return false;
    destSize = static_cast<int32_t>(produced);
    return true;
}

}  // namespace

#endif

bool InflateBlockStream(uint8_t* dest, int32_t& destSize, const uint8_t* src, int32_t srcSize) {
    // zlib's uncompress gives a room of nothing a byte of its own; leave that to it.
    if (destSize <= 0 || srcSize < 0) return InflateBlockStreamWithZlib(dest, destSize, src, srcSize);
#ifdef VARNEL_LIBDEFLATE
    if (InflateWithLibdeflate(dest, destSize, src, srcSize)) return true;
#endif
    size_t produced = 0;
    if (InflateAsZlib(src, static_cast<size_t>(srcSize), dest, static_cast<size_t>(destSize), produced)) {
        destSize = static_cast<int32_t>(produced);
        return true;
    }
    // A refusal is zlib's to make: what zlib takes is never lost to a stricter reading.
    return InflateBlockStreamWithZlib(dest, destSize, src, srcSize);
}
