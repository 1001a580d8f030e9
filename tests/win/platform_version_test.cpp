// The version strings as the system's version functions give them, held against the
// project's own PE reader on the same files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/pe_version.h"
#include "platform/stream.h"
#include "platform/system.h"

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

const std::vector<std::string> kVersionNames = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "OriginalFileName",
    "ProductName", "ProductVersion",  "Author",      "Comment",      "SFXCodeSize",    "TagInfoSize"};

// Both readers on one file: whether each found a version resource, and what it read.
void ExpectSameAnswer(const std::string& file) {
    SCOPED_TRACE(file);
    Values system;
    const bool systemRead = platform::ReadVersionStrings(file, kVersionNames, system);
    Values own;
    bool ownRead = false;
    {
        TFileStream stream(file, fmOpenRead | fmShareDenyNone);
        ownRead = platform::ReadPeVersionStrings(stream, kVersionNames, own);
    }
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
