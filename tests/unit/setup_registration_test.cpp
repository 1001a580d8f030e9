// The values of the product's entry in the list of installed programs, and the name
// of an unattended run's log.
#include <gtest/gtest.h>

#include <string>

#include "app/install/run_log.h"
#include "app/install/registration.h"

namespace {

// The # marks a number, so that a value of the wrong type fails: the number 1 gives "NoModify=#1",
// the string "1" would give "NoModify=1".
std::string Text(const TRegistrationValue& value) {
    if (const auto* text = std::get_if<std::string>(&value.Data)) return value.Name + "=" + *text;
    return value.Name + "=#" + std::to_string(std::get<uint32_t>(value.Data));
}

// Keeps the order of the values, on which the comparison of whole lists and the index 4 below
// rely.
std::vector<std::string> Texts(const TInstalledProduct& product) {
    std::vector<std::string> texts;
    for (const TRegistrationValue& value : RegistrationValues(product)) texts.push_back(Text(value));
    return texts;
}

TEST(SetupRegistration, NamesTheProductInItsFolder) {
    TInstalledProduct product;
    product.Title = "Varnel HTML Editor 2.0";
    // The literal is split after \xC8 because the e that follows is a hexadecimal digit and would
    // be read into the escape. After \x9A comes a t, which ends it by itself.
    product.TargetFolder = "C:\\Program Files\\Varnel \xC8" "e\x9Atina\\";
    product.Version = "1.2";
    product.Publisher = "Varnel Software";
    product.Size = 1025;
    product.Year = 2026;
    product.Month = 3;
    product.Day = 7;
    // Only the uninstall string is quoted: it is a command line, and the folder's spaces would
    // otherwise split it. The 1025 bytes come out as 2 KiB, and month and day are padded to two
    // digits.
    const std::vector<std::string> expected = {
        "DisplayName=Varnel HTML Editor 2.0",
        "DisplayIcon=C:\\Program Files\\Varnel \xC8" "e\x9Atina\\varnel.exe",
        "InstallLocation=C:\\Program Files\\Varnel \xC8" "e\x9Atina\\",
        "UninstallString=\"C:\\Program Files\\Varnel \xC8" "e\x9Atina\\uninstall.exe\"",
        "DisplayVersion=1.2",
        "Publisher=Varnel Software",
        "EstimatedSize=#2",
        "InstallDate=20260307",
        "NoModify=#1",
        "NoRepair=#1",
    };
    EXPECT_EQ(Texts(product), expected);
}

TEST(SetupRegistration, LeavesOutWhatTheProgramDoesNotTell) {
    TInstalledProduct product;
    product.TargetFolder = "D:\\V\\";
    product.Size = 0;
    product.Year = 2026;
    product.Month = 12;
    product.Day = 31;
    for (const std::string& text : Texts(product)) {
        EXPECT_EQ(text.find("DisplayVersion"), std::string::npos);
        EXPECT_EQ(text.find("Publisher"), std::string::npos);
    }
    // With version and publisher left out, the size moves up from index 6 to 4.
    EXPECT_EQ(Texts(product)[4], "EstimatedSize=#0");
    // Sizes round up to whole KiB, and a size beyond 32 bits stays at the largest.
    product.Size = 1;
    EXPECT_EQ(Texts(product)[4], "EstimatedSize=#1");
    product.Size = 1e13;
    // 1e13 bytes are 9765625000 KiB, more than 32 bits hold; cut to 32 bits, the number would be a
    // wrong, smaller size.
    EXPECT_EQ(Texts(product)[4], "EstimatedSize=#4294967295");
}

TEST(SetupRunLog, NamesTheLogByItsStart) {
    // The time is written with dashes because Windows allows no colon in a file name, and the
    // padding makes names sort by time.
    EXPECT_EQ(DefaultLogFileName(2026, 1, 2, 3, 4, 5), "Varnel HTML Editor Setup 2026-01-02 03-04-05.log");
}

}  // namespace
