// TExtractor: the extractor as the wizard and the tool use it. Compressed blocks are
// inflated as zlib takes them (inflate_backend.h), enciphered blocks deciphered with
// its own Blowfish component, and the block buffers leave room for a block that did
// not shrink plus the cipher's padding.
#pragma once

#include "archiver/custom_extractor.h"
#include "crypto/blowfish.h"

class TExtractor : public TCustomExtractor {
public:
    TExtractor(TCreateKey key, TComponent* owner);
    ~TExtractor() override;

    const char* ClassName() const override { return "TExtractor"; }

    // Owned by the extractor as a component: it goes when the extractor goes.
    TBlowFish* Cipher() const { return FCipher; }

protected:
    void SetupCipher() override;
    // BlockSize + BlockSize div 100 of the header in force.
    int32_t GetBufferSize() override;
    // The event when assigned, else InflateBlockStream. Both hooks are final:
    // without their events they are known to be safe on the worker that decodes ahead.
    bool UncompressBlock(uint8_t* DestBlock, int32_t& DestSize, const uint8_t* SrcBlock,
                         int32_t SrcSize) final;
    // The event when assigned, else Blowfish in 8-byte units under CryptKey; the last
    // stored byte is the count of pad bytes that ends the plain text early.
    void DecryptBlock(uint8_t* DestBlock, const uint8_t* SrcBlock, int32_t& DestSize, int32_t SrcSize) final;
    bool CanDecodeAhead() const override { return !OnUncompressBlock && !OnDecryptBlock; }
    TBlockInflater AheadInflater() const override;

private:
    TBlowFish* FCipher = nullptr;
};
