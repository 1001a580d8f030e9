// Reading archive headers and entry records from hand-made bytes, and the names of
// segment files.
#include <gtest/gtest.h>

#include <typeinfo>

#include "archiver/archiver_exceptions.h"
#include "support/archive_bytes.h"
#include "support/root_probe.h"
#include "support/scratch_folder.h"

using fixtures::EntryBytes;
using fixtures::HeaderBytes;
using fixtures::TEntryFixture;
using fixtures::THeaderFixture;
using fixtures::TRootProbe;
using fixtures::TScratchFolder;

namespace {

// The first vector comes by value, so it can be extended in place and returned while the caller's
// own vector stays unchanged.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes the bytes as name in the folder and points a new component at it.
std::unique_ptr<TRootProbe> ProbeFor(const TScratchFolder& dir, const std::string& name,
                                     const std::vector<uint8_t>& bytes) {
    // The bytes are on disk before the probe gets the name, but nothing is opened here. A test can
    // therefore still set fields such as FSFXSize or the event handlers before it calls Open.
    fixtures::WriteFileBytes(dir / name, bytes);
    auto probe = TRootProbe::Make();
    probe->SetFileName(dir / name);
    return probe;
}

}  // namespace

TEST(ArchiverRootFormat, ReadsHeaderAndFirstEntryAfterA273ByteHeader) {
    TScratchFolder dir;
    THeaderFixture h;
    h.Version = 1;
    h.ArchiveId = 0x01020304;
    h.BlockSize = 2048;
    h.SegmentSize = 273 + 55;
    h.Flags = 0x10 | 0x01;
    h.ArchiveInfoFileCount = 7;
    h.ArchiveInfoSize = 123456;
    h.ArchiveInfoStoredSize = 65432;
    h.SegmentInfoFileCount = 3;
    h.SegmentInfoStoredSize = 1000;
    // Two different fill bytes make a shifted or short read visible: the checks look at both ends
    // of UserData (0 and 131) and at Reserved[63].
    h.UserDataFill = 0xAB;
    h.ReservedFill = 0xCD;
    TEntryFixture e;
    e.Name = "docs\\readme.txt";
    e.FileDate = 45000.75;
    e.Attributes = 0x21;
    e.FirstSegment = 1;
    e.EntryOffset = 273;
    e.PartOffset = 0;
    e.Flags = 0x04 | 0x08;
    e.FileSize = 100;
    e.FileStoredSize = 90;
    e.PartSize = 100;
    e.PartStoredSize = 98;
    const auto header = HeaderBytes(h);
    // 273 is the header's size with an empty comment. The entry offset and the stream positions
    // below are built on it, so the test stops here if the fixture yields another size.
    ASSERT_EQ(header.size(), 273u);
    auto probe = ProbeFor(dir, "plain.arc", Concat(header, EntryBytes(e)));

    probe->Open();
    const TArchiveHeader& got = probe->Header();
    EXPECT_EQ(got.Signature, 4664);
    EXPECT_EQ(got.ArchiveId, 0x01020304);
    EXPECT_EQ(got.BlockSize, 2048);
    EXPECT_EQ(got.SegmentSize, 273 + 55);
    EXPECT_EQ(got.SegmentNumber, 1);
    EXPECT_EQ(got.Flags, 0x11);
    EXPECT_EQ(got.ArchiveInfo.FileCount, 7);
    EXPECT_EQ(got.ArchiveInfo.Size, 123456.0);
    EXPECT_EQ(got.ArchiveInfo.StoredSize, 65432.0);
    EXPECT_EQ(got.SegmentInfo.FileCount, 3);
    EXPECT_EQ(got.SegmentInfo.StoredSize, 1000.0);
    EXPECT_EQ(got.UserData[0], 0xAB);
    EXPECT_EQ(got.UserData[131], 0xAB);
    EXPECT_EQ(got.Reserved[63], 0xCD);
    EXPECT_EQ(got.Comment, "");
    EXPECT_EQ(probe->GetHeaderSize(), 273);
    // The buffers follow the archive's block size once it is open.
    EXPECT_EQ(probe->FReadBuffer.size(), 2048u);

    // Open leaves the stream directly behind the header, and ReadEntry reads from the current
    // position without being told an offset. From any other position the field checks below would
    // mean nothing.
    ASSERT_EQ(probe->FArchiveStream->Position(), 273);
    TFileEntry entry;
    probe->ReadEntry(entry);
    EXPECT_EQ(entry.Name, "docs\\readme.txt");
    EXPECT_EQ(entry.FileDate, 45000.75);
    EXPECT_EQ(entry.Attributes, 0x21);
    EXPECT_EQ(entry.FirstSegment, 1);
    EXPECT_EQ(entry.EntryOffset, 273);
    EXPECT_EQ(entry.Flags, 0x0C);
    EXPECT_EQ(entry.FileSizes.Size, 100);
    EXPECT_EQ(entry.FileSizes.StoredSize, 90);
    EXPECT_EQ(entry.PartSizes.Size, 100);
    EXPECT_EQ(entry.PartSizes.StoredSize, 98);
    // An entry record is 45 fixed bytes plus the name. "docs\readme.txt" has 15 characters, so the
    // stream ends at 273 + 45 + 15 = 333, which is where a following read would start.
    EXPECT_EQ(probe->FArchiveStream->Position(), 273 + 45 + 15);
}

// The file is 100 filler bytes, then a header with a five-character comment, then a default entry.
// Every position inside the archive is therefore shifted by 100.
TEST(ArchiverRootFormat, ArchiveInsideAnExecutableStartsAtTheSfxSize) {
    TScratchFolder dir;
    THeaderFixture h;
    h.Comment = "Hello";
    std::vector<uint8_t> bytes(100, 0x90);  // stands for the executable's code
    bytes = Concat(Concat(bytes, HeaderBytes(h)), EntryBytes(TEntryFixture{}));
    auto probe = ProbeFor(dir, "setup.exe", bytes);
    // Must be set before Open, which looks for the signature at this offset. With 0 it would read
    // the filler bytes as a signature and refuse the file.
    probe->FSFXSize = 100;

    probe->Open();
    EXPECT_EQ(probe->StartOffset(), 100);
    EXPECT_EQ(probe->ArchiveStart(), 100);
    EXPECT_EQ(probe->Header().Comment, "Hello");
    // The header size counts the comment but not the executable in front: 273 + 5 = 278. The
    // stream position does include it, hence 378 on the next line.
    EXPECT_EQ(probe->GetHeaderSize(), 278);
    EXPECT_EQ(probe->FArchiveStream->Position(), 100 + 278);

    // Later segments begin at 0 unless a self-extracting size is in force.
    probe->FSFXSize = 0;
    // Called for its side effect: it makes segment 2 the current one, and ArchiveStart depends on
    // the current segment. Going back to segment 1 gives 100 again although FSFXSize is 0, because
    // the offset found when the archive was opened is still remembered.
    probe->SegmentFileName(2);
    EXPECT_EQ(probe->ArchiveStart(), 0);
    probe->SegmentFileName(1);
    EXPECT_EQ(probe->ArchiveStart(), 100);
    // Put back to 100, so that the 0 expected for plain.arc below comes from the kind of file and
    // not from a size of 0.
    probe->FSFXSize = 100;

    // The same size does not apply to a file that is no executable.
    fixtures::WriteFileBytes(dir / "plain.arc", HeaderBytes(h));
    TArchiveHeader other;
    // Reading another file's header also replaces the remembered start offset: it was 100 for
    // setup.exe and is 0 afterwards, even though setup.exe is still the component's file.
    EXPECT_TRUE(probe->ReadHeaderOf(dir / "plain.arc", other));
    EXPECT_EQ(probe->StartOffset(), 0);
}

TEST(ArchiverRootFormat, SignatureComesFromTheEventWhenAssigned) {
    TScratchFolder dir;
    THeaderFixture own;
    own.Signature = 0x4242;
    fixtures::WriteFileBytes(dir / "own.arc", HeaderBytes(own));
    fixtures::WriteFileBytes(dir / "std.arc", HeaderBytes(THeaderFixture{}));
    auto probe = TRootProbe::Make();
    int32_t offered = 0;
    probe->OnGetSignature = [&](TComponent*, int32_t& signature) {
        // The handler receives the standard signature in the reference parameter and may overwrite
        // it. The value is kept first, so that the test can check what was offered.
        offered = signature;
        signature = 0x4242;
    };

    probe->SetFileName(dir / "own.arc");
    EXPECT_NO_THROW(probe->Open());
    EXPECT_EQ(offered, 4664);
    // The new name closes own.arc. The handler's value replaces the standard signature and is not
    // a second accepted one, so a file with the standard signature is now refused.
    probe->SetFileName(dir / "std.arc");
    EXPECT_THROW(probe->Open(), EArchiver);
}

TEST(ArchiverRootFormat, AcceptsVersionsUpToOneOnly) {
    struct Case {
        int32_t version;
        bool accepted;
    };
    // The version is compared as a signed number. -1 and INT32_MIN pass because they are not above
    // 1; an unsigned comparison would turn both into huge values and refuse them.
    for (const Case c : {Case{1, true}, Case{0, true}, Case{-1, true}, Case{INT32_MIN, true}, Case{2, false}}) {
        SCOPED_TRACE(c.version);
        TScratchFolder dir;
        THeaderFixture h;
        h.Version = c.version;
        auto probe = ProbeFor(dir, "v.arc", HeaderBytes(h));
        if (c.accepted) {
            EXPECT_NO_THROW(probe->Open());
            continue;
        }
        // The catch clause takes derived exceptions too, so typeid on the caught reference checks
        // the exact class. An EArchiver would be caught here and then fail that check.
        try {
            probe->Open();
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            // The general class: callers tell an unknown version from a broken archive.
            EXPECT_EQ(typeid(e), typeid(Exception));
            EXPECT_EQ(e.Message(), "Unknown version");
        }
        // The file had to be opened to read the version. The failed Open must close it again, or
        // the component would hold the file while it counts as closed.
        EXPECT_FALSE(probe->IsArchiveFileOpen());
        EXPECT_FALSE(probe->IsOpen());
    }
}

TEST(ArchiverRootFormat, OnlyTheLow16BitsOfTheSegmentNumberCount) {
    TScratchFolder dir;
    THeaderFixture h;
    // 65537 is 0x10001. The upper half is dropped and the low 16 bits give 1, so the file is taken
    // as the first segment.
    h.SegmentNumber = 65537;
    auto probe = ProbeFor(dir, "s.arc", HeaderBytes(h));
    probe->Open();
    EXPECT_EQ(probe->Header().SegmentNumber, 1);
}

TEST(ArchiverRootFormat, TruncatedHeaderIsAStreamReadError) {
    TScratchFolder dir;
    auto bytes = HeaderBytes(THeaderFixture{});
    // The cuts fall at different depths: 2 bytes end inside the first few bytes, 100 lies within
    // the user data that begins at byte 73, and 272 is a single byte short of the full header.
    // Each must give the same error, wherever the data runs out.
    for (size_t cut : {size_t{2}, size_t{24}, size_t{100}, size_t{272}}) {
        SCOPED_TRACE(cut);
        auto probe = ProbeFor(dir, "short.arc", std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        try {
            probe->Open();
            ADD_FAILURE() << "opened";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Stream read error");
        }
        EXPECT_FALSE(probe->IsArchiveFileOpen());
        TArchiveHeader header;
        // ReadHeaderOf meets the same short file but reports it as false, where Open lets the read
        // error through. Callers of ReadHeaderOf have to test the result.
        EXPECT_FALSE(probe->ReadHeaderOf(dir / "short.arc", header));
    }
}

TEST(ArchiverRootFormat, WrongSignatureNamesTheFile) {
    TScratchFolder dir;
    std::vector<uint8_t> bytes = HeaderBytes(THeaderFixture{});
    // Only the first two bytes are changed. The rest of the header stays valid, so the signature
    // alone is the cause of the refusal.
    bytes[0] = 'M';
    bytes[1] = 'Z';
    auto probe = ProbeFor(dir, "notes.txt", bytes);
    try {
        probe->Open();
        ADD_FAILURE() << "opened";
    } catch (const EArchiver& e) {
        EXPECT_EQ(e.Message(), "Bad signature: file \"" + (dir / "notes.txt") + "\" is not a valid archive");
    }
    EXPECT_FALSE(probe->IsArchiveFileOpen());
    TArchiveHeader header;
    EXPECT_FALSE(probe->ReadHeaderOf(dir / "notes.txt", header));
    // A file that does not exist is also just false. The caller cannot tell it from a file with a
    // wrong signature or a short header.
    EXPECT_FALSE(probe->ReadHeaderOf(dir / "missing.arc", header));
}

TEST(ArchiverRootFormat, ReadHeaderOfReadsAnotherFileWithoutVersionCheck) {
    TScratchFolder dir;
    THeaderFixture h;
    // Open accepts versions up to 1, so it would refuse this header. ReadHeaderOf hands it over as
    // it is, and a caller that cares about the version must check it.
    h.Version = 5;
    h.SegmentNumber = 3;
    h.ArchiveId = 99;
    fixtures::WriteFileBytes(dir / "x-003.mmm", HeaderBytes(h));
    auto probe = TRootProbe::Make();
    TArchiveHeader header;
    ASSERT_TRUE(probe->ReadHeaderOf(dir / "x-003.mmm", header));
    EXPECT_EQ(header.Version, 5);
    EXPECT_EQ(header.SegmentNumber, 3);
    EXPECT_EQ(header.ArchiveId, 99);
}

TEST(ArchiverRootFormat, ClosingUnderCreateReadOnlyRewritesTheHeaderMarked) {
    TScratchFolder dir;
    THeaderFixture h;
    h.UserDataFill = 0x55;
    h.ReservedFill = 0x66;
    h.Comment = "kept";
    auto probe = ProbeFor(dir, "w.arc", Concat(HeaderBytes(h), EntryBytes(TEntryFixture{})));
    // The header is rewritten in place when the archive closes, so the stream needs write access.
    // The override makes the probe open the file that way.
    probe->UseOpenModeOverride = true;
    probe->OpenModeOverride = fmOpenReadWrite | fmShareExclusive;
    probe->SetOptions(probe->Options() + TOptions{oCreateReadOnly});
    std::vector<uint8_t> seenUserData;
    int updates = 0;
    probe->OnWriteUserData = [&](TComponent*, TUserData& data) {
        // The buffer is recorded before it is changed. Otherwise the check for 132 zero bytes
        // would see the 0x77 that the handler itself puts in.
        seenUserData.assign(data.begin(), data.end());
        data[0] = 0x77;
    };
    probe->OnAfterHeaderUpdate = [&](TComponent*) { ++updates; };
    probe->Open();
    probe->Close();

    EXPECT_EQ(seenUserData, std::vector<uint8_t>(132, 0));  // zero-filled for the handler
    EXPECT_EQ(updates, 1);
    THeaderFixture expected = h;
    // 0x10 | 0x08 is 0x18, the flags of the marked header. The old user data of 0x55 bytes is not
    // carried over, while the reserved bytes and the comment stay as they were, and so does the
    // entry behind the header.
    expected.Flags = 0x10 | 0x08;
    expected.UserDataFill = 0;
    auto want = Concat(HeaderBytes(expected), EntryBytes(TEntryFixture{}));
    // User data starts at byte 73 of the header. The handler changed only its first byte, so this
    // is the one place in the block that is not zero. Comparing the whole file also shows that its
    // length did not change.
    want[73] = 0x77;
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "w.arc"), want);

    // Already marked: the next close leaves the file alone.
    probe->Open();
    probe->Close();
    EXPECT_EQ(updates, 1);
}

TEST(ArchiverRootFormat, SegmentNames) {
    struct Case {
        const char* fileName;
        uint16_t segment;
        const char* expected;
    };
    // Segment 1 keeps the extension of the given name; later ones get a dash, at least three
    // digits and ".mmm". A trailing dash with digits is removed first, and so is a bare trailing
    // dash: "backup-" becomes "backup". "2024" has no dash and "a-b" no digits after it, so both
    // stay whole. From "setup-002.mmm" the first segment is "setup.mmm", since the name holds no
    // trace of another extension.
    const Case cases[] = {
        {"C:\\data\\setup.arc", 1, "C:\\data\\setup.arc"},
        {"C:\\data\\setup.arc", 2, "C:\\data\\setup-002.mmm"},
        {"C:\\data\\setup.arc", 12, "C:\\data\\setup-012.mmm"},
        {"C:\\data\\setup.arc", 1234, "C:\\data\\setup-1234.mmm"},
        {"C:\\data\\setup.arc", 65535, "C:\\data\\setup-65535.mmm"},
        {"C:\\data\\setup-002.mmm", 1, "C:\\data\\setup.mmm"},
        {"C:\\data\\setup-002.mmm", 3, "C:\\data\\setup-003.mmm"},
        {"backup-.arc", 2, "backup-002.mmm"},
        {"2024.arc", 2, "2024-002.mmm"},
        {"a-b.arc", 2, "a-b-002.mmm"},
        {"setup.arc", 2, "setup-002.mmm"},
        {"\\\\server\\share\\dir\\setup.arc", 2, "\\\\server\\share\\dir\\setup-002.mmm"},
        {"\\\\server\\share\\setup.arc", 1, "\\\\server\\share\\setup.arc"},
        {"C:\\my.files\\archive", 2, "C:\\my.files\\archive-002.mmm"},
    };
    auto probe = TRootProbe::Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        probe->SetFileName(c.fileName);
        EXPECT_EQ(probe->SegmentFileName(c.segment), c.expected);
        // Asking for a segment's name also makes that segment current, so the call is not a plain
        // query.
        EXPECT_EQ(probe->CurrentSegment(), c.segment);
    }

    // The parts are taken from the name when it is set, and the "-002" is already gone from the
    // base. That is why another segment number can be added without doubling the suffix.
    probe->SetFileName("C:\\data\\setup-002.mmm");
    EXPECT_EQ(probe->ArchiveDrive(), "C:");
    EXPECT_EQ(probe->ArchiveDir(), "\\data\\");
    EXPECT_EQ(probe->ArchiveBase(), "setup");
    EXPECT_EQ(probe->ArchiveExt(), ".mmm");
    probe->SetFileName("\\\\server\\share\\setup.arc");
    // For a network path the server and share together count as the drive. The directory is then
    // only the backslash between the share and the file name.
    EXPECT_EQ(probe->ArchiveDrive(), "\\\\server\\share");
    EXPECT_EQ(probe->ArchiveDir(), "\\");
    // These names have no path. The joined text is empty only if drive and directory both are, so
    // one check covers the two.
    for (const char* name : {"backup-.arc", "2024.arc", "a-b.arc"}) {
        probe->SetFileName(name);
        EXPECT_EQ(probe->ArchiveDrive() + probe->ArchiveDir(), "");
    }
    probe->SetFileName("backup-.arc");
    EXPECT_EQ(probe->ArchiveBase(), "backup");
    probe->SetFileName("2024.arc");
    EXPECT_EQ(probe->ArchiveBase(), "2024");
}
