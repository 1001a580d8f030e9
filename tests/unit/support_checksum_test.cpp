/*
 * Checks BlockChecksum and BlockChecksums against fixed check values, the expected table contents
 * and a slow reference. BlockChecksum takes a running value and returns it with more bytes folded
 * in; it inverts neither the seed nor the result, so a caller who wants the usual CRC framing does
 * both. ReferenceChecksum folds one byte at a time and supplies the expected result for random
 * data. BlockChecksums folds several blocks in one call and rewrites the array of values in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archiver/support/checksum.h"

namespace {

// Seeds with all ones and complements the result. Empty text folds nothing, so it gives
// ~0xFFFFFFFF = 0.
uint32_t CheckValue(const std::string& text) {
    return ~BlockChecksum(0xFFFFFFFFu, text.data(), static_cast<int32_t>(text.size()));
}

// The rule written out literally: four table bytes at byte offset i, little-endian.
uint32_t ReferenceChecksum(uint32_t value, const std::vector<uint8_t>& data) {
    for (const uint8_t b : data) {
        // The index is a byte offset from 0 to 255, not multiplied by 4, so neighbouring lookups
        // overlap. With i = 1 the bytes are 00 00 00 96 and t is 0x96000000, which straddles
        // entries 0 and 1.
        const size_t i = (value ^ b) & 0xFF;
        // The top byte is cast before the shift so that a byte of 0x80 or more does not land in
        // the sign bit of int.
        const uint32_t t = ChecksumTable[i] | ChecksumTable[i + 1] << 8 | ChecksumTable[i + 2] << 16 |
                           static_cast<uint32_t>(ChecksumTable[i + 3]) << 24;
        value = (value >> 8) ^ t;
    }
    return value;
}

// The standard CRC-32, to show that the block check is a different function.
uint32_t StandardCrc32(const std::string& text) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : text) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

}  // namespace

TEST(BlockChecksum, PublishedCheckValues) {
    EXPECT_EQ(CheckValue("abc"), 0x932BC606u);
    EXPECT_EQ(CheckValue("123456789"), 0x1B948A57u);
    EXPECT_EQ(CheckValue(""), 0x00000000u);
    EXPECT_EQ(StandardCrc32("abc"), 0x352441C2u);
    EXPECT_NE(CheckValue("abc"), StandardCrc32("abc"));
}

TEST(BlockChecksum, NothingToFoldLeavesTheValue) {
    const char data[] = "xyz";
    // A null pointer wins over a positive length: the seed comes back and nothing is read.
    EXPECT_EQ(BlockChecksum(0x12345678u, nullptr, 3), 0x12345678u);
    EXPECT_EQ(BlockChecksum(0x12345678u, data, 0), 0x12345678u);
    EXPECT_EQ(BlockChecksum(0x12345678u, data, -5), 0x12345678u);
}

TEST(BlockChecksum, TableHoldsTheCrcEntriesLittleEndian) {
    const uint8_t start[16] = {0x00, 0x00, 0x00, 0x00, 0x96, 0x30, 0x07, 0x77,
                               0x2C, 0x61, 0x0E, 0xEE, 0xBA, 0x51, 0x09, 0x99};
    EXPECT_EQ(std::memcmp(ChecksumTable.data(), start, 16), 0);
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        uint32_t stored = 0;
        // Entry n occupies bytes 4n to 4n + 3 and is rebuilt from its highest byte down: 96 30 07
        // 77 becomes 0x77073096.
        for (int k = 3; k >= 0; --k) stored = stored << 8 | ChecksumTable[4 * n + k];
        ASSERT_EQ(stored, c) << n;
    }
}

TEST(BlockChecksum, MatchesTheLiteralRuleOverRandomSplits) {
    std::mt19937 random(4242);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> data(random() % 3000);
        for (auto& b : data) b = static_cast<uint8_t>(random());
        const uint32_t seed = round % 2 ? 0xFFFFFFFFu : random();
        const uint32_t whole = BlockChecksum(seed, data.data(), static_cast<int32_t>(data.size()));
        ASSERT_EQ(whole, ReferenceChecksum(seed, data));
        // Folding in pieces is the same as folding at once.
        const size_t cut = data.empty() ? 0 : random() % data.size();
        // The cut is always below the size, so the second piece is empty only when the data is. A
        // cut of 0 makes the first piece empty.
        uint32_t pieces = BlockChecksum(seed, data.data(), static_cast<int32_t>(cut));
        pieces = BlockChecksum(pieces, data.data() + cut, static_cast<int32_t>(data.size() - cut));
        ASSERT_EQ(pieces, whole);
    }
}

// Blocks folded side by side give each block's own value, for every count of blocks
// and every mix of lengths, empty and absent blocks included.
TEST(BlockChecksum, SideBySideEqualsOneByOne) {
    std::mt19937 random(5);
    for (size_t count = 1; count <= 17; ++count) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::vector<uint8_t>> blocks(count);
            std::vector<const uint8_t*> data(count);
            std::vector<int32_t> lengths(count);
            std::vector<uint32_t> values(count), expected(count);
            for (size_t i = 0; i < count; ++i) {
                blocks[i].resize(random() % 4 == 0 ? 0 : random() % 3000);
                for (auto& b : blocks[i]) b = static_cast<uint8_t>(random());
                const bool absent = random() % 10 == 0;
                data[i] = absent ? nullptr : blocks[i].data();
                // An absent block keeps its real length, so a null pointer often comes with a
                // positive one; its value must stay unchanged.
                lengths[i] = static_cast<int32_t>(blocks[i].size());
                values[i] = static_cast<uint32_t>(random());
                expected[i] = absent ? values[i] : ReferenceChecksum(values[i], blocks[i]);
            }
            BlockChecksums(count, data.data(), lengths.data(), values.data());
            EXPECT_EQ(values, expected) << count << " blocks, round " << round;
        }
    }
}
