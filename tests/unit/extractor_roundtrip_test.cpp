// Archives made by the writer (and, for keys the writer refuses, block by block) come
// back out of the extractor byte for byte, with their dates, attributes and folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/support/files.h"
#include "platform/files.h"
#include "support/archive_bytes.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

using namespace fixtures;

namespace {

// 2019-07-14 08:30:10
constexpr uint32_t kOtherDosTime = (39u << 25) | (7u << 21) | (14u << 16) | (8u << 11) | (30u << 5) | 5u;

// Repeats a sentence of 45 characters, so byte 45 is the T of byte 0 again; the repetition is what
// makes these files compressible.
std::vector<uint8_t> Text(size_t size) {
    const std::string phrase = "The quick brown fox jumps over the lazy dog. ";
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(phrase[i % phrase.size()]);
    return bytes;
}

// A source tree with every kind of entry: compressible and incompressible files, one
// an exact multiple of the block size, an empty file, nested folders, empty folders
// and a read-only file.
void MakeTree(const std::string& src, int32_t blockSize) {
    // Names are appended to src as they stand, so it has to end in a backslash.
    MakeFolder(src);
    MakeFile(src + "readme.txt", Text(5000));
    MakeFile(src + "exact.bin", NoiseBytes(static_cast<size_t>(2 * blockSize), 7));
    // Three whole blocks and a rest of 17 bytes: 3089 bytes at a block size of 1024, 196625 at
    // 65536. The date of its own shows up a date taken from another entry or from the clock.
    MakeFile(src + "noise.bin", NoiseBytes(static_cast<size_t>(3 * blockSize + 17), 9), kOtherDosTime);
    MakeFile(src + "empty.txt", std::vector<uint8_t>{});
    MakeFolder(src + "docs");
    MakeFile(src + "docs\\notes.txt", Text(300));
    MakeFolder(src + "docs\\img");
    MakeFolder(src + "docs\\img\\deep");
    MakeFile(src + "docs\\img\\deep\\a.png", NoiseBytes(100, 3));
    MakeFolder(src + "docs\\img\\empty");
    MakeFolder(src + "void");
    MakeFile(src + "ro.txt", Text(40));
    // Set once the contents are written, since a file that is already read-only can't be opened
    // for writing.
    platform::SetFileAttributes(src + "ro.txt", faReadOnly | faArchive);
}

// Both paths need their closing backslash. The ASSERT on the name lists leaves this function on a
// difference, so the loop doesn't look for files that aren't there; the calling test still goes on
// to its own checks.
void ExpectSameTree(const std::string& src, const std::string& dst) {
    const auto names = ListTree(src);
    ASSERT_EQ(ListTree(dst), names);
    for (const auto& name : names) {
        // A closing backslash marks a folder. It has no bytes to read, its presence was settled by
        // the lists above, and its date isn't compared.
        if (name.back() == '\\') continue;
        EXPECT_EQ(ReadFileBytes(dst + name), ReadFileBytes(src + name)) << name;
        EXPECT_EQ(GetFileDateTime(dst + name), GetFileDateTime(src + name)) << name;
    }
    EXPECT_NE(platform::GetFileAttributes(dst + "ro.txt") & faReadOnly, 0u);
    EXPECT_EQ(platform::GetFileAttributes(dst + "readme.txt") & faReadOnly, 0u);
}

// Label becomes the end of the test's name, so it must be unique among the cases and keep to
// letters, digits and underscores. An empty Key stands for an archive without encryption.
struct TRoundTrip {
    const char* Label;
    int32_t BlockSize;
    int Level;
    std::string Key;
};

class ExtractorRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

}  // namespace

TEST_P(ExtractorRoundTrip, EveryEntryComesBackWithItsDateAndAttributes) {
    const TRoundTrip& c = GetParam();
    TScratchFolder dir;
    MakeTree(dir / "src\\", c.BlockSize);
    TWriterOptions options;
    options.BlockSize = c.BlockSize;
    options.Level = c.Level;
    options.Key = c.Key;
    WriteArchive(dir / "out.arc", {dir / "src"}, options);

    auto ex = TExtractorProbe::Make();
    ex->SetFileName(dir / "out.arc");
    ex->SetExtractPath(dir / "dst");
    ex->SetRestoreAction(raOverwrite);
    ex->SetErrorAction(eaAbort);
    int keyRequests = 0;
    ex->OnRequestCryptKey = [&](TComponent*, std::string& key) {
        ++keyRequests;
        key = c.Key;
    };
    // -1 is no percentage, so the check for 100 also fails if the event doesn't fire at all.
    int lastPercent = -1;
    ex->OnFileProgress = [&](TComponent*, int32_t percent) { lastPercent = percent; };
    ex->ExtractAll();

    ExpectSameTree(dir / "src\\", dir / "dst\\");
    // One request serves the whole archive, though several of its files hold data.
    EXPECT_EQ(keyRequests, c.Key.empty() ? 0 : 1);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_TRUE(ex->IsArchiveFileOpen()) << "the archive stays open after ExtractAll";
}

// Key lengths 8 and 65 lie right beside the 7 and 66 of the next test. key30 joins a key with
// level 0, the other two keys go with level 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractorRoundTrip,
    ::testing::Values(TRoundTrip{"stored_1024", 1024, 0, ""}, TRoundTrip{"compressed_1024", 1024, 9, ""},
                      TRoundTrip{"stored_65536", 65536, 0, ""}, TRoundTrip{"compressed_65536", 65536, 6, ""},
                      TRoundTrip{"key8", 1024, 6, "8charkey"},
                      TRoundTrip{"key30", 1024, 0, "a key of exactly thirty chars."},
                      TRoundTrip{"key65", 65536, 6, std::string(65, 'k')}),
    [](const auto& info) { return std::string(info.param.Label); });

// The writer refuses keys that the cipher would discard; the reader still has to read
// what such a key made, block by block as every other.
TEST(ExtractorKeys, KeysOfSevenAndSixtySixCharactersReadBack) {
    for (const std::string& key : {std::string("7-chars"), std::string(66, 'z')}) {
        SCOPED_TRACE(key.size());
        TScratchFolder dir;
        TBuildOptions options;
        options.Key = key;
        options.BlockSize = 1024;
        // In blocks of 1024 bytes this is two full ones and a rest of 952, while the noise fills
        // exactly two.
        const auto text = Text(3000);
        const auto noise = NoiseBytes(2048, 5);
        WriteFileBytes(dir / "k.arc", BuildArchive({{"text.txt", text}, {"noise.bin", noise}}, options).Bytes);

        auto ex = TExtractorProbe::Make();
        ex->SetFileName(dir / "k.arc");
        ex->SetExtractPath(dir / "out");
        ex->SetErrorAction(eaAbort);
        ex->OnRequestCryptKey = [&](TComponent*, std::string& k) { k = key; };
        ex->ExtractAll();
        EXPECT_EQ(ReadFileBytes(dir / "out\\text.txt"), text);
        EXPECT_EQ(ReadFileBytes(dir / "out\\noise.bin"), noise);
    }
}

// Without oRestorePath every file lands directly in the target folder.
TEST(ExtractorRoundTrip, WithoutRestorePathEveryFileLandsInTheTarget) {
    TScratchFolder dir;
    WriteFileBytes(dir / "a.arc", BuildArchive({{"docs\\img\\a.png", Bytes("png")}, {"b.txt", Bytes("b")}}).Bytes);
    auto ex = TExtractorProbe::Make();
    ex->SetOptions(ex->Options() - TOptions{oRestorePath});
    ex->SetFileName(dir / "a.arc");
    ex->SetExtractPath(dir / "t");
    ex->ExtractAll();
    // The list has to match exactly, so a docs folder left in the target would fail it too.
    EXPECT_EQ(ListTree(dir / "t\\"), (std::vector<std::string>{"a.png", "b.txt"}));
}
