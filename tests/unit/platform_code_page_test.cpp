// The ANSI code page of the port: which one a locale gives, names that go to the file
// system and come back in it (files, folders, the search, the current folder, a
// rename), names it cannot hold, and texts of other code pages shown on the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "platform/locale_text.h"
#include "platform/stream.h"
#include "platform/system.h"
#include "support/archive_walk.h"
#include "support/code_page_scope.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/code_page.h"
#endif

using namespace fixtures;

namespace {

// One file name in two encodings: Ansi holds the bytes a caller passes while CodePage is in force,
// Utf8 the bytes a POSIX file system must hold for the same characters. In 1250, for instance,
// "\xE9" pairs with "\xC3\xA9".
struct TNameRow {
    uint32_t CodePage;
    std::string Ansi;
    std::string Utf8;
};

// The test below builds a wildcard from "f*" and the last four bytes of Ansi, and expects it to
// find the folder alone, so no name here may begin with an f. It also expects 4 rows to have run;
// a new row changes that number.
const TNameRow kNames[] = {
    {1250, "Co je nov\xE9ho.html", "Co je nov\xC3\xA9ho.html"},
    {1250, "P\xF8\xE8ti si.txt", "P\xC5\x99\xC4\x8Dti si.txt"},
    {1251, "\xCF\xF0\xE8\xE2\xE5\xF2.txt", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt"},  // Привет
    {1252, "Caf\xE9 \x80.txt", "Caf\xC3\xA9 \xE2\x82\xAC.txt"},
};

// Sorted, because a folder lists its entries in no fixed order. The default mask lets folders in,
// "." and ".." among them, while a mask of 0 leaves them out. Whatever the search throws passes
// through to the caller, which the test of names the code page lacks relies on.
std::vector<std::string> Search(const std::string& pattern, uint32_t mask = faAnyFile) {
    platform::FileSearch search(pattern, mask);
    std::vector<std::string> names;
    platform::TSearchRec rec;
    while (search.Next(rec)) names.push_back(rec.Name);
    std::sort(names.begin(), names.end());
    return names;
}

// The stream closes on return, so later renames and searches meet no open handle. A name that
// cannot be created leaves here as EFCreateError.
void WriteText(const std::string& fileName, const std::string& text) {
    TFileStream out(fileName, fmCreate);
    out.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

// The conversions below are spelled in UTF-8, the encoding of nearly every locale.
bool LocaleIsUtf8() {
#ifdef _WIN32
    return true;
#else
    // The comparison is exact: any other encoding name makes the tests that ask skip themselves.
    return platform::posix::LocaleEncoding() == "UTF-8";
#endif
}

}  // namespace

#ifndef _WIN32
// The language decides first, then the territory or the modifier where one language has two
// scripts: zh_TW and zh_HK give 950 but zh_CN 936, and sr_RS gives 1251 but sr_RS@latin 1250. The
// encoding after the dot does not count, so zh_TW.Big5 and zh_HK.UTF-8 agree. "C", "POSIX" and the
// empty name end at 1252.
TEST(CodePage, LocalesChooseTheCodePageWineWould) {
    const struct {
        const char* Locale;
        uint32_t CodePage;
    } cases[] = {
        {"cs_CZ.UTF-8", 1250}, {"pl_PL", 1250},      {"hu_HU.utf8", 1250},   {"sk_SK", 1250},
        {"sl_SI", 1250},       {"hr_HR", 1250},      {"ro_RO.UTF-8", 1250},  {"sr_RS@latin", 1250},
        {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251},      {"bg_BG", 1251},        {"sr_RS", 1251},
        {"uz_UZ@cyrillic", 1251},
        {"zh_TW.Big5", 950},   {"zh_HK.UTF-8", 950}, {"zh_CN.UTF-8", 936},   {"ja_JP.UTF-8", 932},
        {"ko_KR", 949},        {"th_TH", 874},       {"el_GR", 1253},        {"tr_TR.UTF-8", 1254},
        {"he_IL", 1255},       {"ar_EG", 1256},      {"lt_LT", 1257},        {"lv_LV", 1257},
        {"et_EE", 1257},       {"vi_VN", 1258},      {"en_US.UTF-8", 1252},  {"de_DE@euro", 1252},
        {"C", 1252},           {"POSIX", 1252},      {"C.UTF-8", 1252},      {"", 1252},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::posix::CodePageOfLocale(c.Locale), c.CodePage) << c.Locale;
}
#endif

TEST(CodePage, NamesGoToTheFileSystemAndComeBackInTheCodePage) {
    if (!LocaleIsUtf8()) GTEST_SKIP() << "the names are spelled in UTF-8";
    TCodePageScope scope;
    int rows = 0;
    for (const TNameRow& row : kNames) {
        ASSERT_TRUE(scope.Use(row.CodePage)) << row.CodePage;
        ++rows;
        SCOPED_TRACE(row.Utf8);
        TScratchFolder dir;
        WriteText(dir / row.Ansi, "content");
        ASSERT_TRUE(platform::CreateDirectory(dir / ("folder " + row.Ansi)));
        // The file system holds the characters themselves.
        const std::filesystem::path native(dir.NativePath());
        EXPECT_TRUE(std::filesystem::is_regular_file(native / std::filesystem::path(platform::ToUtf16(row.Ansi))));
#ifndef _WIN32
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.NativePath() + "/" + row.Utf8));
        EXPECT_TRUE(std::filesystem::is_directory(dir.NativePath() + "/folder " + row.Utf8));
        EXPECT_EQ(platform::ToLocaleText(row.Ansi), row.Utf8);
#endif
        std::vector<std::string> both{".", "..", row.Ansi, "folder " + row.Ansi};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(Search(dir / "*"), both);
        EXPECT_EQ(Search(dir / ("f*" + row.Ansi.substr(row.Ansi.size() - 4))), (std::vector<std::string>{"folder " + row.Ansi}));

        const std::string before = platform::GetCurrentDirectory();
        ASSERT_TRUE(platform::SetCurrentDirectory(dir / ("folder " + row.Ansi)));
        EXPECT_EQ(platform::GetCurrentDirectory(), dir / ("folder " + row.Ansi));
        platform::SetCurrentDirectory(before);

        ASSERT_TRUE(platform::RenameFile(dir / row.Ansi, dir / ("folder " + row.Ansi + "\\" + row.Ansi)));
        EXPECT_TRUE(platform::FileExists(dir / ("folder " + row.Ansi + "\\" + row.Ansi)));
        EXPECT_FALSE(platform::FileExists(dir / row.Ansi));
    }
    EXPECT_EQ(rows, 4);
}

TEST(CodePage, RenameReplacesAFileButNoReadOnlyOneNorAFolder) {
    TScratchFolder dir;
    WriteText(dir / "new.arc", "new");
    WriteText(dir / "old.arc", "old");
    WriteText(dir / "kept.arc", "kept");
    ASSERT_TRUE(platform::SetFileAttributes(dir / "kept.arc", faReadOnly));
    ASSERT_TRUE(platform::CreateDirectory(dir / "folder"));

    EXPECT_FALSE(platform::RenameFile(dir / "new.arc", dir / "kept.arc"));
    EXPECT_FALSE(platform::RenameFile(dir / "new.arc", dir / "folder"));
    EXPECT_FALSE(platform::RenameFile(dir / "folder", dir / "other"));
    EXPECT_FALSE(platform::RenameFile(dir / "missing.arc", dir / "other"));
    ASSERT_TRUE(platform::RenameFile(dir / "new.arc", dir / "old.arc"));
    EXPECT_FALSE(platform::FileExists(dir / "new.arc"));
    TFileStream in(dir / "old.arc", fmOpenRead);
    EXPECT_EQ(in.Size(), 3);
}

TEST(CodePage, OnlyWindowsAnsiCodePagesThatConvertCanBeChosen) {
    const uint32_t system = platform::AnsiCodePage();
    TCodePageScope scope;
    ASSERT_TRUE(scope.Use(1251));
    for (uint32_t refused : {437u, 850u, 1200u, 1259u, 65000u}) {
        EXPECT_FALSE(platform::SetAnsiCodePage(refused)) << refused;
        EXPECT_EQ(platform::AnsiCodePage(), 1251u);
    }
    for (uint32_t chosen : {874u, 932u, 936u, 949u, 950u, 1250u, 1253u, 1258u, 65001u}) {
        EXPECT_TRUE(platform::SetAnsiCodePage(chosen)) << chosen;
        EXPECT_EQ(platform::AnsiCodePage(), chosen);
    }
    // 0 puts back the system's own.
    ASSERT_TRUE(platform::SetAnsiCodePage(0));
    EXPECT_EQ(platform::AnsiCodePage(), system);
}

#ifndef _WIN32
// Windows' ANSI functions would hand out '?' for a name the code page lacks and fail
// on it later, or pass over a folder's contents; here the name is an error at once.
TEST(CodePage, NamesTheCodePageLacksAreClearErrors) {
    if (!LocaleIsUtf8()) GTEST_SKIP() << "the names are spelled in UTF-8";
    TCodePageScope scope;
    ASSERT_TRUE(scope.Use(1250));
    TScratchFolder dir;
    const std::string russian = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";  // Привет.txt
    { std::ofstream(dir.NativePath() + "/" + russian) << "x"; }
    try {
        Search(dir / "*");
        ADD_FAILURE() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + dir / "??????.txt");
    }
    EXPECT_TRUE(Search(dir / "a*.txt").empty());  // a name that cannot match is no matter
    EXPECT_THROW(platform::FromNativePath(dir.NativePath() + "/" + russian), EFOpenError);

    std::filesystem::remove(dir.NativePath() + "/" + russian);
    std::filesystem::create_directory(dir.NativePath() + "/\xD0\x96");  // Ж
    EXPECT_THROW(Search(dir / "*"), EFOpenError);
    EXPECT_TRUE(Search(dir / "*", 0).empty());  // folders not asked for

    // Bytes that stand for no character of code page 1250 name no file.
    const std::string undefined = dir / "bad\x81.txt";
    try {
        WriteText(undefined, "x");
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + undefined);
    }
    EXPECT_THROW(TFileStream(undefined, fmOpenRead), EFOpenError);
    EXPECT_FALSE(platform::CreateDirectory(dir / "bad\x83"));
    EXPECT_FALSE(platform::FileExists(undefined));
    EXPECT_EQ(platform::GetFileAttributes(undefined), kInvalidFileAttributes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.NativePath()), {}), 1);
}

TEST(CodePage, TextsOfAnyCodePageShowOnTheTerminal) {
    if (!LocaleIsUtf8()) GTEST_SKIP() << "the texts are spelled in UTF-8";
    TCodePageScope scope;
    ASSERT_TRUE(scope.Use(1250));
    // A catalogue's texts in their own code page, whatever the ANSI one is.
    EXPECT_EQ(platform::ToLocaleText("&\xC4\xE0", 1251), "&\xD0\x94\xD0\xB0");  // &Да
    // Two bytes make one character here. The second byte of the first pair, 0x54, is also the
    // letter T, so converting byte by byte would go wrong.
    EXPECT_EQ(platform::ToLocaleText("\xBD\x54\xA9\x77", 950), "\xE7\xA2\xBA\xE5\xAE\x9A");  // 確定
    EXPECT_EQ(platform::ToLocaleText("\x9E" "lu\x9D" "ou\xE8k\xFD"), "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD");
    // The literal is split because b is a hex digit: "\x81b" would read as one escape.
    EXPECT_EQ(platform::ToLocaleText("a\x81" "b"), "a?b");  // no character: shown, never used
    // A byte without a character becomes U+FFFD in UTF-16, where the terminal text has '?'.
    EXPECT_EQ(platform::ToUtf16("\x9E\x81"), std::u16string(u"\u017E\uFFFD"));
    EXPECT_EQ(platform::ToUtf16("\xE9", 1252), std::u16string(u"\u00E9"));

    std::string ansi;
    EXPECT_TRUE(platform::LocaleTextToAnsi("\xC5\x99", ansi));  // ř
    EXPECT_EQ(ansi, "\xF8");
    // This direction is strict: a character the code page lacks, or a broken byte sequence, makes
    // the call return false.
    EXPECT_FALSE(platform::LocaleTextToAnsi("\xD0\x96", ansi));  // Ж
    EXPECT_FALSE(platform::LocaleTextToAnsi("\xFF", ansi));      // no UTF-8 at all
    // The lenient counterpart puts one '?' for the Cyrillic letter and one for the stray \xFF, and
    // converts the rest.
    EXPECT_EQ(platform::ToAnsiText("x\xD0\x96\xC5\x99\xFFy"), "x?\xF8?y");
    // Strict again, where ToLocaleText above gives '?' for the same byte.
    EXPECT_FALSE(platform::AnsiToLocaleText("\x81", ansi));
}
#endif

namespace {

struct TTreeRow {
    uint32_t CodePage;
    std::string Folder;
    std::string File;
};

const TTreeRow kTrees[] = {
    {1250, "Slo\x9Eka", "p\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD.txt"},  // Složka\příliš žluťoučký.txt
    {1251, "\xCF\xE0\xEF\xEA\xE0", "\xCF\xF0\xE8\xE2\xE5\xF2.txt"},        // Папка\Привет.txt
};

std::filesystem::path NativeName(const std::string& ansi) { return std::filesystem::path(platform::ToUtf16(ansi)); }

}  // namespace

// Names of a code page that is not the system's (Czech ones on an English Windows):
// walked, stored as that code page's bytes and extracted again under the same
// characters; a name the code page cannot spell stops the packing, named with '?'
// for what it lacks, and no archive is left.
TEST(CodePage, TreesOfAnotherCodePagePackAndExtractUnderTheirNames) {
    if (!LocaleIsUtf8()) GTEST_SKIP() << "the names are spelled in UTF-8";
    const uint32_t system = platform::AnsiCodePage();
    int rows = 0;
    for (const TTreeRow& row : kTrees) {
        if (row.CodePage == system) continue;
        ++rows;
        SCOPED_TRACE(row.CodePage);
        TCodePageScope scope;
        ASSERT_TRUE(scope.Use(row.CodePage));
        TScratchFolder dir;
        MakeFolder(dir / "payload");
        MakeFolder(dir / ("payload\\" + row.Folder));
        MakeFile(dir / ("payload\\" + row.Folder + "\\" + row.File), "obsah");
        const std::filesystem::path native(dir.NativePath());
        ASSERT_TRUE(std::filesystem::is_regular_file(native / "payload" / NativeName(row.Folder) / NativeName(row.File)));

        const TWriterResult result = WriteArchive(dir / "p.arc", {dir / "payload"}, TWriterOptions{});
        const auto walked = WalkArchive(result.SegmentFiles);
        ASSERT_EQ(walked.Entries.size(), 1u);
        EXPECT_EQ(walked.Entries[0].First().Name, row.Folder + "\\" + row.File);

        auto ex = TExtractorProbe::Make();
        ex->SetFileName(dir / "p.arc");
        ex->SetExtractPath(dir / "out\\");
        ex->ExtractAll();
        ex.reset();
        EXPECT_TRUE(std::filesystem::is_regular_file(native / "out" / NativeName(row.Folder) / NativeName(row.File)));

        // Japanese is in neither code page.
        std::filesystem::path japanese = native / "payload" / std::filesystem::path(u"\u65E5\u672C.txt");
        { std::ofstream(japanese) << "x"; }
        ASSERT_TRUE(std::filesystem::exists(japanese));
        try {
            WriteArchive(dir / "q.arc", {dir / "payload"}, TWriterOptions{});
            ADD_FAILURE() << "no exception";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + dir / "payload\\??.txt");
        }
        EXPECT_FALSE(platform::FileExists(dir / "q.arc"));
    }
    EXPECT_GE(rows, 1);
}

#ifdef _WIN32
// The console speaks the system's code page (Wine's Czech locale here, 1250); texts of
// a code page the tool chose are converted to it, and the command line, read in
// UTF-16, reaches the chosen code page without passing through the system's.
TEST(CodePage, TheChosenCodePageMeetsTheSystemsOnTheConsoleAndTheCommandLine) {
    if (GetACP() != 1250) GTEST_SKIP() << "the texts are spelled for code page 1250";
    TCodePageScope scope;
    ASSERT_TRUE(scope.Use(1252));
    EXPECT_EQ(platform::ToLocaleText("Caf\xE9 \x80"), "Caf\xE9 \x80");  // é and € stand at the same places
    EXPECT_EQ(platform::ToLocaleText("\xC6\xF1"), "??");                   // Æñ: 1250 lacks them
    std::string ansi;
    EXPECT_FALSE(platform::LocaleTextToAnsi("P\xF8", ansi));  // ř
    EXPECT_TRUE(platform::AnsiToLocaleText("\x9A", ansi));    // š
    EXPECT_EQ(ansi, "\x9A");
    EXPECT_FALSE(platform::ArgumentToAnsi("P\xC5\x99" "edstaven\xC3\xAD", ansi));  // Představení
    EXPECT_EQ(ansi, "P?edstaven\xED");

    ASSERT_TRUE(scope.Use(1251));
    EXPECT_TRUE(platform::ArgumentToAnsi("\xD0\x96", ansi));  // Ж
    EXPECT_EQ(ansi, "\xC6");
    EXPECT_EQ(platform::AnsiToArgument("\xC6"), "\xD0\x96");
    EXPECT_EQ(platform::ToLocaleText("\xC6"), "?");
}
#endif
