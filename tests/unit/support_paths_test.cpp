/*
 * Checks the path helpers, which work on the text of a name, along with two small integer helpers.
 * The path functions split names at backslashes, colons and dots for drive-letter and server names
 * alike. ShortenPath builds on the same parts to fit a name into a limited width, replacing
 * folders by "..." before it cuts the file name itself. The expected values sit in tables, so a
 * new case is usually one more row.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "archiver/support/paths.h"

TEST(SupportPaths, TrailingBackslash) {
    // An empty path stays empty; a lone backslash would turn the current folder into the root.
    EXPECT_EQ(AppendTrailingBackslash(""), "");
    EXPECT_EQ(AppendTrailingBackslash("C:\\Dir"), "C:\\Dir\\");
    EXPECT_EQ(AppendTrailingBackslash("C:\\Dir\\"), "C:\\Dir\\");
    // The root loses its backslash too, and on Windows "C:" alone means the current folder of that
    // drive, not its root.
    EXPECT_EQ(RemoveTrailingBackslash("C:\\"), "C:");
    EXPECT_EQ(RemoveTrailingBackslash("C:\\Dir"), "C:\\Dir");
    EXPECT_EQ(RemoveTrailingBackslash("\\"), "");
    EXPECT_EQ(RemoveTrailingBackslash(""), "");
}

TEST(SupportPaths, NameParts) {
    const struct {
        const char* name;
        const char* drive;
        const char* path;
        const char* file;
        const char* ext;
    } rows[] = {
        {"C:\\Dir\\file.txt", "C:", "C:\\Dir\\", "file.txt", ".txt"},
        {"C:file.txt", "C:", "C:", "file.txt", ".txt"},
        {"\\\\server\\share\\dir\\a.b.c", "\\\\server\\share", "\\\\server\\share\\dir\\", "a.b.c", ".c"},
        {"\\\\server\\share", "\\\\server\\share", "\\\\server\\", "share", ""},
        {"\\\\server", "\\\\server", "\\\\", "server", ""},
        {"dir.d\\name", "", "dir.d\\", "name", ""},
        {"name.", "", "", "name.", "."},
        {".profile", "", "", ".profile", ".profile"},
        {"plain", "", "", "plain", ""},
        {"x:.txt", "x:", "x:", ".txt", ".txt"},
        {"", "", "", "", ""},
    };
    // The path ends after the last backslash or colon and the file name is the rest, so the two
    // joined give back the whole name. That holds even for "\\server\share", where "share" counts
    // as the file although the drive is the entire text. The extension starts at the last dot of
    // the file name, so the dot in "dir.d\name" does not count, while all of ".profile" does.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExtractFileDrive(row.name), row.drive);
        EXPECT_EQ(ExtractFilePath(row.name), row.path);
        EXPECT_EQ(ExtractFileName(row.name), row.file);
        EXPECT_EQ(ExtractFileExt(row.name), row.ext);
    }
}

TEST(SupportPaths, StoredFoldersWithoutDrive) {
    const std::pair<const char*, const char*> rows[] = {
        {"C:\\Data\\x\\a.txt", "Data\\x\\"}, {"C:\\\\Data\\a.txt", "Data\\"}, {"C:\\a.txt", ""},
        {"C:a.txt", ""},                     {"C:sub\\a.txt", "sub\\"},           {"docs\\img\\a.png", "docs\\img\\"},
        {"a.txt", ""},                       {"\\a.txt", "\\"},
    };
    // Both backslashes after "C:" are dropped, as an archive entry holds relative folders. Without
    // a drive nothing is removed, so "\a.txt" keeps its leading backslash.
    for (const auto& [name, folders] : rows) EXPECT_EQ(StoredFoldersWithoutDrive(name), folders) << name;
}

// The extension is matched in any letter case, and only the last one counts, so "file.exe.bak" and
// a folder named "dir.exe" do not qualify.
TEST(SupportPaths, IsExecutableFile) {
    EXPECT_TRUE(IsExecutableFile("SETUP.exe"));
    EXPECT_TRUE(IsExecutableFile("C:\\Dir\\a.ExE"));
    EXPECT_FALSE(IsExecutableFile("file.exe.bak"));
    EXPECT_FALSE(IsExecutableFile("exe"));
    EXPECT_FALSE(IsExecutableFile("C:\\dir.exe\\readme"));
    // Only a..z are upper-cased: a code-page letter does not turn into 'E'.
    EXPECT_FALSE(IsExecutableFile("a.\xE9xe"));
    EXPECT_EQ(UpperCaseAscii("a\xE8z"), "A\xE8Z");
}

TEST(SupportPaths, ShortenPath) {
    const std::string name44(44, 'n');
    const std::string exactly50 = "C:\\Dir1\\Dir2\\" + std::string(37, 'f');
    ASSERT_EQ(exactly50.size(), 50u);
    // A name stays whole only when it is shorter than the limit, which is why the one of exactly
    // 50 characters is shortened. The same holds for a shortened form:
    // "\\server\share\...\reports\summary-of-the-year.doc" has 15 + 4 + 8 + 23 = 50 characters, so
    // "reports" is dropped as well. When both outer folders do not fit, the last is preferred to
    // the first: "...\Delta\name.txt" wins over "Alpha\...\name.txt", though both have 18.
    const struct {
        std::string name;
        int32_t limit;
        std::string expected;
    } rows[] = {
        {"C:\\Data\\file.txt", 50, "C:\\Data\\file.txt"},
        {exactly50, 50, "C:\\...\\Dir2\\" + std::string(37, 'f')},
        {"C:\\Program Files\\Common\\Shared\\Templates\\Letters\\report.html", 50,
         "C:\\Program Files\\...\\Letters\\report.html"},
        {"C:\\Program Files\\Common\\Shared\\Templates\\Letters\\Archive\\an-extremely-long-report-name.html", 50,
         "C:\\...\\Archive\\an-extremely-long-report-name.html"},
        {"C:\\OnlyOneFolderHere\\some-name-of-medium-length-here.dat", 50,
         "C:\\...\\some-name-of-medium-length-here.dat"},
        {"\\\\server\\share\\projects\\2024\\reports\\summary-of-the-year.doc", 50,
         "\\\\server\\share\\...\\summary-of-the-year.doc"},
        {"C:\\Dir\\a-file-name-that-is-far-too-long-to-fit-into-the-box-at-all.txt", 50,
         "a-file-name-that-is-far-too-long-to-fit-into-th..."},
        {"C:\\A\\B\\" + name44, 50, "C:\\...\\" + name44},
        // Step three of the choice: first folder kept, last one dropped.
        {"C:\\F\\Middle\\LastFolderNameIsLong\\" + std::string(20, 'x'), 30, "C:\\F\\...\\" + std::string(20, 'x')},
        // No drive: the folders are shortened all the same.
        {"Alpha\\Beta\\Gamma\\Delta\\name.txt", 20, "...\\Delta\\name.txt"},
        {"abc", 2, "..."},
        {"abcdef", 0, "..."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShortenPath(row.name, row.limit), row.expected);
    }
    // The name is cut to 47 characters and "..." brings it to the limit. The drive is given up
    // here.
    EXPECT_EQ(ShortenPath("C:\\Dir\\a-file-name-that-is-far-too-long-to-fit-into-the-box-at-all.txt", 50).size(),
              50u);
    // The limit is not a hard bound: "C:\...\" takes 7 characters and the name 44, which makes 51.
    // A limit below 3 is exceeded too, by "..." itself.
    EXPECT_EQ(ShortenPath("C:\\A\\B\\" + name44, 50).size(), 51u);
}

TEST(SupportPaths, NumericHelpers) {
    EXPECT_EQ(MinInt(8, 3), 3);
    EXPECT_EQ(MinInt(-1, 0), -1);
    const struct {
        int32_t value;
        bool nonNegative;
        int32_t magnitude;
    } rows[] = {
        {0, true, 0},
        {1234, true, 1234},
        {-1234, false, 1234},
        {std::numeric_limits<int32_t>::max(), true, std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<int32_t>::min(), false, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& row : rows) {
        // Both outputs start with values that the row does not expect, so an output left unwritten
        // fails the check.
        bool nonNegative = !row.nonNegative;
        int32_t magnitude = -7;
        // The magnitude of the smallest int32_t is 2^31, which does not fit, so it is held at 2^31
        // - 1.
        SplitSignedLength(row.value, nonNegative, magnitude);
        EXPECT_EQ(nonNegative, row.nonNegative) << row.value;
        EXPECT_EQ(magnitude, row.magnitude) << row.value;
    }
}
