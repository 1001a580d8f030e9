#include "archiver/extractor.h"

#include <cstring>

#include "archiver/damaged_archive.h"
#include "archiver/inflate_backend.h"
#include "archiver/support/paths.h"

namespace {

constexpr int32_t kCipherUnit = 8;

}  // namespace

TExtractor::TExtractor(TCreateKey key, TComponent* owner) : TCustomExtractor(key, owner) {}

TExtractor::~TExtractor() { BeforeDestruction(); }

void TExtractor::SetupCipher() {
    FCipher = new TBlowFish(this);
    FCipher->InputType = TSourceType::SourceByteArray;
    FCipher->CipherMode = TCipherMode::ECBMode;
}

int32_t TExtractor::GetBufferSize() {
    // Zero for a block size no header may state (see TCustomExtractor).
    return TCustomExtractor::GetBufferSize() > 0 ? BlockBufferSize(FHeader.BlockSize) : 0;
}

bool TExtractor::UncompressBlock(uint8_t* DestBlock, int32_t& DestSize, const uint8_t* SrcBlock, int32_t SrcSize) {
    if (OnUncompressBlock) return OnUncompressBlock(this, DestBlock, DestSize, SrcBlock, SrcSize);
    return InflateBlockStream(DestBlock, DestSize, SrcBlock, SrcSize);
}

TCustomExtractor::TBlockInflater TExtractor::AheadInflater() const {
    return CanDecodeAhead() ? &InflateBlockStream : nullptr;
}

void TExtractor::DecryptBlock(uint8_t* DestBlock, const uint8_t* SrcBlock, int32_t& DestSize, int32_t SrcSize) {
    if (OnDecryptBlock) {
        OnDecryptBlock(this, DestBlock, SrcBlock, DestSize, SrcSize);
        return;
    }
    if (SrcSize < 1)
        RaiseDamagedArchive("an enciphered block of " + EntryLabel() + " holds " + std::to_string(SrcSize) +
                            " bytes, without the pad byte that ends every enciphered block");
    const int32_t cipherBytes = SrcSize - 1;
    const uint8_t pad = SrcBlock[cipherBytes];
    if (pad > cipherBytes)
        RaiseDamagedArchive("the pad byte " + std::to_string(pad) + " of a block of " + EntryLabel() +
                            " exceeds the block's " + std::to_string(cipherBytes) + " enciphered bytes");
    DestSize = cipherBytes - pad;

    FCipher->SetKey(FCryptKey);
    int32_t done = 0;
    bool chained = false;
    // Each 8-byte unit on its own (ECB); the key schedule is built for the first one
    // only. The cipher writes whole units, so a short last unit goes through a unit of
    // its own and only its bytes come back: nothing is written past the block.
    do {
        const int32_t unit = MinInt(kCipherUnit, cipherBytes - done);
        uint8_t spare[kCipherUnit] = {};
        const bool whole = unit == kCipherUnit;
        if (!whole && unit > 0) std::memcpy(spare, SrcBlock + done, static_cast<size_t>(unit));
        FCipher->InputLength = static_cast<uint16_t>(unit);
        FCipher->InputPointer = whole ? static_cast<const void*>(SrcBlock + done) : spare;
        FCipher->OutputPointer = whole ? static_cast<void*>(DestBlock + done) : spare;
        FCipher->Decrypt(chained);
        if (!whole && unit > 0) std::memcpy(DestBlock + done, spare, static_cast<size_t>(unit));
        done += unit;
        chained = true;
    } while (done < cipherBytes);
}
