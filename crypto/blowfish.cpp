/*
 * Runs Blowfish on the 8 bytes of BlockRegister, in place, with tables derived from the key text.
 * PrepareKey has to come first: it resets PArray and SBoxes and then mixes the key in.
 * EncipherBlock and DecipherBlock only read those tables, so they can run any number of times
 * under one key.
 */
#include "crypto/blowfish.h"

#include <algorithm>
#include <cstring>

#include "crypto/blowfish_tables.h"
#include "crypto/secure_wipe.h"

namespace {

constexpr unsigned kPWords = 18;
constexpr unsigned kSWords = 4 * 256;

// The halves live in locals and the rounds are unrolled, so the 521
// encipherments of a key schedule run in registers.
inline uint32_t F(const uint32_t* s, uint32_t x) {
    // One byte of x indexes each S-box, the highest byte the first: 0x01020304 reads s[1], s[258],
    // s[515] and s[772]. The sums wrap modulo 2^32, and the order add, xor, add is part of the
    // cipher.
    return ((s[x >> 24] + s[256 + ((x >> 16) & 0xFF)]) ^ s[512 + ((x >> 8) & 0xFF)]) + s[768 + (x & 0xFF)];
}

// Each line from p[1] to p[16] is one round. The halves take turns instead of being swapped, so
// they are crossed once at the end.
inline void EncipherHalves(const uint32_t* p, const uint32_t* s, uint32_t& left, uint32_t& right) {
    uint32_t l = left ^ p[0];
    uint32_t r = right;
    r ^= F(s, l) ^ p[1];
    l ^= F(s, r) ^ p[2];
    r ^= F(s, l) ^ p[3];
    l ^= F(s, r) ^ p[4];
    r ^= F(s, l) ^ p[5];
    l ^= F(s, r) ^ p[6];
    r ^= F(s, l) ^ p[7];
    l ^= F(s, r) ^ p[8];
    r ^= F(s, l) ^ p[9];
    l ^= F(s, r) ^ p[10];
    r ^= F(s, l) ^ p[11];
    l ^= F(s, r) ^ p[12];
    r ^= F(s, l) ^ p[13];
    l ^= F(s, r) ^ p[14];
    r ^= F(s, l) ^ p[15];
    l ^= F(s, r) ^ p[16];
    r ^= p[17];
    left = r;
    right = l;
}

// The same network with the P words taken backwards, which undoes EncipherHalves.
inline void DecipherHalves(const uint32_t* p, const uint32_t* s, uint32_t& left, uint32_t& right) {
    uint32_t l = left ^ p[17];
    uint32_t r = right;
    r ^= F(s, l) ^ p[16];
    l ^= F(s, r) ^ p[15];
    r ^= F(s, l) ^ p[14];
    l ^= F(s, r) ^ p[13];
    r ^= F(s, l) ^ p[12];
    l ^= F(s, r) ^ p[11];
    r ^= F(s, l) ^ p[10];
    l ^= F(s, r) ^ p[9];
    r ^= F(s, l) ^ p[8];
    l ^= F(s, r) ^ p[7];
    r ^= F(s, l) ^ p[6];
    l ^= F(s, r) ^ p[5];
    r ^= F(s, l) ^ p[4];
    l ^= F(s, r) ^ p[3];
    r ^= F(s, l) ^ p[2];
    l ^= F(s, r) ^ p[1];
    r ^= p[0];
    left = r;
    right = l;
}

// The casts come before the shifts: a byte of 128 or more shifted by 24 would overflow a signed
// int.
inline uint32_t LoadBigEndian(const uint8_t* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

inline void StoreBigEndian(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}

}  // namespace

// make_unique zeroes both tables, and they hold nothing usable until PrepareKey has run.
TBlowFish::TBlowFish(TComponent* owner)
    : TCrypto(owner), PArray(std::make_unique<uint32_t[]>(kPWords)), SBoxes(std::make_unique<uint32_t[]>(kSWords)) {
    CipherBlockSize = 8;
}

TBlowFish::~TBlowFish() {
    MarkDestroying();
    // The tables are the key in all but name.
    crypto::SecureWipe(PArray.get(), kPWords * sizeof(uint32_t));
    crypto::SecureWipe(SBoxes.get(), kSWords * sizeof(uint32_t));
}

void TBlowFish::EncipherBlock() {
    uint32_t l = LoadBigEndian(BlockRegister);
    uint32_t r = LoadBigEndian(BlockRegister + 4);
    EncipherHalves(PArray.get(), SBoxes.get(), l, r);
    StoreBigEndian(BlockRegister, l);
    StoreBigEndian(BlockRegister + 4, r);
}

void TBlowFish::DecipherBlock() {
    uint32_t l = LoadBigEndian(BlockRegister);
    uint32_t r = LoadBigEndian(BlockRegister + 4);
    DecipherHalves(PArray.get(), SBoxes.get(), l, r);
    StoreBigEndian(BlockRegister, l);
    StoreBigEndian(BlockRegister + 4, r);
}

void TBlowFish::PrepareKey() {
    // The archive format's rule, not Blowfish's 4-to-56: keys outside 8 to 65
    // characters mean "no key", and the archives written under it depend on that.
    const size_t n = KeyText().size();
    if (n < MinKeyLength || n > MaxKeyLength) ClearKey();
    // Needed on every key change: ExpandKey works on what the tables hold, so remains of an
    // earlier key would alter the result.
    ResetTables();
    ExpandKey();
}

void TBlowFish::ResetTables() {
    std::memcpy(PArray.get(), kBlowfishInitialP, sizeof(kBlowfishInitialP));
    std::memcpy(SBoxes.get(), kBlowfishInitialS, sizeof(kBlowfishInitialS));
}

void TBlowFish::ExpandKey() {
    const std::string& key = KeyText();
    const size_t n = key.size();
    // Without a key the initial tables stay as they are. The wrap of j below also relies on n not
    // being 0.
    if (n == 0) return;

    // The key bytes end at the first zero character; the positions after it
    // stay zero. A fixed buffer on the stack: nothing is allocated per block.
    uint8_t k[MaxKeyLength + 1] = {};
    // n stays the full length, so characters from the first zero on count as zero bytes in the
    // cycle. PrepareKey's upper limit is what makes the key fit into k.
    const size_t stop = std::min(n, std::strlen(key.c_str()));
    std::memcpy(k, key.data(), stop);

    uint32_t* p = PArray.get();
    uint32_t* s = SBoxes.get();
    // j runs on from word to word. The 18 words take 72 bytes: an 8-character key is used nine
    // times, and one of 65 starts again for the last 7.
    size_t j = 0;
    for (unsigned i = 0; i < kPWords; ++i) {
        uint32_t w = 0;
        for (unsigned m = 0; m < 4; ++m) {
            w = (w << 8) | k[j];
            j = j + 1 == n ? 0 : j + 1;
        }
        p[i] ^= w;
    }
    crypto::SecureWipe(k, sizeof(k));

    // The halves carry over from each encipherment to the next, and from P into the S-boxes. Each
    // run uses the entries replaced so far, so the order is fixed: 9 runs for P and 512 for the
    // S-boxes make the 521.
    uint32_t l = 0, r = 0;
    for (unsigned i = 0; i < kPWords; i += 2) {
        EncipherHalves(p, s, l, r);
        p[i] = l;
        p[i + 1] = r;
    }
    for (unsigned e = 0; e < kSWords; e += 2) {
        EncipherHalves(p, s, l, r);
        s[e] = l;
        s[e + 1] = r;
    }
}
