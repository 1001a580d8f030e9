// Archives split into segment files: where segments end, the continuation records of
// a file that goes on, and the totals a reader takes from the headers.
#include <gtest/gtest.h>

#include "archiver/archive_writer.h"
#include "support/archive_walk.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

using namespace fixtures;

namespace {

// Stored 1024-byte blocks of noise make every size below exact: a block of n plain
// bytes takes 8 + n, a record 45 + the name, a header 273.
TWriterOptions Split(int64_t segmentSize) {
    TWriterOptions o;
    o.BlockSize = 1024;
    o.Level = 0;
    o.SegmentSize = segmentSize;
    return o;
}

// Takes the sizes stated in the headers, not the lengths of the files on disk.
std::vector<int32_t> SegmentSizes(const TWalkedArchive& a) {
    std::vector<int32_t> sizes;
    for (const auto& h : a.Headers) sizes.push_back(h.SegmentSize);
    return sizes;
}

}  // namespace

TEST(WriterSegments, FileSpanningThreeSegmentsGoesOnBehindContinuationRecords) {
    TScratchFolder dir;
    const auto noise = NoiseBytes(2500);
    // 2500 bytes fall into pieces of 1024, 1024 and 452, which take 1032, 1032 and 460 bytes as
    // stored blocks.
    MakeFile(dir / "big.bin", noise);
    // A block is not cut at a segment's end: a second one would bring segment 1 to 1357 + 1032 =
    // 2389, above 1400, so it goes into segment 2.
    const TWriterResult result = WriteArchive(dir / "s.arc", {dir / "big.bin"}, Split(1400));

    ASSERT_EQ(result.SegmentFiles,
              (std::vector<std::string>{dir / "s.arc", dir / "s-002.mmm", dir / "s-003.mmm"}));
    const auto a = WalkArchive(result.SegmentFiles);
    // 273 + 52 + 1032 fills a segment as far as a second block would not fit.
    EXPECT_EQ(SegmentSizes(a), (std::vector<int32_t>{1357, 1357, 273 + 52 + 460}));
    ASSERT_EQ(a.Entries.size(), 1u);
    const auto& parts = a.Entries[0].Parts;
    ASSERT_EQ(parts.size(), 3u);
    const int32_t stored = 1032 + 1032 + 460;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].Segment, static_cast<int>(i + 1));
        EXPECT_EQ(parts[i].Entry.Name, "big.bin");
        // Offsets count plain bytes, not stored ones: 0, 1024 and 2048.
        EXPECT_EQ(parts[i].Entry.PartOffset, static_cast<int32_t>(1024 * i));
        // Each part's record stands right behind its own segment's header.
        EXPECT_EQ(parts[i].Entry.EntryOffset, 273);
        EXPECT_EQ(parts[i].Entry.FirstSegment, 1);
        // Each record, the first included, gives the stored size of the whole file, 2524, and not
        // that of its part.
        EXPECT_EQ(parts[i].Entry.FileSizes.StoredSize, stored);
        EXPECT_EQ((parts[i].Entry.Flags & 0x04) != 0, i == 2) << "efLastPart only on the completing part";
    }
    EXPECT_EQ(a.Entries[0].Content, noise);
    // The first header already has the total of the whole archive, while its segment total covers
    // only its own block of 1032.
    EXPECT_EQ(a.Headers[0].ArchiveInfo.StoredSize, stored);
    EXPECT_EQ(a.Headers[0].ArchiveInfo.FileCount, 1);
    EXPECT_EQ(a.Headers[0].SegmentInfo.StoredSize, 1032);
}

TEST(WriterSegments, SegmentEndsRightAfterAFolderEntry) {
    TScratchFolder dir;
    MakeFolder(dir / "in");
    MakeFolder(dir / "in\\empty");
    MakeFile(dir / "in\\f.bin", NoiseBytes(1024));
    // 324 bytes are used after the folder's record; the file would need 50 + 1032 more, which
    // makes 1406 and misses the limit by 6.
    const TWriterResult result = WriteArchive(dir / "s.arc", {dir / "in"}, Split(1400));

    const auto a = WalkArchive(result.SegmentFiles);
    // The folder's record fits behind the header, the file's record and block do not.
    EXPECT_EQ(SegmentSizes(a), (std::vector<int32_t>{273 + 51, 273 + 50 + 1032}));
    ASSERT_EQ(a.Entries.size(), 2u);
    EXPECT_EQ(a.Entries[0].First().Name, "empty\\");
    EXPECT_EQ(a.Entries[0].First().Flags, 0x06);
    EXPECT_EQ(a.Entries[1].Parts.size(), 1u) << "the file starts afresh in segment 2";
    EXPECT_EQ(a.Entries[1].Parts[0].Segment, 2);
    // FirstSegment is where the file's first part lies, not where the archive starts.
    EXPECT_EQ(a.Entries[1].First().FirstSegment, 2);
    EXPECT_EQ(a.Headers[0].SegmentInfo.FileCount, 1);
    EXPECT_EQ(a.Headers[1].SegmentInfo.FileCount, 1);
}

TEST(WriterSegments, PartsThatEndExactlyAtTheSegmentSize) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, size_t>> files;
        int64_t segmentSize;
        std::vector<int32_t> sizes;
        size_t firstFileParts;
    };
    const Case cases[] = {
        // Two blocks fill segment 1 to the byte and the third goes on in segment 2.
        {"continued part", {{"c.bin", 3072}}, 273 + 50 + 2 * 1032, {273 + 50 + 2064, 273 + 50 + 1032}, 2},
        // A complete file fills segment 1 to the byte; the next file starts segment 2.
        {"complete file", {{"x.bin", 2048}, {"y.bin", 100}}, 273 + 50 + 2064, {273 + 50 + 2064, 273 + 50 + 108}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder dir;
        std::vector<std::string> inputs;
        for (const auto& [name, size] : c.files) {
            // NoiseBytes gives the same bytes for the same arguments, so the contents are not kept
            // but made again for the comparison at the end.
            MakeFile(dir / name, NoiseBytes(size));
            inputs.push_back(dir / name);
        }
        const TWriterResult result = WriteArchive(dir / "s.arc", inputs, Split(c.segmentSize));
        const auto a = WalkArchive(result.SegmentFiles);
        EXPECT_EQ(SegmentSizes(a), c.sizes);
        ASSERT_FALSE(a.Entries.empty());
        EXPECT_EQ(a.Entries[0].Parts.size(), c.firstFileParts);
        // In both cases the limit is 273 + 50 + 2064 = 2387, and the first file on disk must reach
        // it exactly.
        EXPECT_EQ(ReadFileBytes(result.SegmentFiles[0]).size(), static_cast<size_t>(c.segmentSize));
        for (size_t i = 0; i < c.files.size(); ++i) EXPECT_EQ(a.Entries[i].Content, NoiseBytes(c.files[i].second));
    }
}

TEST(WriterSegments, EncipheredCompressedFilesAcrossManySegments) {
    TScratchFolder dir;
    MakeFolder(dir / "in");
    MakeFolder(dir / "in\\sub");
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i) + "\n";
    MakeFile(dir / "in\\sub\\text.txt", text);
    MakeFile(dir / "in\\noise.bin", NoiseBytes(20000, 7));
    MakeFile(dir / "in\\zero.txt", "");
    TWriterOptions o = Split(3000);
    // Compression makes the sizes depend on zlib, so this test overrides the level 0 of Split and
    // checks bounds instead of exact sizes.
    o.Level = 6;
    o.Key = "correct horse";
    o.Comment = "split and enciphered";
    const TWriterResult result = WriteArchive(dir / "s.arc", {dir / "in"}, o);
    // 20000 bytes of noise alone need seven segments of 3000, so more than 5 is certain.
    EXPECT_GT(result.SegmentFiles.size(), 5u);
    for (const auto& file : result.SegmentFiles) EXPECT_LE(ReadFileBytes(file).size(), 3000u);

    const auto a = WalkArchive(result.SegmentFiles, 0, o.Key);
    // Find answers with a pointer, so a missing entry must stop the test before it is
    // dereferenced.
    ASSERT_NE(a.Find("sub\\text.txt"), nullptr);
    EXPECT_EQ(a.Find("sub\\text.txt")->Content, std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_NE(a.Find("noise.bin"), nullptr);
    EXPECT_EQ(a.Find("noise.bin")->Content, NoiseBytes(20000, 7));
    ASSERT_NE(a.Find("zero.txt"), nullptr);
    // The comment is repeated in the header of each segment.
    for (const auto& h : a.Headers) EXPECT_EQ(h.Comment, "split and enciphered");
}

TEST(WriterSegments, SegmentTooSmallForHeaderRecordAndBlockIsRefusedUpFront) {
    TScratchFolder dir;
    MakeFile(dir / "f.bin", NoiseBytes(1024));
    try {
        // Header, record and one full block need 273 + 50 + 1032 = 1355 bytes; the limit here is
        // 1354, and the message must name the size that would do.
        WriteArchive(dir / "s.arc", {dir / "f.bin"}, Split(273 + 50 + 1032 - 1));
        FAIL() << "accepted";
    } catch (const EArchiveWriter& e) {
        EXPECT_NE(std::string(e.what()).find("too small"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("1355"), std::string::npos) << e.what();
    }
    // Nothing but the input is there, not even a started segment.
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f.bin"});
    // One byte more is enough.
    EXPECT_NO_THROW(WriteArchive(dir / "s.arc", {dir / "f.bin"}, Split(273 + 50 + 1032)));
}
