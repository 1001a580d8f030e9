// Archives checked byte for byte against records worked out from the format tables:
// the writer's bytes must be these, not merely something its own reader accepts.
#include <gtest/gtest.h>
#include <zlib.h>

#include "archiver/archive_writer.h"
#include "archiver/support/files.h"
#include "support/archive_bytes.h"
#include "support/archive_walk.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

using namespace fixtures;

namespace {

// The parts are joined in call order, so callers must list them as they lie in the file: the
// header, then each entry record followed by its blocks.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The archive id is part of the header, so it is pinned here; with an id of the writer's own
// choice there would be no fixed bytes to compare.
TWriterOptions FixedOptions() {
    TWriterOptions o;
    o.ArchiveId = 0x01020304;
    o.BlockSize = 4096;
    return o;
}

// Attributes are read from the disk, since the system may set some by itself. The mask drops the
// directory bit, which is why the folder's expectation adds 0x10 again.
int32_t FileAttributes(const std::string& path) {
    return static_cast<int32_t>(platform::GetFileAttributes(path) & (faReadOnly | faHidden | faSysFile | faArchive));
}

// The header of a one-segment archive whose only part holds partStored bytes.
THeaderFixture OneSegment(int32_t dataSize, int32_t files, double size, double stored) {
    THeaderFixture h;
    h.ArchiveId = 0x01020304;
    h.BlockSize = 4096;
    // dataSize is the size of the whole segment, header included: 273 + 52 + 11 = 336 for the
    // three-byte file.
    h.SegmentSize = dataSize;
    h.Flags = 0x10;
    h.ArchiveInfoFileCount = files;
    h.ArchiveInfoSize = size;
    h.ArchiveInfoStoredSize = stored;
    // With a single segment the totals of the segment equal those of the archive, so the same
    // numbers fill both groups.
    h.SegmentInfoFileCount = files;
    h.SegmentInfoSize = size;
    h.SegmentInfoStoredSize = stored;
    return h;
}

}  // namespace

TEST(WriterBytes, StoredBlockOfThreeBytes) {
    TScratchFolder dir;
    MakeFile(dir / "abc.txt", "abc");
    WriteArchive(dir / "a.arc", {dir / "abc.txt"}, FixedOptions());

    TEntryFixture e;
    e.Name = "abc.txt";
    e.FileDate = kFixtureDate;
    e.Attributes = FileAttributes(dir / "abc.txt");
    e.FirstSegment = 1;
    // The record starts right behind the header, which takes 273 bytes when the comment is empty.
    e.EntryOffset = 273;
    e.Flags = 0x04;
    e.FileSize = 3;
    // A block has 8 bytes of length and check value ahead of its data: 8 + 3 = 11.
    e.FileStoredSize = 11;
    e.PartSize = 3;
    e.PartStoredSize = 11;
    // Three bytes do not shrink: stored, length -3, and the check value of "abc".
    const auto expected = Concat({HeaderBytes(OneSegment(273 + 52 + 11, 1, 3, 11)), EntryBytes(e),
                                  BlockBytes(-3, 0x932BC606, {'a', 'b', 'c'})});
    const auto got = ReadFileBytes(dir / "a.arc");
    ASSERT_EQ(got, expected);
    // Worked out by hand: the signature, and 2020-01-02 12:00 as an extended real
    // (43832.5 = 0xAB388 * 2^-3, exponent 15 + 16383).
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4), (std::vector<uint8_t>{0x38, 0x12, 0, 0}));
    // The date comes behind 4 bytes and the 7 characters of abc.txt, so it starts at 284 and takes
    // ten bytes.
    const size_t date = 273 + 4 + 7;
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + date, got.begin() + date + 10),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x80, 0x38, 0xAB, 0x0E, 0x40}));
}

TEST(WriterBytes, FolderAndEmptyFileAreRecordsWithoutBlocks) {
    TScratchFolder dir;
    MakeFolder(dir / "in");
    MakeFolder(dir / "in\\empty");
    MakeFile(dir / "in\\zero.txt", "");
    TWriterOptions o = FixedOptions();
    o.Comment = "Hi";
    WriteArchive(dir / "a.arc", {dir / "in"}, o);

    TEntryFixture folder;
    folder.Name = "empty\\";
    // The folder's date is whatever the disk gave it, so it is read back instead of taken from the
    // fixture.
    folder.FileDate = GetFileDateTime(dir / "in\\empty");
    folder.Attributes = 0x10 | FileAttributes(dir / "in\\empty");
    // The two letters of the comment lengthen the header from 273 to 275 and move each record
    // behind it.
    folder.EntryOffset = 275;
    folder.Flags = 0x06;  // efFolder | efLastPart
    TEntryFixture zero;
    zero.Name = "zero.txt";
    zero.FileDate = kFixtureDate;
    zero.Attributes = FileAttributes(dir / "in\\zero.txt");
    zero.EntryOffset = 275 + 51;
    zero.Flags = 0x04;
    // The records take 45 bytes plus the name: 51 for the folder's six characters, 53 for
    // zero.txt. The folder counts as a file, hence 2.
    THeaderFixture h = OneSegment(275 + 51 + 53, 2, 0, 0);
    h.Comment = "Hi";
    EXPECT_EQ(ReadFileBytes(dir / "a.arc"), Concat({HeaderBytes(h), EntryBytes(folder), EntryBytes(zero)}));
}

TEST(WriterBytes, CompressedBlockIsTheZlibStreamOfThePiece) {
    TScratchFolder dir;
    const std::vector<uint8_t> text(5000, 'A');
    MakeFile(dir / "a.txt", text);
    TWriterOptions o = FixedOptions();
    o.Level = 9;
    WriteArchive(dir / "a.arc", {dir / "a.txt"}, o);

    // 5000 bytes in blocks of 4096: two pieces, each its own zlib stream.
    auto zlib = [](const uint8_t* data, size_t n) {
        std::vector<uint8_t> out(compressBound(static_cast<uLong>(n)));
        uLongf size = static_cast<uLongf>(out.size());
        EXPECT_EQ(compress2(out.data(), &size, data, static_cast<uLong>(n), 9), Z_OK);
        out.resize(size);
        return out;
    };
    const auto first = zlib(text.data(), 4096);
    const auto second = zlib(text.data() + 4096, 904);
    const int32_t stored = static_cast<int32_t>(16 + first.size() + second.size());
    TEntryFixture e;
    e.Name = "a.txt";
    e.FileDate = kFixtureDate;
    e.Attributes = FileAttributes(dir / "a.txt");
    e.EntryOffset = 273;
    e.FileSize = 5000;
    e.FileStoredSize = stored;
    e.PartSize = 5000;
    e.PartStoredSize = stored;
    // A compressed block has a positive length and a check value over the compressed bytes,
    // whereas the stored blocks in the other tests have a negative length.
    const auto expected =
        Concat({HeaderBytes(OneSegment(273 + 50 + stored, 1, 5000, stored)), EntryBytes(e),
                BlockBytes(static_cast<int32_t>(first.size()), ReferenceBlockCheck(first.data(), first.size()), first),
                BlockBytes(static_cast<int32_t>(second.size()), ReferenceBlockCheck(second.data(), second.size()),
                           second)});
    EXPECT_EQ(ReadFileBytes(dir / "a.arc"), expected);
}

// The published Blowfish vector: key 0123456789ABCDEF enciphers 1111111111111111 to
// 61F9C3802281B096.
TEST(WriterBytes, EncipheredBlocksCarryTheCipherUnitsAndThePadCount) {
    const std::string key = "\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    const std::vector<uint8_t> unit = {0x61, 0xF9, 0xC3, 0x80, 0x22, 0x81, 0xB0, 0x96};
    TScratchFolder dir;
    MakeFile(dir / "16.bin", std::vector<uint8_t>(16, 0x11));
    MakeFile(dir / "13.bin", std::vector<uint8_t>(13, 0x11));
    TWriterOptions o = FixedOptions();
    // Level 0 stores the pieces, so the cipher sees the 0x11 bytes themselves and its output can
    // be compared with the vector.
    o.Level = 0;
    o.Key = key;
    o.KeepKey = true;
    // The inputs keep the order given here, 16.bin before 13.bin; the offsets below depend on it.
    WriteArchive(dir / "a.arc", {dir / "16.bin", dir / "13.bin"}, o);
    const auto got = ReadFileBytes(dir / "a.arc");

    // Whole units: the ciphertext of each unit on its own, then a pad count of 0.
    std::vector<uint8_t> data16 = unit;
    data16.insert(data16.end(), unit.begin(), unit.end());
    data16.push_back(0);
    const std::vector<uint8_t> plain16(16, 0x11);
    TEntryFixture e;
    e.Name = "16.bin";
    e.FileDate = kFixtureDate;
    e.Attributes = FileAttributes(dir / "16.bin");
    e.EntryOffset = 273;
    e.Flags = 0x0C;  // efLastPart | efEncrypted
    e.FileSize = e.PartSize = 16;
    e.FileStoredSize = e.PartStoredSize = 8 + 17;
    // The length -17 covers two units of 8 bytes and the pad count, while the check value is taken
    // over the 16 plain bytes before enciphering.
    const auto record16 = Concat({EntryBytes(e), BlockBytes(-17, ReferenceBlockCheck(plain16.data(), 16), data16)});
    ASSERT_GE(got.size(), 273 + record16.size());
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 273, got.begin() + 273 + record16.size()), record16);
    EXPECT_EQ(got[24], 0x11) << "hfLastSegment | hfKeepKey";

    // 13 bytes: three pad bytes make two units; the count 3 follows unenciphered.
    const size_t block13 = 273 + record16.size() + 45 + 6;
    // record16 takes 51 + 25 = 76 bytes, so the second file's block starts at 273 + 76 + 51 = 400.
    const std::vector<uint8_t> head13(got.begin() + block13, got.begin() + block13 + 8);
    const std::vector<uint8_t> plain13(13, 0x11);
    EXPECT_EQ(head13, Concat({TByteWriter().I32(-17).I32(static_cast<int32_t>(ReferenceBlockCheck(plain13.data(), 13))).Bytes}));
    // Only the first unit is compared: the second mixes five data bytes with three pad bytes,
    // whose values this test leaves open. The walk below confirms the contents.
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + block13 + 8, got.begin() + block13 + 16), unit);
    EXPECT_EQ(got[block13 + 8 + 16], 3);
    EXPECT_EQ(got.size(), block13 + 8 + 17);

    const auto walked = WalkArchive({dir / "a.arc"}, 0, key);
    ASSERT_EQ(walked.Entries.size(), 2u);
    EXPECT_EQ(walked.Entries[1].Content, plain13);
}

// Pieces are compressed on several threads: the archive must not depend on how many,
// with files of one and many blocks, empty files and folders between them, a key,
// and segments that a file crosses.
TEST(WriterBytes, SameArchiveWhateverTheNumberOfThreads) {
    TScratchFolder dir;
    MakeFolder(dir / "in");
    MakeFolder(dir / "in\\empty");
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i % 17) + "\r\n";
    MakeFile(dir / "in\\text.html", std::vector<uint8_t>(text.begin(), text.end()));
    // 30000 bytes in blocks of 4096 make eight pieces, so there is work to share among the
    // threads.
    MakeFile(dir / "in\\noise.bin", NoiseBytes(30000, 3));
    MakeFile(dir / "in\\zero.txt", "");
    MakeFile(dir / "in\\small.txt", "small");
    struct Case {
        const char* what;
        std::string key;
        int64_t segmentSize;
    };
    const Case cases[] = {{"plain", "", 0}, {"enciphered, in segments", "a good key", 9000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> first;
        for (int threads : {1, 2, 5}) {
            SCOPED_TRACE(threads);
            TWriterOptions o = FixedOptions();
            o.Key = c.key;
            o.SegmentSize = c.segmentSize;
            o.Threads = threads;
            const std::string name = dir / ("t" + std::to_string(threads) + ".arc");
            const TWriterResult result = WriteArchive(name, {dir / "in"}, o);
            std::vector<std::vector<uint8_t>> bytes;
            for (const auto& segment : result.SegmentFiles) bytes.push_back(ReadFileBytes(segment));
            // Noise hardly shrinks, so 30000 bytes cannot fit in two segments of 9000 and the file
            // must cross a boundary.
            if (c.segmentSize > 0) {
                EXPECT_GT(bytes.size(), 2u);
            }
            // The run with one thread comes first and sets the bytes that the runs with 2 and 5
            // must repeat.
            if (first.empty())
                first = bytes;
            else
                EXPECT_EQ(bytes, first);
            const auto walked = WalkArchive(result.SegmentFiles, 0, c.key);
            // Four files and the empty folder make five; the input folder itself gets no entry.
            EXPECT_EQ(walked.Entries.size(), 5u);
        }
    }
}
