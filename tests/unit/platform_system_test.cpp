/*
 * Tests the services that the platform layer takes from the operating system: the temporary
 * folder, the tick counter, the user's language, the local time zone and the version strings of
 * executables. Outside Windows, several of these depend on environment variables, so those tests
 * change them through a scope object that restores the old values when it is destroyed. The
 * version tests share one list of names and check both successful reads and the emptying of the
 * list on failure. Those that need real executables are built only when the fixtures are
 * available.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/drive_map.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform_test_folder.h"
#include "support/pe_fixture.h"

#ifndef _WIN32
#include <cstdlib>
#include <ctime>
#include <optional>
#endif

using Values = std::vector<std::pair<std::string, std::string>>;

TEST(System, TemporaryFolderExistsAndEndsWithABackslash) {
    const std::string temp = platform::GetTempPath();
    // Stops here on an empty path, for which back() and substr(1, 2) would be invalid.
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '\\');
    EXPECT_EQ(temp.substr(1, 2), ":\\");
    const uint32_t attr = platform::GetFileAttributes(temp);
    ASSERT_NE(attr, kInvalidFileAttributes);
    EXPECT_TRUE(attr & faDirectory);
}

TEST(System, TickCounterAdvancesInMilliseconds) {
    const uint32_t start = platform::GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Unsigned subtraction gives the right span across a wrap: from 0xFFFFFFF0 to 0x00000022 is
    // 0x32, or 50.
    const uint32_t elapsed = platform::GetTickCount() - start;  // wraps like the system's counter
    // The lower bound is below the 50 ms slept to allow for a coarse counter. The upper one leaves
    // room for a busy machine and still rejects microseconds, which would give about 50000.
    EXPECT_GE(elapsed, 40u);
    EXPECT_LT(elapsed, 10000u);
}

#ifndef _WIN32
namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentScope {
public:
    // Copies the old value before changing anything, because the pointer from getenv need not
    // survive the change. A null value removes the variable.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentScope() {
        // Goes backwards because a variable may have been set more than once. Its first entry
        // holds the value from before the test and so has to be restored last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(System, UserLanguageFollowsTheLocale) {
    // "en_GB" gives the same id as US English, and "C", "POSIX" and "ja_JP" also end at 0x0409.
    // The encoding after the dot does not change the result.
    const std::pair<const char*, uint16_t> cases[] = {
        {"cs_CZ.UTF-8", 0x0405}, {"de_DE.UTF-8", 0x0407}, {"fr_FR", 0x040C}, {"it_IT.UTF-8", 0x0410},
        {"es_ES.UTF-8", 0x0C0A}, {"pt_BR.UTF-8", 0x0416}, {"ru_RU.KOI8-R", 0x0419}, {"zh_TW.Big5", 0x0404},
        {"en_GB.UTF-8", 0x0409}, {"C", 0x0409},           {"POSIX", 0x0409},      {"sk_SK", 0x041B},
        {"pl_PL", 0x0415},       {"ja_JP.UTF-8", 0x0409},
    };
    for (const auto& [locale, id] : cases) {
        EnvironmentScope env;
        // The variables that rank above LANG have to be absent, or the value from the machine
        // running the test would decide.
        env.Set("VARNEL_LANGID", nullptr);
        env.Set("LC_ALL", nullptr);
        env.Set("LC_MESSAGES", nullptr);
        env.Set("LANG", locale);
        EXPECT_EQ(platform::GetUserDefaultLangID(), id) << locale;
    }
    EnvironmentScope env;
    env.Set("VARNEL_LANGID", nullptr);
    env.Set("LANG", "de_DE.UTF-8");
    env.Set("LC_MESSAGES", "fr_FR.UTF-8");
    env.Set("LC_ALL", "cs_CZ.UTF-8");
    EXPECT_EQ(platform::GetUserDefaultLangID(), 0x0405);  // LC_ALL comes first
    // An empty LC_ALL counts as not set.
    env.Set("LC_ALL", "");
    EXPECT_EQ(platform::GetUserDefaultLangID(), 0x040C);  // then LC_MESSAGES
    env.Set("VARNEL_LANGID", "0x0407");
    EXPECT_EQ(platform::GetUserDefaultLangID(), 0x0407);  // the test override beats them all
    // A value that is not a hexadecimal number is ignored. LC_ALL is still empty, so LC_MESSAGES
    // decides again.
    env.Set("VARNEL_LANGID", "not-hex");
    EXPECT_EQ(platform::GetUserDefaultLangID(), 0x040C);
}

TEST(System, TemporaryFolderFollowsTmpdir) {
    platform_test::TempFolder dir;
    // Declared after the folder and therefore destroyed first, so TMPDIR has its old value again
    // before the folder is removed.
    EnvironmentScope env;
    env.Set("TMPDIR", platform::ToNativePath(dir.Path()).c_str());
    EXPECT_EQ(platform::GetTempPath(), dir.Path() + "\\");
}

// Local times before and after settling the zone, summer and winter, and a TZ given
// by the user is kept.
TEST(System, SettlingTheTimeZoneKeepsLocalTimes) {
    EnvironmentScope env;
    env.Set("TZ", nullptr);
    // Builds a time on the 14th of a month in 2021, with months counted from zero. The -1 lets
    // mktime decide whether summer time applies, so the result depends on the zone in force.
    const auto calendar = [](int month, int hour) {
        std::tm t{};
        t.tm_year = 121;
        t.tm_mon = month;
        t.tm_mday = 14;
        t.tm_hour = hour;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    // Taken while TZ is unset, as the reference for the same times after the zone is settled.
    const std::time_t winter = calendar(0, 10), summer = calendar(6, 2);
    platform::SettleLocalTimeZone();
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(calendar(0, 10), winter);
    EXPECT_EQ(calendar(6, 2), summer);

    env.Set("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    platform::SettleLocalTimeZone();
    EXPECT_STREQ(std::getenv("TZ"), "CET-1CEST,M3.5.0,M10.5.0/3");
    // From 14 January to 14 July is 181 days. The clock goes from 10:00 back to 02:00, which takes
    // off eight hours, and summer time takes off one more.
    EXPECT_EQ(calendar(6, 2) - calendar(0, 10), 181 * 86400 - 8 * 3600 - 3600);
}
#endif

// The names that the engine asks for, in its order.
const std::vector<std::string> kVersionNames = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "OriginalFileName",
    "ProductName", "ProductVersion",  "Author",      "Comment",      "SFXCodeSize",    "TagInfoSize"};

TEST(System, VersionStringsOfAMissingOrForeignFileAreEmpty) {
    platform_test::TempFolder dir;
    Values values{{"stale", "entry"}};
    EXPECT_FALSE(platform::ReadVersionStrings(dir / "missing.exe", kVersionNames, values));
    EXPECT_TRUE(values.empty());
    // The file begins with the right two letters, so the refusal has to come from a later check.
    platform_test::WriteFile(dir / "text.exe", "MZ but nothing else of an executable");
    EXPECT_FALSE(platform::ReadVersionStrings(dir / "text.exe", kVersionNames, values));
    EXPECT_TRUE(values.empty());
}

#ifdef VARNEL_PE_FIXTURES
// The same file gives the same list natively (our own PE reader) and under Wine
// (the system's version functions).
TEST(System, VersionStringsComeFromTheFirstTranslation) {
    Values values;
    ASSERT_TRUE(platform::ReadVersionStrings(PeFixture("versioned.exe"), kVersionNames, values));
    // Eleven entries for twelve names: "Author" is not in the fixture and is left out. The order
    // is that of kVersionNames.
    const Values expected = {
        {"CompanyName", "Varnel Software"},
        {"FileDescription", "Version fixture"},
        {"FileVersion", "1.2.3.4"},
        {"InternalName", "versioned"},
        {"LegalCopyright", "(c) Varnel"},
        {"OriginalFileName", "versioned.exe"},
        {"ProductName", "Varnel HTML Editor"},
        {"ProductVersion", "1.2"},
        {"Comment", "odd length"},
        {"SFXCodeSize", "48640"},
        {"TagInfoSize", "512"},
    };
    EXPECT_EQ(values, expected);
}

TEST(System, AnExecutableWithoutVersionResourceGivesNoStrings) {
    Values values{{"stale", "entry"}};
    EXPECT_FALSE(platform::ReadVersionStrings(PeFixture("unversioned.exe"), kVersionNames, values));
    EXPECT_TRUE(values.empty());
}
#endif
