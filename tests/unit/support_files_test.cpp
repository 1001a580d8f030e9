/*
 * Runs the file helpers against real files in a scratch folder: existence, size, date, temporary
 * folder, drive state, version information and line lists. Most helpers report a missing file
 * through a plain result, such as size 0, date 0.0 or an empty list, while CheckDriveReady and
 * LoadFromFile throw. The tests reuse lists and strings that already hold stale content, because
 * the helpers must replace it. The mapped drive letter and the version fixtures are compiled in
 * only where the platform or build provides them.
 */
#include <gtest/gtest.h>

#include <string>

#include "archiver/support/datetime.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/system.h"
#include "support/pe_fixture.h"
#include "support/scratch_folder.h"

namespace {

// The stream object ends with this call, before a test opens the file again.
void WriteFile(const std::string& path, const std::string& bytes) {
    TFileStream f(path, fmCreate);
    f.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Half seconds lose the odd second: 11 / 2 = 5 is stored and reads back as 10.
uint32_t Dos(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<uint32_t>(y - 1980) << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | s / 2;
}

}  // namespace

TEST(SupportFiles, DirectoryExists) {
    fixtures::TScratchFolder dir;
    WriteFile(dir / "file.txt", "x");
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    // The folder must be found without a trailing backslash too, while a file's name or an empty
    // name is not a folder.
    EXPECT_TRUE(DirectoryExists(RemoveTrailingBackslash(dir.Path())));
    EXPECT_FALSE(DirectoryExists(dir / "file.txt"));
    EXPECT_FALSE(DirectoryExists(dir / "missing"));
    EXPECT_FALSE(DirectoryExists(""));
}

// A size of 0 is ambiguous: an empty file, a missing one and a folder all give it, so callers
// cannot use it to test for existence.
TEST(SupportFiles, SizeIsZeroForAnythingButAReadableFile) {
    fixtures::TScratchFolder dir;
    WriteFile(dir / "five.bin", "12345");
    WriteFile(dir / "empty.bin", "");
    platform::CreateDirectory(dir / "sub");
    EXPECT_EQ(GetFileSizeByName(dir / "five.bin"), 5);
    EXPECT_EQ(GetFileSizeByName(dir / "empty.bin"), 0);
    EXPECT_EQ(GetFileSizeByName(dir / "missing.bin"), 0);
    EXPECT_EQ(GetFileSizeByName(dir / "sub"), 0);
    // Another reader that denies nothing does not stand in the way.
    TFileStream open(dir / "five.bin", fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(GetFileSizeByName(dir / "five.bin"), 5);
}

TEST(SupportFiles, FileDateIsTheLocalLastWriteTimeAtTwoSeconds) {
    fixtures::TScratchFolder dir;
    WriteFile(dir / "dated.txt", "x");
    {
        // The inner block ends the stream's life before the date is read back by name.
        TFileStream f(dir / "dated.txt", fmOpenReadWrite | fmShareDenyNone);
        ASSERT_TRUE(f.SetLastWriteDos(Dos(2021, 6, 7, 8, 9, 10)));
    }
    const TDateTime expected = ComposeDateTime(EncodeDate(2021, 6, 7), EncodeTime(8, 9, 10, 0));
    EXPECT_DOUBLE_EQ(GetFileDateTime(dir / "dated.txt"), expected);
    // Stamped from a time with odd seconds, the file reads back earlier than that time.
    const TDateTime odd = ComposeDateTime(EncodeDate(2021, 6, 7), EncodeTime(8, 9, 11, 0));
    {
        TFileStream f(dir / "dated.txt", fmOpenReadWrite | fmShareDenyNone);
        ASSERT_TRUE(f.SetLastWriteDos(DateTimeToDosDateTime(odd)));
    }
    // 8:09:11 is stored as 8:09:10, so the comparison is strict. Code that compares a file's date
    // with the time it was stamped from must allow for this gap.
    EXPECT_LT(GetFileDateTime(dir / "dated.txt"), odd);
    // The value 0.0 is also the date 1899-12-30, so it serves as the mark for no date.
    EXPECT_EQ(GetFileDateTime(dir / "missing.txt"), 0.0);
}

TEST(SupportFiles, TempDirectoryEndsInBackslash) {
    const std::string system = platform::GetTempPath();
    std::string dir = "stale";
    GetTempDirectory(dir);
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    // The expected text depends on the machine: the system's own answer with one backslash
    // ensured, or the fixed fallback when the system gives none.
    if (system.empty())
        EXPECT_EQ(dir, "c:\\");
    else
        EXPECT_EQ(dir, system.back() == '\\' ? system : system + "\\");
    EXPECT_EQ(GetTempDirectory(), dir);
}

TEST(SupportFiles, CheckDriveReadyTakesLettersOnly) {
    // These sit just outside the letter ranges: '@' and '[' around A to Z, '`' and '{' around a to
    // z. The byte 0xC1 is 'A' with the top bit set, which would pass if that bit were dropped.
    for (const char bad : {'1', '@', '[', '`', '{', '\0', '\xC1'}) {
        try {
            CheckDriveReady(bad);
            // Reached only when no exception came; the cast prints the character as a number,
            // since some of them are not printable.
            ADD_FAILURE() << static_cast<int>(bad);
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Not a valid drive ID");
        }
    }
    EXPECT_EQ(CheckDriveReady('c'), CheckDriveReady('C'));
    // Whether drive Z is ready depends on the machine, so only the agreement of both cases is
    // checked.
    EXPECT_EQ(CheckDriveReady('z'), CheckDriveReady('Z'));
#ifdef _WIN32
    EXPECT_TRUE(CheckDriveReady('c'));
#else
    fixtures::TScratchFolder dir;
    platform::MapDrive('Q', dir.NativePath(), true, true);
    // EXPECT and not ASSERT is used here, so a failed check still goes on to UnmapDrive and the
    // letter does not stay mapped.
    EXPECT_TRUE(CheckDriveReady('q'));
    platform::SetDriveReady('Q', false);
    EXPECT_FALSE(CheckDriveReady('q'));
    platform::UnmapDrive('Q');
    EXPECT_FALSE(CheckDriveReady('Q'));
#endif
}

// Neither a file without a resource nor a missing file raises an error; both just leave the list
// empty.
TEST(SupportFiles, VersionInfoOfFilesWithoutAResourceIsEmpty) {
    fixtures::TScratchFolder dir;
    WriteFile(dir / "plain.txt", "no resource here");
    TStringList list;
    list.Add("stale=line");
    ReadVersionInfo(dir / "plain.txt", list);
    EXPECT_EQ(list.Count(), 0);
    list.Add("stale=line");
    ReadVersionInfo(dir / "missing.exe", list);
    EXPECT_EQ(list.Count(), 0);
}

#ifdef VARNEL_PE_FIXTURES
TEST(SupportFiles, VersionInfoListsTheKnownNamesInOrder) {
    TStringList list;
    list.Add("stale=line");
    ReadVersionInfo(PeFixture("versioned.exe"), list);
    // The whole list is compared, so the order of the names matters as well as their values.
    // Numbers such as SFXCodeSize are kept as text.
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{
                                "CompanyName=Varnel Software", "FileDescription=Version fixture",
                                "FileVersion=1.2.3.4", "InternalName=versioned", "LegalCopyright=(c) Varnel",
                                "OriginalFileName=versioned.exe", "ProductName=Varnel HTML Editor",
                                "ProductVersion=1.2", "Comment=odd length", "SFXCodeSize=48640", "TagInfoSize=512"}));
    EXPECT_EQ(list.Values("SFXCodeSize"), "48640");
    EXPECT_EQ(list.Values("Author"), "");
    ReadVersionInfo(PeFixture("unversioned.exe"), list);
    // The list still held the entries of the first file, so an empty result shows that it was
    // cleared.
    EXPECT_EQ(list.Count(), 0);
}
#endif

TEST(SupportFiles, LineListThroughAFile) {
    fixtures::TScratchFolder dir;
    WriteFile(dir / "uninstal.log", "C:\\Old\\\nfile1\r\nfile2");
    TStringList lines;
    lines.LoadFromFile(dir / "uninstal.log");
    ASSERT_EQ(lines.Count(), 3);
    lines[0] = "D:\\New\\";
    lines.SaveToFile(dir / "uninstal.log");
    TStringList back;
    back.LoadFromFile(dir / "uninstal.log");
    // Loading accepts a bare line feed, a CR LF pair and a last line without an ending. Saving
    // writes CR LF after every line, the last one included, so an edited file changes its line
    // endings throughout.
    EXPECT_EQ(back.Text(), "D:\\New\\\r\nfile1\r\nfile2\r\n");
    EXPECT_THROW(back.LoadFromFile(dir / "missing.log"), EFOpenError);
}
