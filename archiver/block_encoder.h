// Turns pieces of a file into data blocks: compress (or store when compressing does
// not shrink the piece), take the check value of the plain bytes, and for an
// enciphered entry pad to whole cipher units, encipher and append the pad count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBlowFish;
class TBlockDeflater;

class TBlockEncoder {
public:
    // level 0 stores every piece; key empty leaves blocks plain.
    TBlockEncoder(int32_t blockSize, int level, const std::string& key);
    ~TBlockEncoder();
    TBlockEncoder(const TBlockEncoder&) = delete;
    TBlockEncoder& operator=(const TBlockEncoder&) = delete;

    bool Encrypted() const { return cipher_ != nullptr; }

    // Encodes one piece of at most BlockSize bytes into a whole block, head included.
    // The bytes stay valid until the next call.
    const uint8_t* Encode(const uint8_t* data, int32_t size, int32_t& blockBytes);
    // The same into block, which has BlockRoom(BlockSize) bytes; gives the block's length.
    int32_t EncodeInto(const uint8_t* data, int32_t size, uint8_t* block);

    // Bytes a block of a piece of at most blockSize bytes may need while it is made.
    static int32_t BlockRoom(int32_t blockSize);

    // The largest block, head included, that a piece of plainSize bytes can become.
    static int32_t MaxBlockBytes(int32_t plainSize, bool encrypted);

private:
    std::vector<uint8_t> buffer_;
    std::unique_ptr<TBlockDeflater> deflater_;
    std::unique_ptr<TBlowFish> cipher_;
};
