// Blowfish (64-bit blocks, 16 rounds, tables from the digits of pi) as a cipher
// component. Its one departure from the usual interface is the archive's key rule:
// a key text of fewer than 8 or more than 65 characters is discarded, and the
// cipher then runs on the unmixed initial tables.
#pragma once

#include <cstdint>
#include <memory>

#include "crypto/crypto.h"

class TBlowFish : public TCrypto {
public:
    static constexpr unsigned MinKeyLength = 8;
    static constexpr unsigned MaxKeyLength = 65;

    explicit TBlowFish(TComponent* owner);
    ~TBlowFish() override;
    const char* ClassName() const override { return "TBlowFish"; }

protected:
    // Bytes 0-3 of BlockRegister are the left half and 4-7 the right half, each
    // most significant byte first, as in the published reference.
    void EncipherBlock() override;
    void DecipherBlock() override;
    void PrepareKey() override;

    std::unique_ptr<uint32_t[]> PArray;  // P[0] to P[17]
    std::unique_ptr<uint32_t[]> SBoxes;  // S-box b, entry e at 256 * b + e

private:
    void ResetTables();
    void ExpandKey();
};
