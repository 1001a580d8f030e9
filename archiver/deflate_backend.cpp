/*
 * Compresses a whole block in one call, through libdeflate when VARNEL_LIBDEFLATE is defined and
 * through zlib's compress2 otherwise. Impl holds a reusable compressor in the first case and just
 * the level in the second. Both variants return 0 unless the stream is shorter than room.
 */
#include "archiver/deflate_backend.h"

#include <zlib.h>

#ifdef VARNEL_LIBDEFLATE
#include <libdeflate.h>

#include <new>
#endif

#ifdef VARNEL_LIBDEFLATE

struct TBlockDeflater::Impl {
    libdeflate_compressor* compressor = nullptr;
    ~Impl() { libdeflate_free_compressor(compressor); }
};

TBlockDeflater::TBlockDeflater(int level) : impl_(new Impl) {
    impl_->compressor = libdeflate_alloc_compressor(level);
    // impl_ is already built here, so the throw still destroys it, with a null compressor that
    // libdeflate's free ignores.
    if (impl_->compressor == nullptr) throw std::bad_alloc();
}

int32_t TBlockDeflater::Compress(const uint8_t* data, int32_t size, uint8_t* out, int32_t room) {
    if (size <= 0 || room <= 1) return 0;
    // One byte short of room: a stream that does not come out smaller is refused.
    return static_cast<int32_t>(libdeflate_zlib_compress(impl_->compressor, data, static_cast<size_t>(size), out,
                                                         static_cast<size_t>(room - 1)));
}

#else

struct TBlockDeflater::Impl {
    int level = 6;
};

TBlockDeflater::TBlockDeflater(int level) : impl_(new Impl) { impl_->level = level; }

int32_t TBlockDeflater::Compress(const uint8_t* data, int32_t size, uint8_t* out, int32_t room) {
    if (size <= 0 || room <= 1) return 0;
    // Capacity going in, stream length coming out.
    uLongf produced = static_cast<uLongf>(room);
    if (compress2(out, &produced, data, static_cast<uLong>(size), impl_->level) != Z_OK) return 0;
    // compress2 may fill out completely: with room 100, a 99-byte stream gives 99 and a 100-byte
    // one gives 0.
    return produced < static_cast<uLongf>(room) ? static_cast<int32_t>(produced) : 0;
}

#endif

// Defined here because unique_ptr needs the complete Impl to delete it.
TBlockDeflater::~TBlockDeflater() = default;

int32_t TBlockDeflater::Bound(int32_t size) {
    // zlib's bound covers libdeflate's as well: both add a few bytes per stored block.
    return static_cast<int32_t>(compressBound(static_cast<uLong>(size)));
}
