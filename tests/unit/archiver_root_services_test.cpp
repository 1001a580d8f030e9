// Services of the container: temporary names, folder creation, drive type, the
// formatting of catalogue texts and the SFX generator base.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "archiver/archiver_exceptions.h"
#include "archiver/sfx_generator.h"
#include "archiver/support/files.h"
#include "archiver/text_format.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "support/archive_bytes.h"
#include "support/extractor_fixture.h"
#include "support/root_probe.h"
#include "support/scratch_folder.h"

using fixtures::TRootProbe;

// The counter moves on before it is used: a Tick of 0x1A2B gives the name ending in 1A2C, and the
// next call gives 1A2D. The hex digits are upper case and carry no leading zeros.
TEST(ArchiverRootServices, TempNameFollowsTheCounterInUpperCaseHex) {
    // The names are counted in a temporary folder of its own, where nobody else makes one.
    const fixtures::TScratchFolder dir;
    // The scope has to stand before GetTempDirectory is read, since the expected names are built
    // from that folder.
    const fixtures::TTempFolderScope scope(dir / "");
    auto c = TRootProbe::Make();
    const std::string temp = GetTempDirectory();
    c->Tick = 0x1A2B;
    const std::string first = c->MakeTempFileName();
    EXPECT_EQ(first, temp + "~Archiv-1A2C.tmp");
    EXPECT_FALSE(platform::FileExists(first));  // only chosen, not created

    fixtures::WriteFileBytes(first, {});
    EXPECT_EQ(c->MakeTempFileName(), temp + "~Archiv-1A2D.tmp");
    platform::DeleteFile(first);

    // 0xFFFFFFFF plus one is 0 in 32 bits, and without leading zeros that leaves a single digit in
    // the name.
    c->Tick = 0xFFFFFFFFu;  // the counter wraps, and so do the names
    EXPECT_EQ(c->MakeTempFileName(), temp + "~Archiv-0.tmp");
}

// One call tries a limited run of numbers. With Tick + 1 to Tick + 1001 all present on disk it
// throws instead of searching on.
TEST(ArchiverRootServices, TempNameGivesUpAfter1001TakenNames) {
    const fixtures::TScratchFolder dir;
    const fixtures::TTempFolderScope scope(dir / "");
    auto c = TRootProbe::Make();
    const std::string temp = GetTempDirectory();
    // A base of our own so that nothing else in the folder is in the way.
    c->Tick = 0x70000000u + std::random_device{}() % 0x0FFFFFFFu;
    // The base is at most 0x7FFFFFFE, so adding 1001 cannot wrap and the names stay distinct. Tick
    // itself is not changed by the loop.
    std::vector<std::string> taken;
    for (uint32_t i = 1; i <= 1001; ++i) {
        taken.push_back(FormatText("%s~Archiv-%x.tmp", {temp, c->Tick + i}));
        fixtures::WriteFileBytes(taken.back(), {});
    }
    try {
        c->MakeTempFileName();
        ADD_FAILURE() << "found a name";
    } catch (const Exception& e) {
        // The catch clause would also accept derived classes; comparing the type ids asks for
        // Exception itself.
        EXPECT_EQ(typeid(e), typeid(Exception));
        EXPECT_EQ(e.Message(), "Can not build a temporary FileName");
    }
    // The failed call must not use up the counter. Had it stayed at base + 1001, the next try
    // would be base + 1002, which is free, and not the name released here.
    platform::DeleteFile(taken.back());
    EXPECT_EQ(c->MakeTempFileName(), taken.back());
    for (const std::string& name : taken) platform::DeleteFile(name);
}

TEST(ArchiverRootServices, CreateDirectoryPathMakesMissingParents) {
    fixtures::TScratchFolder scratch;
#ifdef _WIN32
    const std::string root = scratch.Path();
#else
    // A drive of its own, so that only its root exists.
    platform::MapDrive('Q', scratch.NativePath());
    const std::string root = "Q:\\";
#endif
    auto c = TRootProbe::Make();
    // The path ends in a backslash and lacks three levels, so one call has to create a, a\b and
    // a\b\c. The form without the final backslash follows below.
    c->CreateDirectoryPath(root + "a\\b\\c\\");
    EXPECT_TRUE(DirectoryExists(root + "a"));
    EXPECT_TRUE(DirectoryExists(root + "a\\b"));
    EXPECT_TRUE(DirectoryExists(root + "a\\b\\c"));
    c->CreateDirectoryPath(root + "a\\b\\c");  // existing: nothing to do
    c->CreateDirectoryPath(root + "a\\d");
    EXPECT_TRUE(DirectoryExists(root + "a\\d"));
    // This must hold under Windows too, where the test maps no drive Q.
    EXPECT_NO_THROW(c->CreateDirectoryPath("Q:"));  // a drive counts as existing
    try {
        // An empty path is refused with an exception, unlike the bare drive above, which passes
        // without one.
        c->CreateDirectoryPath("");
        ADD_FAILURE() << "created";
    } catch (const Exception& e) {
        EXPECT_EQ(typeid(e), typeid(Exception));
        EXPECT_EQ(e.Message(), "Can not create directory");
    }
#ifndef _WIN32
    platform::UnmapDrive('Q');
#endif
}

TEST(ArchiverRootServices, RemovableDriveComesFromTheDriveType) {
#ifdef _WIN32
    GTEST_SKIP() << "drive types are the machine's own under Windows";
#else
    fixtures::TScratchFolder scratch;
    // Both letters lead to the same folder, so only the flag given to MapDrive can make the two
    // answers differ.
    platform::MapDrive('R', scratch.NativePath(), true);
    platform::MapDrive('S', scratch.NativePath(), false);
    auto c = TRootProbe::Make();
    EXPECT_TRUE(c->IsRemovableDrive("R:\\"));
    EXPECT_FALSE(c->IsRemovableDrive("S:\\"));
    platform::UnmapDrive('R');
    platform::UnmapDrive('S');
#endif
}

TEST(TextFormat, FillsCataloguePatternsAndNeverReadsMissingArguments) {
    EXPECT_EQ(FormatText("Bad signature: file \"%s\" is not a valid archive", {"C:\\a.arc"}),
              "Bad signature: file \"C:\\a.arc\" is not a valid archive");
    EXPECT_EQ(FormatText("The key is too short. It must contain %d chars at least.", {10}),
              "The key is too short. It must contain 10 chars at least.");
    EXPECT_EQ(FormatText("Insert disk for segment #%d in drive %s", {3, "A:"}), "Insert disk for segment #3 in drive A:");
    EXPECT_EQ(FormatText("%s~Archiv-%x.tmp", {"C:\\T\\", 0x1A2Cu}), "C:\\T\\~Archiv-1A2C.tmp");
    // A negative number is shown as its 32-bit two's complement, so -1 becomes eight F digits.
    EXPECT_EQ(FormatText("%x", {-1}), "FFFFFFFF");
    // The number before the colon picks the argument, counted from zero: 1 is "a" and 0 is "b".
    EXPECT_EQ(FormatText("%1:s before %0:s", {"b", "a"}), "a before b");
    // A width pads on the left, a minus sign moves the padding to the right, and a precision fills
    // a number up with zeros.
    EXPECT_EQ(FormatText("[%5d|%-4s|%.3d]", {42, "ab", 7}), "[   42|ab  |007]");
    EXPECT_EQ(FormatText("100%% of %s", {"it"}), "100% of it");
    // A translation with more patterns than arguments, or unknown ones, stays readable.
    EXPECT_EQ(FormatText("Segment %d of %s (%s)", {2}), "Segment 2 of %s (%s)");
    // An index past the arguments, an unknown letter and a lone percent sign at the end are each
    // copied as they stand.
    EXPECT_EQ(FormatText("%9:s %n %", {"x"}), "%9:s %n %");
    // The argument's own type decides how it is written, so a text under %d and a number under %s
    // both come out whole.
    EXPECT_EQ(FormatText("%d for %s", {"text", 5}), "text for 5");
    // The width is cut to 1000, which keeps a wild number in a pattern from asking for a huge
    // string.
    EXPECT_EQ(FormatText("%999999999d", {1}).size(), 1000u);
}

namespace {

// Makes the protected language hook visible by counting its calls; the constructors are those of
// the base.
class TCountingGenerator : public TCustomSFXGenerator {
public:
    using TCustomSFXGenerator::TCustomSFXGenerator;
    int Changes = 0;

protected:
    void LanguageChanged() override { ++Changes; }
};

}  // namespace

TEST(SfxGenerator, SizesAreZeroWithoutVersionStrings) {
    fixtures::TScratchFolder dir;
    TCountingGenerator g(nullptr);
    EXPECT_EQ(g.Language(), lgAutomatic);
    g.SetLanguage(lgGerman);
    // Setting the same language again still calls the hook, hence two changes and not one.
    g.SetLanguage(lgGerman);
    EXPECT_EQ(g.Changes, 2);

    // Starting from -1 shows that the call itself writes the zeros, both for a file that does not
    // exist and for one that has no version strings.
    int32_t code = -1, tag = -1;
    g.GetSFXSizes(dir / "missing.exe", code, tag);  // the defaults
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tag, 0);
    fixtures::WriteFileBytes(dir / "plain.exe", std::vector<uint8_t>(64, 'M'));
    code = tag = -1;
    g.GetSFXSizes(dir / "plain.exe", code, tag);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tag, 0);
}
