// The 32-bit check value of archive blocks. It is table-driven like CRC-32 but looks
// the table up by byte offset rather than by entry, so it is not the standard CRC-32:
// every check value stored in an archive was made by exactly this rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace checksum_detail {

constexpr std::array<uint32_t, 256> MakeCrcEntries() {
    std::array<uint32_t, 256> entries{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int round = 0; round < 8; ++round) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        entries[n] = c;
    }
    return entries;
}

constexpr std::array<uint8_t, 1024> MakeChecksumTable() {
    const auto entries = MakeCrcEntries();
    std::array<uint8_t, 1024> bytes{};
    for (std::size_t n = 0; n < 256; ++n)
        for (std::size_t k = 0; k < 4; ++k) bytes[4 * n + k] = static_cast<uint8_t>(entries[n] >> (8 * k));
    return bytes;
}

}  // namespace checksum_detail

// The 256 entries of the CRC-32 table of the reflected polynomial 0xEDB88320, each
// stored little-endian at byte offset 4 * n.
inline constexpr std::array<uint8_t, 1024> ChecksumTable = checksum_detail::MakeChecksumTable();

// Folds length bytes at data into the running value. A null data pointer or a length
// of 0 or less leaves the value as it is. No final complement is applied: archive
// blocks carry NOT BlockChecksum(0xFFFFFFFF, data, length).
uint32_t BlockChecksum(uint32_t value, const void* data, int32_t length);

// Blocks that BlockChecksums works side by side at most: eight lookups in flight keep
// the processor's load units busy (1.7 times the bytes a second of four on one core).
// Callers that gather blocks gather this many.
inline constexpr std::size_t kChecksumsSideBySide = 8;

// BlockChecksum of count independent blocks at once, each folded into its own running
// value: values[i] becomes BlockChecksum(values[i], data[i], lengths[i]). The check
// value cannot be sliced within a block (its table is read at byte offsets), but
// separate blocks can be worked side by side.
void BlockChecksums(std::size_t count, const uint8_t* const* data, const int32_t* lengths, uint32_t* values);
