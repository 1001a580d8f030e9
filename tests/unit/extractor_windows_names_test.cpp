// Stored names that Windows turns into something else: a reserved device name opens
// the device, a trailing dot or space is dropped and the name reaches another file.
// Such archives come from other writers (ours refuses these names), so they are built
// here record by record. On Windows the extractor refuses each entry as it refuses
// "..": through the error action, naming the entry, writing nothing. POSIX keeps them
// as plain names; the test runs under Wine in the Windows build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archiver/support/windows_names.h"
#include "platform/files.h"
#include "support/archive_bytes.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"

using namespace fixtures;

namespace {

const std::vector<std::string> kAlteredNames = {
    "CON",          "con.txt",           "Nul",           "aux.tar.gz",         "PRN",
    "COM1",         "com9.log",          "LPT1",          "lPt5.txt",           "CONIN$",
    "nul .txt",     "sub\\NUL\\x.txt",   "docs/com3/x.txt", "notes.txt.",       "notes.txt ",
    "folder.\\x.txt", "folder \\x.txt",  "a\\b\\c.",
};

// Names close to those that Windows takes as they are.
const std::vector<std::string> kPlainNames = {"COM0.txt", "com10", "console.txt", "nul_x.txt", "LPT", "a.b",
                                              ".hidden",  "x\\CONFIG.SYS"};

}  // namespace

TEST(ExtractorWindowsNames, DeviceNamesAndTrailingDotsOrSpacesAreRefusedOnWindows) {
    if (!platform::kFileSystemAltersNames) GTEST_SKIP() << "POSIX file systems keep these names as they are";
    TScratchFolder dir;
    const std::string target = dir / "target\\";
    // Each name followed by a plain entry, which must still be extracted.
    std::vector<TBuildEntry> entries;
    std::vector<std::string> expectedTree;
    for (size_t i = 0; i < kAlteredNames.size(); ++i) {
        entries.push_back({kAlteredNames[i], Bytes("not here")});
        entries.push_back({"next" + std::to_string(i) + ".txt", Bytes("here")});
    }
    for (const auto& name : kPlainNames) entries.push_back({name, Bytes("plain")});
    WriteFileBytes(dir / "a.arc", BuildArchive(entries).Bytes);

    auto ex = TExtractorProbe::Make();
    ex->SetFileName(dir / "a.arc");
    ex->SetExtractPath(target);
    ex->SetErrorAction(eaContinue);
    std::vector<std::string> refused;
    ex->OnError = [&](TComponent*, const std::exception& e, const TFileEntry& entry, TErrorAction&) {
        refused.push_back(entry.Name);
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Refused entry \"" + entry.Name + "\": ", 0), 0u) << message;
        const TAlteredNamePart part = FindAlteredStoredName(entry.Name);
        const std::string reason = part.Kind == TAlteredName::ReservedDevice
                                       ? "\"" + part.Part + "\" is a reserved device name"
                                       : "a part of it ends in a dot or a space";
        EXPECT_EQ(message.substr(message.rfind(": ") + 2), reason) << message;
    };
    ex->ExtractAll();
    EXPECT_EQ(ex->FilesDone(), static_cast<int32_t>(entries.size()));

    EXPECT_EQ(refused, kAlteredNames);
    // Every entry after a refused one arrived; nothing of a refused entry was written,
    // not even its folders.
    std::vector<std::string> expected;
    for (size_t i = 0; i < kAlteredNames.size(); ++i) {
        expected.push_back("next" + std::to_string(i) + ".txt");
        EXPECT_EQ(ReadText(target + expected.back()), "here");
    }
    for (const auto& name : kPlainNames) {
        expected.push_back(name);
        EXPECT_EQ(ReadText(target + name), "plain") << name;
    }
    expected.push_back("x\\");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListTree(target), expected);
}
