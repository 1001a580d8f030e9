/*
 * Checks attributes, making and removing files and folders, wildcard search, the current folder
 * and the program's own name, through the Windows-style calls and on real entries in temporary
 * folders. Search collects what a pattern and an attribute mask report into a map by name, and
 * Names reduces that map to a list, so the expected lists are written in sorted order. The current
 * folder is shared by the whole process, and the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/stream.h"
#include "platform_test_folder.h"

using platform_test::TempFolder;
using platform_test::WriteFile;

namespace {

// Name -> attributes of what a search reports, "." and ".." included.
std::map<std::string, platform::TSearchRec> Search(const std::string& pattern, uint32_t mask) {
    // Keyed by name, so the order in which the folder lists its entries does not matter, and a
    // test can look up the record of a single file.
    std::map<std::string, platform::TSearchRec> found;
    platform::FileSearch search(pattern, mask);
    platform::TSearchRec rec;
    while (search.Next(rec)) found[rec.Name] = rec;
    return found;
}

std::vector<std::string> Names(const std::map<std::string, platform::TSearchRec>& found) {
    std::vector<std::string> names;
    for (const auto& [name, rec] : found) names.push_back(name);
    return names;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(Files, AttributesOfFilesAndFolders) {
    TempFolder dir;
    const std::string file = dir / "a.txt";
    WriteFile(file, "abc");
    const uint32_t fileAttr = platform::GetFileAttributes(file);
    // The value for a missing file is no set of flags, so it is ruled out before single bits are
    // tested.
    EXPECT_NE(fileAttr, kInvalidFileAttributes);
    EXPECT_FALSE(fileAttr & faDirectory);
    EXPECT_FALSE(fileAttr & faReadOnly);
    EXPECT_TRUE(platform::GetFileAttributes(dir.Path()) & faDirectory);
    EXPECT_EQ(platform::GetFileAttributes(dir / "missing"), kInvalidFileAttributes);
    EXPECT_FALSE(platform::SetFileAttributes(dir / "missing", 0));

    ASSERT_TRUE(platform::SetFileAttributes(file, faReadOnly | faArchive));
    EXPECT_TRUE(platform::GetFileAttributes(file) & faReadOnly);
    // The call replaces the whole set: the read-only mark goes because it is not named here.
    ASSERT_TRUE(platform::SetFileAttributes(file, faArchive));
    EXPECT_FALSE(platform::GetFileAttributes(file) & faReadOnly);
}

// Hidden and system survive only where the file system has room for them.
TEST(Files, HiddenAndSystemMarksDependOnTheFileSystem) {
    TempFolder dir;
    const std::string file = dir / "marked.txt";
    WriteFile(file, "x");
    // The call succeeds even where the marks cannot be kept; only reading the attributes back
    // tells the difference.
    ASSERT_TRUE(platform::SetFileAttributes(file, faHidden | faSysFile));
    const uint32_t attr = platform::GetFileAttributes(file);
#ifdef _WIN32
    EXPECT_EQ(attr & (faHidden | faSysFile), uint32_t(faHidden | faSysFile));
#else
    EXPECT_EQ(attr & (faHidden | faSysFile), 0u);
    EXPECT_TRUE(attr & faArchive);  // every file reads as archived
#endif
}

TEST(Files, ExistsOnlyForFiles) {
    TempFolder dir;
    // An empty file still counts as existing.
    WriteFile(dir / "f", "");
    EXPECT_TRUE(platform::FileExists(dir / "f"));
    EXPECT_FALSE(platform::FileExists(dir.Path()));
    EXPECT_FALSE(platform::FileExists(dir / "g"));
}

// The order matters: outer must exist before inner can be made, and inner must be gone before
// outer can be removed. Failures come back as false, without an exception.
TEST(Files, FoldersAreMadeAndRemovedOneLevelAtATime) {
    TempFolder dir;
    const std::string outer = dir / "outer";
    const std::string inner = outer + "\\inner";
    EXPECT_FALSE(platform::CreateDirectory(inner));  // its parent is missing
    EXPECT_TRUE(platform::CreateDirectory(outer));
    EXPECT_FALSE(platform::CreateDirectory(outer));  // already there
    EXPECT_TRUE(platform::CreateDirectory(inner));
    EXPECT_FALSE(platform::RemoveDirectory(outer));  // not empty
    EXPECT_FALSE(platform::DeleteFile(inner));       // a folder is not deleted as a file
    EXPECT_TRUE(platform::RemoveDirectory(inner));
    EXPECT_TRUE(platform::RemoveDirectory(outer));
    EXPECT_EQ(platform::GetFileAttributes(outer), kInvalidFileAttributes);
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(platform::RemoveDirectory(outer));
    EXPECT_FALSE(platform::DeleteFile(dir / "never-there"));
}

TEST(Files, SearchMatchesWildcardsAndPassesOverFolders) {
    TempFolder dir;
    WriteFile(dir / "a.txt", "12345");
    WriteFile(dir / "b.mmm", "");
    WriteFile(dir / "noext", "");
    WriteFile(dir / "arc-002.mmm", "");
    ASSERT_TRUE(platform::CreateDirectory(dir / "sub"));

    // Without faDirectory in the mask, "sub", "." and ".." are left out. "*.*" follows the Windows
    // rule and also matches "noext", which has no dot.
    const auto files = Search(dir / "*.*", faArchive | faReadOnly);
    EXPECT_EQ(Names(files), (Strings{"a.txt", "arc-002.mmm", "b.mmm", "noext"}));
    EXPECT_EQ(files.at("a.txt").Size, 5);
    EXPECT_FALSE(files.at("a.txt").Attr & faDirectory);

    const auto all = Search(dir / "*.*", faAnyFile);
    EXPECT_EQ(Names(all), (Strings{".", "..", "a.txt", "arc-002.mmm", "b.mmm", "noext", "sub"}));
    EXPECT_TRUE(all.at("sub").Attr & faDirectory);

    EXPECT_EQ(Names(Search(dir / "*.mmm", faAnyFile)), (Strings{"arc-002.mmm", "b.mmm"}));
    EXPECT_EQ(Names(Search(dir / "arc-???.mmm", faAnyFile)), (Strings{"arc-002.mmm"}));
    EXPECT_EQ(Names(Search(dir / "?.txt", faAnyFile)), (Strings{"a.txt"}));
    // A pattern without wildcards looks up a single name and reports the folder itself, not what
    // is in it.
    EXPECT_EQ(Names(Search(dir / "sub", faAnyFile)), (Strings{"sub"}));
    EXPECT_TRUE(Search(dir / "sub", 0).empty());
    EXPECT_TRUE(Search(dir / "*.zip", faAnyFile).empty());
    // A missing folder gives an empty result, just like a pattern that matches nothing.
    EXPECT_TRUE(Search(dir / "missing\\*.*", faAnyFile).empty());
}

TEST(Files, SearchReportsReadOnlyFiles) {
    TempFolder dir;
    WriteFile(dir / "ro.txt", "x");
    ASSERT_TRUE(platform::SetFileAttributes(dir / "ro.txt", faReadOnly));
    // Read-only files are reported with their mark, so a caller can tell from the record alone.
    const auto found = Search(dir / "ro.txt", faAnyFile);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found.at("ro.txt").Attr & faReadOnly);
}

TEST(Files, CurrentDirectoryInWindowsForm) {
    TempFolder dir;
    const std::string before = platform::GetCurrentDirectory();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(platform::SetCurrentDirectory(dir.Path()));
    EXPECT_EQ(platform::GetCurrentDirectory(), dir.Path());
    // A relative name is taken from the current folder, so the file must turn up under the full
    // path.
    WriteFile("relative.txt", "r");
    EXPECT_TRUE(platform::FileExists(dir / "relative.txt"));

    const std::string root = dir.Path().substr(0, 3);  // "X:\"
    ASSERT_TRUE(platform::SetCurrentDirectory(root));
    // Other folders come back without a backslash at the end, but "X:" alone would not name the
    // root.
    EXPECT_EQ(platform::GetCurrentDirectory(), root);  // a root keeps its backslash
    EXPECT_FALSE(platform::SetCurrentDirectory(dir / "missing"));
    // Put back for the tests that follow, which share the process.
    ASSERT_TRUE(platform::SetCurrentDirectory(before));
    EXPECT_EQ(platform::GetCurrentDirectory(), before);
}

TEST(Files, ModuleFileNameIsThisExecutable) {
    const std::string self = platform::GetModuleFileName();
    // Guards the cut below, which needs a letter, a colon and a backslash.
    ASSERT_GE(self.size(), 3u);
    EXPECT_EQ(self.substr(1, 2), ":\\");
    EXPECT_TRUE(platform::FileExists(self));
    // Ties the test to the name of the test program: renaming that program means changing this
    // text.
    EXPECT_NE(self.find("unit_tests"), std::string::npos);
}
