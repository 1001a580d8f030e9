// The version strings as the project's own PE reader gives them, held against the
// system's version functions on the same files. Only this test program imports the
// system's version library: the programs we ship must not.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/system.h"

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

const std::vector<std::string> kVersionNames = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "OriginalFileName",
    "ProductName", "ProductVersion",  "Author",      "Comment",      "SFXCodeSize",    "TagInfoSize"};

// The answer of GetFileVersionInfoA and VerQueryValueA for the same question.
bool SystemVersionStrings(const std::string& fileName, Values& values) {
    values.clear();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(fileName.c_str(), 0, size, block.data())) return false;
    void* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &length) || length < 4)
        return false;
    WORD pair[2];
    std::memcpy(pair, translation, sizeof pair);
    char table[9];
    std::snprintf(table, sizeof table, "%04X%04X", pair[0], pair[1]);
    for (const std::string& name : kVersionNames) {
        const std::string query = std::string("\\StringFileInfo\\") + table + "\\" + name;
        void* text = nullptr;
        UINT chars = 0;
        if (!VerQueryValueA(block.data(), query.c_str(), &text, &chars) || !text) continue;
        const char* p = static_cast<const char*>(text);
        values.emplace_back(name, std::string(p, strnlen(p, chars)));
    }
    return true;
}

// Both readers on one file: whether each found a version resource, and what it read.
void ExpectSameAnswer(const std::string& file) {
    SCOPED_TRACE(file);
    Values system;
    const bool systemRead = SystemVersionStrings(file, system);
    Values own;
    const bool ownRead = platform::ReadVersionStrings(file, kVersionNames, own);
    EXPECT_EQ(ownRead, systemRead);
    EXPECT_EQ(own, system);
}

}  // namespace

TEST(VersionInfo, TheRunningProgramCarriesTheArchiveStartStrings) {
    const std::string self = platform::GetModuleFileName();
    Values values;
    ASSERT_TRUE(platform::ReadVersionStrings(self, kVersionNames, values));
    const Values expected = {
        {"CompanyName", "Varnel Software"},
        {"FileDescription", "Varnel Windows tests"},
        {"FileVersion", "1.0.0.7"},
        {"InternalName", "win_tests"},
        {"OriginalFileName", "win_tests.exe"},
        {"ProductName", "Varnel HTML Editor"},
        // In the ANSI code page (1250), '?' for the letter that it lacks.
        {"Author", "Ji\xF8\xED ?"},
        {"SFXCodeSize", "123392"},
        {"TagInfoSize", "260"},
    };
    EXPECT_EQ(values, expected);
}

TEST(VersionInfo, OwnReaderAgreesWithTheSystem) {
    ExpectSameAnswer(platform::GetModuleFileName());
#ifdef VARNEL_PE_FIXTURES
    for (const char* name : {"versioned.exe", "unversioned.exe"}) {
        std::string path = std::string("Z:") + VARNEL_PE_FIXTURES + "/" + name;
        for (char& c : path)
            if (c == '/') c = '\\';
        ExpectSameAnswer(path);
    }
#endif
    // Programs and libraries of the system itself, where it has them.
    char systemFolder[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryA(systemFolder, MAX_PATH), 0u);
    for (const char* name : {"kernel32.dll", "user32.dll", "comctl32.dll", "notepad.exe", "version.dll"}) {
        const std::string path = std::string(systemFolder) + "\\" + name;
        if (platform::FileExists(path)) ExpectSameAnswer(path);
    }
}

TEST(SystemLanguage, TheProductsHomeSettingIsCzech) {
    // scripts/wine-run.sh starts every test program in the Czech locale.
    EXPECT_EQ(platform::GetUserDefaultLangID(), 0x0405);
    EXPECT_EQ(GetACP(), 1250u);
}
