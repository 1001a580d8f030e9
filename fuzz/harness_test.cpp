// The repair of block check values must let damaged bytes through to deciphering and
// inflating: were it wrong, the block, segment and solid targets would meet nothing
// but the bad-CRC refusal and look busy while testing little.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "fuzz_sandbox.h"
#include "harness.h"

namespace {

std::vector<uint8_t> PackedText(const std::string& key) {
    fuzzbox::Clean();
    std::filesystem::create_directories(fuzzbox::Root() / "src");
    std::ofstream text(fuzzbox::Root() / "src" / "a.txt");
    for (int i = 0; i < 300; ++i) text << "line " << i * 7919 << " of the text\n";
    text.close();
    TWriterOptions o;
    o.BlockSize = 1024;
    o.Key = key;
    WriteArchive("C:\\packed.arc", {"C:\\src\\a.txt"}, o);
    std::ifstream in(fuzzbox::Root() / "packed.arc", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The class of the first failure the extraction reports.
std::string FirstFailure(const std::vector<uint8_t>& image) {
    fuzzbox::Clean();
    fuzzharness::WriteScratchFile("C:\\in.arc", image.data(), image.size());
    auto x = fuzzharness::NewExtractor("C:\\in.arc");
    std::string failure;
    x->OnError = [&](TComponent*, const std::exception& e, const TFileEntry&, TErrorAction& action) {
        const auto* known = dynamic_cast<const Exception*>(&e);
        if (failure.empty()) failure = known ? known->ClassName() : "?";
        action = eaContinue;
    };
    x->ExtractAll();
    x->Close();
    return failure;
}

TEST(FixBlockChecks, DamagedBlockGetsPastItsCheck) {
    for (const std::string& key : {std::string(), fuzzharness::kKey}) {
        SCOPED_TRACE(key.empty() ? "plain" : "enciphered");
        std::vector<uint8_t> image = PackedText(key);
        const size_t firstData = kHeaderFixedSize + kEntryFixedSize + std::string("a.txt").size() + kBlockHeadSize;
        ASSERT_GT(image.size(), firstData + 40);
        EXPECT_EQ(FirstFailure(image), "");

        image[firstData + 20] ^= 0x55;
        EXPECT_EQ(FirstFailure(image), key.empty() ? "EArchiverBadCRC" : "EArchiverBadKey");
        fuzzharness::FixBlockChecks(image, fuzzharness::kKey);
        EXPECT_EQ(FirstFailure(image), "EArchiverUncompress");
    }
}

}  // namespace
