// Split archives: following a file from segment to segment, finding the last segment,
// the prompts for files and disks that are not where their names say, and the checks
// that keep segments of one archive together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "platform/files.h"
#include "support/archive_bytes.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

using namespace fixtures;
using platform::DialogKind;

namespace {

constexpr int64_t kArchiveStoredSize = 39;  // ArchiveInfo.StoredSize in a header
// Offset of the 32-bit block size from the start of a segment file, used to make one segment
// disagree with the others.
constexpr int64_t kBlockSizeField = 12;

std::vector<uint8_t> Text(size_t size) {
    const std::string phrase = "Segments follow one another like the pages of a book. ";
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(phrase[i % phrase.size()]);
    return bytes;
}

// Copies the bytes and then deletes the source, which also works from one drive to another. The
// file's date isn't carried over. Callers make the target folder beforehand.
void MoveFile(const std::string& from, const std::string& to) {
    WriteFileBytes(to, ReadFileBytes(from));
    platform::DeleteFile(from);
}

// a.txt, then big.bin spread over three segments, then z.txt: each segment file holds
// a header and at most two blocks of 1024 bytes.
struct TSplitArchive {
    // Src and Folder end in a backslash, so file names can be appended directly.
    std::string Src;
    std::string Folder;
    // In segment order from index 0: Segments[1] is the file of segment 2.
    std::vector<std::string> Segments;
    int64_t StoredSize = 0;

    // Two full blocks take 2048 of the 2600 bytes of a segment, and the 552 left can't hold a
    // third. The 5000 bytes of big.bin are noise, so compression can't shrink them and change the
    // split. Sources and segments go into separate folders, which lets a test move or delete
    // segments and still compare with the originals. A second archive needs its own scratch
    // folder, because the folder and file names are the same, and its own archiveId to count as
    // foreign.
    TSplitArchive(const TScratchFolder& dir, const std::string& folder = "data\\", int32_t archiveId = 0x0A0B0C0D) {
        Src = dir / "src\\";
        Folder = dir / folder;
        MakeFolder(Src);
        MakeFolder(Folder);
        MakeFile(Src + "a.txt", Text(300));
        MakeFile(Src + "big.bin", NoiseBytes(5000, 11));
        MakeFile(Src + "z.txt", Text(200));
        TWriterOptions options;
        options.BlockSize = 1024;
        options.SegmentSize = 2600;
        options.ArchiveId = archiveId;
        const auto result = WriteArchive(Folder + "setup.arc", {dir / "src"}, options);
        Segments = result.SegmentFiles;
        StoredSize = result.StoredSize;
    }
};

// The originals are read again from Src, so a test must leave them alone. target needs its closing
// backslash.
void ExpectExtracted(const TSplitArchive& split, const std::string& target) {
    for (const char* name : {"a.txt", "big.bin", "z.txt"})
        EXPECT_EQ(ReadFileBytes(target + name), ReadFileBytes(split.Src + name)) << name;
}

// Returns the extractor set up but not yet opened, so a test can still change options and attach
// handlers. ExtractAll opens the archive itself if Open wasn't called.
std::unique_ptr<TExtractorProbe> ExtractorFor(const std::string& archive, const std::string& target) {
    auto ex = TExtractorProbe::Make();
    ex->SetFileName(archive);
    ex->SetExtractPath(target);
    ex->SetErrorAction(eaAbort);
    return ex;
}

}  // namespace

TEST(ExtractorSegments, SegmentsSideBySideAreFoundWithoutAPrompt) {
    TScratchFolder dir;
    const TSplitArchive split(dir);
    ASSERT_EQ(split.Segments.size(), 3u);
    EXPECT_EQ(split.Segments[1], split.Folder + "setup-002.mmm");
    // Segment 1 does not know the whole archive: the total comes from the last one.
    PatchFileExtended(split.Segments[0], kArchiveStoredSize, 0);

    TDialogRecorder dialogs;
    auto ex = ExtractorFor(split.Segments[0], dir / "t");
    // With the total of segment 1 set to 0, Open has to go to the last segment for it and stays
    // there, hence number 3 in the header.
    ex->Open();
    EXPECT_EQ(ex->Header().SegmentNumber, 3);
    EXPECT_EQ(static_cast<double>(ex->ArchiveTotal()), static_cast<double>(split.StoredSize));
    std::vector<int> changes;
    // Attached after Open, so the move to segment 3 isn't recorded. Extraction then has to return
    // to the start, which is why the list begins with 1.
    ex->OnSegmentChanged = [&](TComponent*) { changes.push_back(ex->Header().SegmentNumber); };
    int lastPercent = -1;
    ex->OnFileProgress = [&](TComponent*, int32_t p) { lastPercent = p; };
    ex->ExtractAll();
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(dialogs.Seen().empty());
    EXPECT_EQ(lastPercent, 100);
    ExpectExtracted(split, dir / "t\\");
}

TEST(ExtractorSegments, TheSegmentAlreadyOpenFiresNoChange) {
    TScratchFolder dir;
    const TSplitArchive split(dir);
    auto ex = ExtractorFor(split.Segments[0], dir / "t");
    std::vector<int> changes;
    ex->OnSegmentChanged = [&](TComponent*) { changes.push_back(ex->Header().SegmentNumber); };
    ex->EnumerateFiles();
    // Segment 1 was open when the enumeration began, so just the moves to 2 and 3 are reported.
    // That leaves segment 3 open, and ExtractAll has to go back to 1, which does count as a
    // change.
    EXPECT_EQ(changes, (std::vector<int>{2, 3}));
    changes.clear();
    ex->ExtractAll();
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3}));
    ExpectExtracted(split, dir / "t\\");
}

TEST(ExtractorSegments, MissingSegmentIsLocatedAndTheNextOneLookedForBesideIt) {
    TScratchFolder dir;
    const TSplitArchive split(dir);
    MakeFolder(dir / "other");
    MoveFile(split.Segments[1], dir / "other\\setup-002.mmm");
    MoveFile(split.Segments[2], dir / "other\\setup-003.mmm");
    // A segment 2 of another archive, offered first.
    TScratchFolder foreignDir;
    // Built exactly like the first archive but for the id, so the segment number and the file name
    // fit and the id is left to tell the two apart.
    const TSplitArchive foreign(foreignDir, "data\\", 0x7777);

    // The answers are used up in order: the foreign file for the first prompt, OK for the message
    // box, the right file for the second prompt. A third prompt, for segment 3, would find no
    // answer and cancel.
    TDialogRecorder dialogs;
    dialogs.Answer(platform::idOk, foreign.Segments[1]);
    dialogs.Answer(platform::idOk);  // the warning
    dialogs.Answer(platform::idOk, dir / "other\\setup-002.mmm");
    auto ex = ExtractorFor(split.Segments[0], dir / "t");
    ex->ExtractAll();

    ASSERT_EQ(dialogs.Seen().size(), 3u);
    EXPECT_EQ(dialogs.Seen()[0].Kind, DialogKind::InputQuery);
    EXPECT_EQ(dialogs.Seen()[0].Text, "Locate segment #2 of Archive setup");
    EXPECT_EQ(dialogs.Seen()[0].Value, split.Segments[1]);
    EXPECT_EQ(dialogs.Seen()[1].Kind, DialogKind::MessageBox);
    EXPECT_EQ(dialogs.Seen()[1].Text, "This was not the segment #2 of Archive setup !");
    EXPECT_EQ(dialogs.Seen()[2].Value, split.Segments[1]) << "the proposal starts again from the expected name";
    // Segment 3 was found in the folder of the located segment 2, not in the one where the archive
    // began.
    EXPECT_EQ(ex->FileName(), dir / "other\\setup-003.mmm");
    ExpectExtracted(split, dir / "t\\");
}

TEST(ExtractorSegments, CancellingTheLocatePromptStopsAndLeavesTheArchiveWithoutFile) {
    TScratchFolder dir;
    const TSplitArchive split(dir);
    platform::DeleteFile(split.Segments[1]);
    TDialogRecorder dialogs;  // cancels
    auto ex = ExtractorFor(split.Segments[0], dir / "t");
    EXPECT_THROW(ex->ExtractAll(), EAbort);
    // Cancelling doesn't close the archive: it counts as open with no file behind it, and FileName
    // already holds the expected path of the segment that wasn't found.
    EXPECT_TRUE(ex->IsOpen());
    EXPECT_FALSE(ex->IsArchiveFileOpen());
    EXPECT_EQ(ex->FileName(), split.Segments[1]);
}

TEST(ExtractorSegments, DiskPromptTakesAnotherDriveAndIgnoresTextWithoutColon) {
#ifdef _WIN32
    GTEST_SKIP() << "a removable drive cannot be declared under Wine; the disk prompt is covered natively";
#else
    TScratchFolder dir, diskA, diskB;
    const TSplitArchive split(dir);
    // The drive letters stand for two scratch folders while these objects live, so they have to be
    // declared after the folders and before the first path on A: or B:.
    TMappedDrive a('A', diskA.NativePath(), true), b('B', diskB.NativePath(), true);
    MakeFolder("A:\\data");
    MakeFolder("B:\\data");
    MoveFile(split.Segments[0], "A:\\data\\setup.arc");
    MoveFile(split.Segments[1], "B:\\data\\setup-002.mmm");
    MoveFile(split.Segments[2], "B:\\data\\setup-003.mmm");

    TDialogRecorder dialogs;
    dialogs.Answer(platform::idOk, "B");  // no colon: A: again
    dialogs.Answer(platform::idOk, "B:");
    auto ex = ExtractorFor("A:\\data\\setup.arc", dir / "t");
    ex->ExtractAll();
    // Two prompts cover three segments: once B: is accepted for segment 2, segment 3 is looked for
    // there as well.
    ASSERT_EQ(dialogs.Count(DialogKind::InputQuery), 2);
    EXPECT_EQ(dialogs.Seen()[0].Text, "Insert disk for segment #2 in drive A:");
    EXPECT_EQ(dialogs.Seen()[1].Value, "A:");
    EXPECT_EQ(ex->FileName(), "B:\\data\\setup-003.mmm");
    ExpectExtracted(split, dir / "t\\");

    // With the event, the handler names the drive.
    auto ex2 = ExtractorFor("A:\\data\\setup.arc", dir / "t2");
    std::vector<std::string> asked;
    ex2->OnInsertDisk = [&](TComponent*, int32_t segment, std::string& drive) {
        // The segment number and the proposed drive are joined, so "2A:" means segment 2 with A:
        // proposed. It is recorded before drive is overwritten with the answer.
        asked.push_back(std::to_string(segment) + drive);
        drive = "B:";
    };
    ex2->ExtractAll();
    EXPECT_EQ(asked, (std::vector<std::string>{"2A:"}));
#endif
}

TEST(ExtractorSegments, LastDiskIsFoundUnderAnyNameOfThePattern) {
#ifdef _WIN32
    GTEST_SKIP() << "a removable drive cannot be declared under Wine";
#else
    TScratchFolder dir, diskA, diskB;
    const TSplitArchive split(dir);
    // Without a total in segment 1, Open must find the last segment. Segment 2 on A: fits the name
    // pattern but isn't the last, so the disk prompt follows.
    PatchFileExtended(split.Segments[0], kArchiveStoredSize, 0);
    TMappedDrive a('A', diskA.NativePath(), true), b('B', diskB.NativePath(), true);
    MakeFolder("A:\\data");
    MakeFolder("B:\\data");
    MoveFile(split.Segments[0], "A:\\data\\setup.arc");
    MoveFile(split.Segments[1], "A:\\data\\setup-002.mmm");
    MoveFile(split.Segments[2], "B:\\data\\setup-final.mmm");

    TDialogRecorder dialogs;
    dialogs.Answer(platform::idOk, "B:");
    auto ex = ExtractorFor("A:\\data\\setup.arc", dir / "t");
    ex->Open();
    ASSERT_EQ(dialogs.Count(DialogKind::InputQuery), 1);
    EXPECT_EQ(dialogs.Seen()[0].Text, "Insert disk containing the last segment in drive A:");
    // The name carries no number, so the file can't have been found by counting up to setup-003.
    EXPECT_EQ(ex->FileName(), "B:\\data\\setup-final.mmm");
    EXPECT_EQ(static_cast<double>(ex->ArchiveTotal()), static_cast<double>(split.StoredSize));
#endif
}

TEST(ExtractorSegments, LastSegmentLocatedByHandlerAfterAWrongAnswer) {
    TScratchFolder dir;
    const TSplitArchive split(dir);
    PatchFileExtended(split.Segments[0], kArchiveStoredSize, 0);
    MakeFolder(dir / "elsewhere");
    MoveFile(split.Segments[2], dir / "elsewhere\\last.mmm");
    TDialogRecorder dialogs;
    std::vector<std::string> proposed;
    auto ex = ExtractorFor(split.Segments[0], dir / "t");
    ex->OnLocateLastSegment = [&](TComponent*, std::string& path) {
        // path comes in as the proposal and goes out as the answer. It is stored first, so the
        // size is 1 during the first call and 2 during the second.
        proposed.push_back(path);
        // First segment 2, which is not the last one; then the right file.
        path = proposed.size() == 1 ? split.Segments[1] : dir / "elsewhere\\last.mmm";
    };
    ex->Open();
    // Both proposals are the expected name of segment 3: the wrong answer doesn't become the next
    // proposal.
    EXPECT_EQ(proposed, (std::vector<std::string>{split.Segments[2], split.Segments[2]}));
    ASSERT_EQ(dialogs.Count(DialogKind::MessageBox), 1);
    EXPECT_EQ(dialogs.Seen()[0].Text, "This is not the last segment !");
    EXPECT_EQ(ex->Header().SegmentNumber, 3);
}

TEST(ExtractorSegments, ContinuationOfAnotherNameRaisesWrongNextSegment) {
    TScratchFolder dir;
    const TSplitArchive split(dir);
    // Segment 2 begins with the continuation record of big.bin; only the case differs.
    PatchFile(split.Segments[1], 273 + 4, Bytes("Big.bin"));
    auto ex = ExtractorFor(split.Segments[0], dir / "t");
    // Caught by hand because the message matters as well as the type; FAIL is reached if the
    // extraction goes through.
    try {
        ex->ExtractAll();
        FAIL() << "no exception";
    } catch (const EArchiver& e) {
        EXPECT_STREQ(e.what(), "This segment is not the next in the sequence");
    }
}

TEST(ExtractorSegments, SingleSegmentStaysInTheSegmentThatIsOpen) {
    TScratchFolder dir;
    const TSplitArchive split(dir);
    // Starts in the middle of the archive. The option added next keeps the extractor from going to
    // segment 1 for the beginning of big.bin or to segment 3 for its end.
    auto ex = ExtractorFor(split.Segments[1], dir / "t");
    ex->SetOptions(ex->Options() + TOptions{oOpenSingleSegment});
    int changes = 0;
    ex->OnSegmentChanged = [&](TComponent*) { ++changes; };
    std::vector<int32_t> offsets;
    ex->OnExtractFile = [&](TComponent*, const TFileEntry& e, std::string&, bool&) { offsets.push_back(e.PartOffset); };
    ex->ExtractAll();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(ex->ArchiveTotal(), 0);
    ASSERT_EQ(offsets.size(), 1u) << "segment 2 holds the middle of big.bin only";
    // The part lands at its place in the file; nothing after the segment's end.
    const auto written = ReadFileBytes(dir / "t\\big.bin");
    const auto source = ReadFileBytes(split.Src + "big.bin");
    ASSERT_GT(offsets[0], 0);
    // An ASSERT, because the comparison below starts at this offset and must begin inside the
    // written data. The bytes before it belong to segment 1 and aren't compared.
    ASSERT_LT(static_cast<size_t>(offsets[0]), written.size());
    EXPECT_LT(written.size(), source.size());
    EXPECT_TRUE(std::equal(written.begin() + offsets[0], written.end(), source.begin() + offsets[0]));
}

TEST(ExtractorSegments, LaterSegmentStatingALargerBlockSizeIsRefused) {
    TScratchFolder dir;
    MakeFolder(dir / "src");
    MakeFile(dir / "src\\t.txt", Text(20000));
    TWriterOptions options;
    options.BlockSize = 1024;
    options.SegmentSize = 1500;
    const auto result = WriteArchive(dir / "t.arc", {dir / "src"}, options);
    ASSERT_GE(result.SegmentFiles.size(), 2u);
    // Segment 1 keeps its 1024, from which the output buffer for t.txt was made. When the file
    // runs on into segment 2, the 8192 stated there exceeds the 1034 bytes of that buffer and must
    // be refused before a block is unpacked into it.
    PatchFileI32(result.SegmentFiles[1], kBlockSizeField, 8192);
    auto ex = ExtractorFor(result.SegmentFiles[0], dir / "t");
    try {
        ex->ExtractAll();
        FAIL() << "no exception";
    } catch (const EArchiver& e) {
        EXPECT_STREQ(e.what(),
                     "Damaged archive: segment 2 states a block size of 8192 bytes, more than the output buffer of "
                     "1034 bytes made for \"t.txt\"");
    }
}
