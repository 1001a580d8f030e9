/*
 * Each piece becomes an eight-byte head, a signed length and a check value, followed by its
 * payload. EncodeInto does all the work in the room it is given, compressing or copying, then
 * checking, then enciphering in place; Encode runs it on the encoder's own buffer. The deflater
 * and cipher exist only when the constructor got a positive level or a key, and their presence
 * selects those steps.
 */
#include "archiver/block_encoder.h"

#include <algorithm>
#include <cstring>

#include "archiver/deflate_backend.h"
#include "archiver/format.h"
#include "archiver/support/checksum.h"
#include "archiver/support/encoding.h"
#include "crypto/blowfish.h"
#include "platform/stream.h"

namespace {

constexpr int32_t kCipherUnit = 8;

// Writes the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void PutInteger(uint8_t* at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TBlockEncoder::TBlockEncoder(int32_t blockSize, int level, const std::string& key) {
    buffer_.resize(static_cast<size_t>(BlockRoom(blockSize)));
    if (level > 0) deflater_ = std::make_unique<TBlockDeflater>(level);
    if (!key.empty()) {
        cipher_ = std::make_unique<TBlowFish>(nullptr);
        cipher_->InputType = TSourceType::SourceByteArray;
        cipher_->CipherMode = TCipherMode::ECBMode;
        cipher_->SetKey(key);
    }
}

// Defined here because the header only forward-declares the two types that the unique_ptr members
// delete.
TBlockEncoder::~TBlockEncoder() = default;

// Padding adds at most 7 bytes and the pad count one more, hence a whole unit: 17 plain bytes
// become 24 + 1 = 25.
int32_t TBlockEncoder::MaxBlockBytes(int32_t plainSize, bool encrypted) {
    return kBlockHeadSize + plainSize + (encrypted ? kCipherUnit : 0);
}

int32_t TBlockEncoder::BlockRoom(int32_t blockSize) {
    return kBlockHeadSize + std::max(TBlockDeflater::Bound(blockSize), blockSize + kCipherUnit);
}

const uint8_t* TBlockEncoder::Encode(const uint8_t* data, int32_t size, int32_t& blockBytes) {
    blockBytes = EncodeInto(data, size, buffer_.data());
    return buffer_.data();
}

int32_t TBlockEncoder::EncodeInto(const uint8_t* data, int32_t size, uint8_t* block) {
    uint8_t* const out = block + kBlockHeadSize;
    int32_t plain = size;
    bool compressed = false;
    // Level 0 would only wrap the piece in a larger zlib stream, so store it directly.
    // A stream that is not smaller than the piece is not worth inflating either.
    if (deflater_ && size > 0) {
        const int32_t produced = deflater_->Compress(data, size, out, size);
        if (produced > 0) {
            plain = produced;
            compressed = true;
        }
    }
    if (!compressed && size > 0) std::memmove(out, data, static_cast<size_t>(size));

    // Taken over the payload after compression but before enciphering, so a reader must decipher
    // first and inflate afterwards.
    const uint32_t check = ~BlockChecksum(0xFFFFFFFFu, out, plain);
    int32_t stored = plain;
    if (cipher_) {
        // 13 bytes get 3 of padding and 17 are stored; 16 get none, yet the count byte still
        // follows.
        const int32_t pad = (kCipherUnit - plain % kCipherUnit) % kCipherUnit;
        std::memset(out + plain, 0, static_cast<size_t>(pad));
        const int32_t cipherBytes = plain + pad;
        // Unit by unit, restarting the key schedule at each block, exactly as the
        // reader deciphers: the block then reads back whatever the cipher's chaining.
        for (int32_t done = 0; done < cipherBytes; done += kCipherUnit) {
            cipher_->InputLength = kCipherUnit;
            cipher_->InputPointer = out + done;
            cipher_->OutputPointer = out + done;
            cipher_->Encrypt(done > 0);
        }
        out[cipherBytes] = static_cast<uint8_t>(pad);
        stored = cipherBytes + 1;
    }
    // The sign carries the compression flag: 17 uncompressed bytes are written as -17.
    PutInteger(block, compressed ? stored : -stored);
    PutInteger(block + 4, static_cast<int32_t>(check));
    return kBlockHeadSize + stored;
}
