/*
 * Asks the drive functions about the temporary folder and an unused letter and, outside Windows,
 * about letters the tests map to folders themselves. Mappings outlast the call that makes them, so
 * DriveMapping ties each to a scope; the one test that maps by hand unmaps as part of what it
 * checks. Paths are turned both ways, from drive letters to native names and back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/drive_map.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform_test_folder.h"

using platform_test::TempFolder;
using platform_test::WriteFile;

TEST(Drives, TheTemporaryFolderLiesOnAFixedDriveThatAnswers) {
    const std::string temp = platform::GetTempPath();
    // Room for a letter, a colon and a backslash; the lines below index and cut the string on that
    // ground.
    ASSERT_GE(temp.size(), 3u);
    EXPECT_EQ(platform::GetDriveType(temp), platform::DRIVE_TYPE_FIXED);
    EXPECT_EQ(platform::GetDriveType(temp.substr(0, 2)), platform::DRIVE_TYPE_FIXED);
    EXPECT_TRUE(platform::DiskAnswers(temp[0]));
}

TEST(Drives, AnUnusedLetterHasNoRootAndDoesNotAnswer) {
    EXPECT_EQ(platform::GetDriveType("Q:\\"), platform::DRIVE_TYPE_NO_ROOT_DIR);
    // The letter alone decides; the rest of the path need not exist.
    EXPECT_EQ(platform::GetDriveType("Q:\\some\\file.txt"), platform::DRIVE_TYPE_NO_ROOT_DIR);
    EXPECT_FALSE(platform::DiskAnswers('Q'));
}

#ifndef _WIN32
namespace {

// Maps letters for one test and gives them back afterwards.
class DriveMapping {
public:
    DriveMapping(char letter, const std::string& root, bool removable = false, bool ready = true) : letter_(letter) {
        platform::MapDrive(letter, root, removable, ready);
    }
    // Runs even when a failed ASSERT leaves the test early, so the letter does not leak into later
    // tests.
    ~DriveMapping() { platform::UnmapDrive(letter_); }

private:
    char letter_;
};

}  // namespace

TEST(DriveMap, ZIsTheWholeFileSystem) {
    EXPECT_EQ(platform::ToNativePath("Z:\\"), "/");
    EXPECT_EQ(platform::ToNativePath("Z:\\usr\\lib\\x.so"), "/usr/lib/x.so");
    EXPECT_EQ(platform::ToNativePath("z:/usr/lib/"), "/usr/lib/");
    EXPECT_EQ(platform::FromNativePath("/"), "Z:\\");
    EXPECT_EQ(platform::FromNativePath("/usr//lib/./x.so"), "Z:\\usr\\lib\\x.so");
    EXPECT_EQ(platform::ToNativePath("rel\\name.txt"), "rel/name.txt");
    // An empty result means that the name leads nowhere: an unmapped letter, a network share or no
    // name at all.
    EXPECT_EQ(platform::ToNativePath("Q:\\x"), "");
    EXPECT_EQ(platform::ToNativePath("\\\\server\\share\\x"), "");
    EXPECT_EQ(platform::ToNativePath(""), "");
    // The name ends at its first zero byte, whatever follows it.
    EXPECT_EQ(platform::ToNativePath(std::string("Z:\\tmp\\a\0\\..\\..\\etc", 19)), "/tmp/a");
}

TEST(DriveMap, MappedLettersLeadToTheirFolders) {
    TempFolder fixed;
    TempFolder floppy;
    const std::string fixedRoot = platform::ToNativePath(fixed.Path());
    const std::string floppyRoot = platform::ToNativePath(floppy.Path());
    // The slash at the end of the root must not show up doubled in the paths below.
    DriveMapping c('C', fixedRoot + "/");
    // Mapped in lower case and asked for as 'A' below: the case of a letter does not matter.
    DriveMapping a('a', floppyRoot, /*removable=*/true, /*ready=*/false);

    EXPECT_EQ(platform::ToNativePath("C:\\Program Files\\x.txt"), fixedRoot + "/Program Files/x.txt");
    EXPECT_EQ(platform::ToNativePath("C:"), fixedRoot);
    // ".." never leaves the drive.
    EXPECT_EQ(platform::ToNativePath("C:\\..\\..\\etc\\passwd"), fixedRoot + "/etc/passwd");
    // The longest root wins over Z:.
    EXPECT_EQ(platform::FromNativePath(fixedRoot), "C:\\");
    EXPECT_EQ(platform::FromNativePath(fixedRoot + "/dir/f.txt"), "C:\\dir\\f.txt");
    EXPECT_EQ(platform::FromNativePath(fixedRoot + "-other").substr(0, 3), "Z:\\");  // a prefix is no folder

    // Written through the letter and found under the folder's own name, so both lead to one file.
    WriteFile("C:\\through-c.txt", "c");
    EXPECT_TRUE(platform::FileExists(fixed / "through-c.txt"));

    EXPECT_EQ(platform::GetDriveType("C:\\"), platform::DRIVE_TYPE_FIXED);
    EXPECT_TRUE(platform::DiskAnswers('C'));
    EXPECT_EQ(platform::GetDriveType("A:"), platform::DRIVE_TYPE_REMOVABLE);
    EXPECT_FALSE(platform::DiskAnswers('A'));
    // Readiness can change while the drive stays mapped.
    platform::SetDriveReady('A', true);
    EXPECT_TRUE(platform::DiskAnswers('A'));
    platform::SetDriveReady('A', false);
    EXPECT_FALSE(platform::DiskAnswers('A'));
}

TEST(DriveMap, ADriveWhoseFolderIsGoneDoesNotAnswer) {
    // Declared outside the block because the path must outlive the folder, which ends with the
    // block before D is mapped.
    std::string root;
    {
        TempFolder gone;
        root = platform::ToNativePath(gone.Path());
    }
    DriveMapping d('D', root);
    EXPECT_FALSE(platform::DiskAnswers('D'));
}

TEST(DriveMap, UnmappingTakesTheLetterAway) {
    TempFolder dir;
    const std::string native = platform::ToNativePath(dir.Path());
    platform::MapDrive('E', native);
    EXPECT_EQ(platform::FromNativePath(native), "E:\\");
    platform::UnmapDrive('E');
    EXPECT_EQ(platform::FromNativePath(native), dir.Path());
    EXPECT_EQ(platform::GetDriveType("E:\\"), platform::DRIVE_TYPE_NO_ROOT_DIR);
    // With no mapping there is no native path, and creation fails with the usual exception.
    EXPECT_THROW(TFileStream("E:\\x.txt", fmCreate), EFCreateError);
}
#endif
