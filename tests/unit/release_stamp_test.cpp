// SHA-256 against the published FIPS 180-4 examples, fed in pieces of every size, and
// the release stamp's block: what is written reads back, an unstamped block reads as
// none, and a stamped block that is malformed is refused rather than taken for none.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "archiver/release_stamp.h"
#include "crypto/sha256.h"

namespace {

// Hashes the text in one call; the test with pieces covers repeated Update calls.
std::string HexOf(const std::string& text) { return TSha256::Hex(TSha256::Of(text.data(), text.size())); }

TEST(Sha256, PublishedExamples) {
    EXPECT_EQ(HexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This message has 56 bytes, which leaves no room in its 64-byte block for the padding and the
    // length, so a second block is needed.
    EXPECT_EQ(HexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(HexOf(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesOfAnySizeGiveTheSameDigest) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7 + 3);
    const TSha256::TDigest whole = TSha256::Of(text.data(), text.size());
    // The sizes lie around 56, where the padding spills into another block, and around 64, the
    // block size. A piece of 999 leaves a last piece of one byte.
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 999u}) {
        TSha256 sha;
        for (size_t at = 0; at < text.size(); at += piece) sha.Update(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(sha.Finish(), whole) << "pieces of " << piece;
    }
}

// An unstamped block: a marker at the start and zeros after it. Copying sizeof marker bytes
// includes the terminating zero, which lets the marker be read back as a C string.
std::vector<uint8_t> Block() {
    std::vector<uint8_t> block(kReleaseStampSize, 0);
    const char marker[] = "marker";
    std::copy(marker, marker + sizeof marker, block.begin());
    return block;
}

TEST(ReleaseStamp, ReadsBackWhatWasWrittenAndKeepsTheMarker) {
    TReleaseStamp stamp;
    stamp.Kind = TReleaseKind::SingleFile;
    stamp.Items.push_back({100000, 812, TSha256::Of("script", 6)});
    // Starts where the first item ends, at 100000 + 812. Its length does not fit in 32 bits, so
    // storing it in a narrower field would change the value.
    stamp.Items.push_back({100812, 5000000000ull, TSha256::Of("archive", 7)});
    std::vector<uint8_t> block = Block();
    FormatReleaseStamp(stamp, block.data(), block.size());
    // Formatting must leave the start of the block alone.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), "marker");
    const auto read = ParseReleaseStamp(block.data(), block.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Kind, TReleaseKind::SingleFile);
    ASSERT_EQ(read->Items.size(), 2u);
    EXPECT_EQ(read->Items[1].Offset, 100812u);
    EXPECT_EQ(read->Items[1].Length, 5000000000ull);
    EXPECT_EQ(read->Items[1].Digest, TSha256::Of("archive", 7));
}

TEST(ReleaseStamp, UnstampedIsNoneAndMalformedIsRefused) {
    std::vector<uint8_t> block = Block();
    // No stamp gives an empty result without an exception, unlike the damaged blocks below.
    EXPECT_FALSE(ParseReleaseStamp(block.data(), block.size()));

    TReleaseStamp folder;
    folder.Items.assign(3, TReleaseItem{});
    FormatReleaseStamp(folder, block.data(), block.size());
    // Proves that the block is valid before it is damaged, so each exception below comes from the
    // one byte changed.
    ASSERT_TRUE(ParseReleaseStamp(block.data(), block.size()));

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    for (const Case& c : {Case{"unknown version", 32, 2}, Case{"unknown kind", 36, 7}, Case{"no segment", 40, 1},
                          Case{"more items than fit", 41, 0xFF}, Case{"a single file of three items", 36, 2}}) {
        // Works on a copy, so that each case has a single wrong byte.
        std::vector<uint8_t> bad = block;
        bad[c.at] = c.value;
        EXPECT_THROW(ParseReleaseStamp(bad.data(), bad.size()), std::runtime_error) << c.what;
    }
    TReleaseStamp tooMany;
    // One item more than the block can hold has to be refused when writing, too.
    tooMany.Items.assign(kReleaseStampMaxItems + 1, TReleaseItem{});
    EXPECT_THROW(FormatReleaseStamp(tooMany, block.data(), block.size()), std::runtime_error);
}

}  // namespace
