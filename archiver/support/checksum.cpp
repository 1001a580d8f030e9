#include "archiver/support/checksum.h"

#include <algorithm>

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

}  // namespace

uint32_t BlockChecksum(uint32_t value, const void* data, int32_t length) {
    if (data == nullptr || length <= 0) return value;
    const auto* p = static_cast<const uint8_t*>(data);
    const uint8_t* const end = p + length;
    while (p != end) value = (value >> 8) ^ kOffsetWords[(value ^ *p++) & 0xFF];
    return value;
}

namespace {

// N independent values in one loop: each step waits on its own value only, so the
// lookups of the N blocks overlap where one block would wait on every lookup.
template <size_t N>
void FoldSideBySide(const uint8_t* const* data, const int32_t* lengths, uint32_t* values) {
    int32_t common = lengths[0];
    for (size_t n = 0; n < N; ++n) common = data[n] == nullptr || lengths[n] <= 0 ? 0 : std::min(common, lengths[n]);
    uint32_t v[N];
    for (size_t n = 0; n < N; ++n) v[n] = values[n];
    for (int32_t k = 0; k < common; ++k)
        for (size_t n = 0; n < N; ++n) v[n] = (v[n] >> 8) ^ kOffsetWords[(v[n] ^ data[n][k]) & 0xFF];
    for (size_t n = 0; n < N; ++n)
        values[n] = data[n] == nullptr ? v[n] : BlockChecksum(v[n], data[n] + common, lengths[n] - common);
}

}  // namespace

void BlockChecksums(size_t count, const uint8_t* const* data, const int32_t* lengths, uint32_t* values) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) FoldSideBySide<4>(data + i, lengths + i, values + i);
    if (count - i >= 2) {
        FoldSideBySide<2>(data + i, lengths + i, values + i);
        i += 2;
    }
    if (i < count) values[i] = BlockChecksum(values[i], data[i], lengths[i]);
}
