#include "archiver/support/checksum.h"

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
