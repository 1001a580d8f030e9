#include "archiver/support/checksum.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// The little-endian word at every byte offset 0..255 of the table, worked out at
// compile time so that the per-byte step is one lookup, one shift and two XORs.
constexpr std::array<uint32_t, 256> MakeOffsetWords() {
    std::array<uint32_t, 256> words{};
    for (std::size_t i = 0; i < 256; ++i)
        words[i] = uint32_t{ChecksumTable[i]} | uint32_t{ChecksumTable[i + 1]} << 8 |
                   uint32_t{ChecksumTable[i + 2]} << 16 | uint32_t{ChecksumTable[i + 3]} << 24;
    return words;
}

constexpr std::array<uint32_t, 256> kOffsetWords = MakeOffsetWords();

static_assert(kOffsetWords[0] == 0x00000000u && kOffsetWords[4] == 0x77073096u && kOffsetWords[8] == 0xEE0E612Cu &&
              kOffsetWords[12] == 0x990951BAu);

// The four bytes at p as a little-endian word.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}

// One byte: the value's low byte, with the data byte already folded into it, picks
// the table word.
inline uint32_t Step(uint32_t value) { return (value >> 8) ^ kOffsetWords[value & 0xFF]; }

// Four bytes: the data bytes enter the value only through its low byte, one a step, and
// the value moves down a byte a step; so four of them can be folded in at once, each
// reaching the low byte just when its step comes.
inline uint32_t FourSteps(uint32_t value, uint32_t four) {
    value ^= four;
    value = Step(value);
    value = Step(value);
    value = Step(value);
    return Step(value);
}

}  // namespace

uint32_t BlockChecksum(uint32_t value, const void* data, int32_t length) {
    if (data == nullptr || length <= 0) return value;
    const auto* p = static_cast<const uint8_t*>(data);
    const uint8_t* const end = p + length;
    for (; end - p >= 4; p += 4) value = FourSteps(value, Load32(p));
    while (p != end) value = Step(value ^ *p++);
    return value;
}

namespace {

// N independent values over n bytes each, in one loop: each step waits on its own
// value only, so the lookups of the N blocks overlap where one block would wait on
// every lookup. Each block's bytes are folded in four at a time; the lanes are spelt
// out (no loop over them) so that every value stays in a register.
template <size_t... K>
void FoldSideBySide(std::index_sequence<K...>, const uint8_t* const* data, int32_t n, uint32_t* values) {
    uint32_t v[] = {values[K]...};
    const uint8_t* const p[] = {data[K]...};
    int32_t i = 0;
    for (; n - i >= 4; i += 4) {
        ((v[K] ^= Load32(p[K] + i)), ...);
        ((v[K] = Step(v[K])), ...);
        ((v[K] = Step(v[K])), ...);
        ((v[K] = Step(v[K])), ...);
        ((v[K] = Step(v[K])), ...);
    }
    for (; i < n; ++i) ((v[K] = Step(v[K] ^ p[K][i])), ...);
    ((values[K] = v[K]), ...);
}

template <size_t N>
void FoldSideBySide(const uint8_t* const* data, int32_t n, uint32_t* values) {
    FoldSideBySide(std::make_index_sequence<N>(), data, n, values);
}

// Up to kChecksumsSideBySide blocks of any lengths: side by side for as long as all of them last,
// then the longer ones on, so that blocks of different sizes (files of one block)
// are worked side by side as far as they go.
void FoldGroup(size_t count, const uint8_t* const* data, const int32_t* lengths, uint32_t* values) {
    const uint8_t* at[kChecksumsSideBySide] = {};
    int32_t left[kChecksumsSideBySide] = {};
    for (size_t k = 0; k < count; ++k) {
        at[k] = data[k];
        left[k] = data[k] == nullptr ? 0 : std::max(lengths[k], 0);
    }
    for (;;) {
        size_t active[kChecksumsSideBySide];
        size_t n = 0;
        int32_t common = 0;
        for (size_t k = 0; k < count; ++k)
            if (left[k] > 0) {
                common = n == 0 ? left[k] : std::min(common, left[k]);
                active[n++] = k;
            }
        if (n == 0) return;
        const uint8_t* p[kChecksumsSideBySide];
        uint32_t v[kChecksumsSideBySide];
        for (size_t j = 0; j < n; ++j) {
            p[j] = at[active[j]];
            v[j] = values[active[j]];
        }
        switch (n) {
            case 8: FoldSideBySide<8>(p, common, v); break;
            case 7: FoldSideBySide<7>(p, common, v); break;
            case 6: FoldSideBySide<6>(p, common, v); break;
            case 5: FoldSideBySide<5>(p, common, v); break;
            case 4: FoldSideBySide<4>(p, common, v); break;
            case 3: FoldSideBySide<3>(p, common, v); break;
            case 2: FoldSideBySide<2>(p, common, v); break;
            default: v[0] = BlockChecksum(v[0], p[0], common); break;
        }
        for (size_t j = 0; j < n; ++j) {
            values[active[j]] = v[j];
            at[active[j]] += common;
            left[active[j]] -= common;
        }
    }
}

}  // namespace

void BlockChecksums(size_t count, const uint8_t* const* data, const int32_t* lengths, uint32_t* values) {
    for (size_t i = 0; i < count; i += kChecksumsSideBySide)
        FoldGroup(std::min(kChecksumsSideBySide, count - i), data + i, lengths + i, values + i);
}
