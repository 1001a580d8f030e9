// Where the extractor's refusals stand among the rest of an entry: the restore action
// decides first, and only a write is refused; a folder entry whose folder cannot be
// made ends without an event while a file that needs it fails; the progress of a run
// that follows one ended inside a spread file; the Windows decision of what is a link;
// and on Windows the folders below the target held while they are in use, whatever
// the spelling of the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/support/files.h"
#include "platform/files.h"
#include "platform/windows_node_kind.h"
#include "support/archive_bytes.h"
#include "support/archive_walk.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "platform/drive_map.h"
#endif

using namespace fixtures;

namespace {

struct TEvents {
    std::vector<std::string> Errors;
    std::vector<std::string> Extracted;
    void Attach(TExtractor& ex) {
        ex.OnError = [this](TComponent*, const std::exception& e, const TFileEntry&, TErrorAction&) {
            Errors.push_back(e.what());
        };
        ex.OnFileExtracted = [this](TComponent*, const TFileEntry& entry, const std::string&) {
            Extracted.push_back(entry.Name);
        };
    }
};

std::unique_ptr<TExtractorProbe> ExtractorFor(const std::string& archive, const std::string& target,
                                              TRestoreAction restore, TErrorAction error = eaContinue) {
    auto ex = TExtractorProbe::Make();
    ex->SetFileName(archive);
    ex->SetExtractPath(target);
    ex->SetRestoreAction(restore);
    ex->SetErrorAction(error);
    return ex;
}

// 2010-06-01 and 2030-06-01 12:00, older and newer than the entries' 2020-01-02.
constexpr uint32_t kOlder = (30u << 25) | (6u << 21) | (1u << 16) | (12u << 11);
constexpr uint32_t kNewer = (50u << 25) | (6u << 21) | (1u << 16) | (12u << 11);

}  // namespace

// Windows puts reparse points on cloud placeholders, deduplicated, tiered and
// compressed files too: only a tag that stands for another name makes a link.
TEST(ExtractorRefusals, OnlyReparseTagsThatStandForAnotherNameAreLinks) {
    using platform::TNodeKind;
    constexpr uint32_t kDir = 0x10, kReparse = 0x400, kArchive = 0x20;
    const struct {
        const char* what;
        uint32_t attributes;
        uint32_t tag;
        TNodeKind kind;
    } cases[] = {
        {"plain file", kArchive, 0, TNodeKind::File},
        {"plain folder", kDir, 0, TNodeKind::Folder},
        {"tag ignored without the attribute", kDir, 0xA000000C, TNodeKind::Folder},
        {"symbolic link to a folder", kDir | kReparse, 0xA000000C, TNodeKind::Link},
        {"symbolic link to a file", kArchive | kReparse, 0xA000000C, TNodeKind::Link},
        {"junction", kDir | kReparse, 0xA0000003, TNodeKind::Link},
        {"WSL symbolic link", kArchive | kReparse, 0xA000001D, TNodeKind::Link},
        {"container link", kArchive | kReparse, 0xA0000027, TNodeKind::Link},
        {"cloud placeholder folder (OneDrive Documents)", kDir | kReparse, 0x9000001A, TNodeKind::Folder},
        {"cloud placeholder folder, sub-tag", kDir | kReparse, 0x9000701A, TNodeKind::Folder},
        {"cloud placeholder file", kArchive | kReparse, 0x9000001A, TNodeKind::File},
        {"OneDrive folder", kDir | kReparse, 0x80000021, TNodeKind::Folder},
        {"deduplicated file", kArchive | kReparse, 0x80000013, TNodeKind::File},
        {"tiered (HSM) file", kArchive | kReparse, 0xC0000004, TNodeKind::File},
        {"compressed (WOF) file", kArchive | kReparse, 0x80000017, TNodeKind::File},
        {"app execution alias", kArchive | kReparse, 0x8000001B, TNodeKind::File},
        {"projected folder", kDir | kReparse, 0x9000001C, TNodeKind::Folder},
        {"WSL FIFO", kArchive | kReparse, 0x80000024, TNodeKind::Special},
        {"WSL socket", kArchive | kReparse, 0x80000023, TNodeKind::Special},
        {"device", 0x40, 0, TNodeKind::Special},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::WindowsNodeKind(c.attributes, c.tag), c.kind) << c.what;
}

// A folder entry that cannot be made ends with no event and is not counted; a file
// that needs the folder fails, naming it.
TEST(ExtractorRefusals, AFolderEntryThatCannotBeMadeEndsWithoutAnEventAndItsFilesFail) {
    TScratchFolder dir;
    const std::string target = dir / "t\\";
    MakeFolder(target);
    MakeFile(target + "blocked", "a file where a folder should be");
    const std::string tooLong(300, 'n');
    const struct {
        std::string name;
        bool folder;
        std::string error;  // the start of the failure's text; empty for no event
    } cases[] = {
        {"blocked\\sub\\", true, ""},
        {"blocked\\sub\\f.txt", false, "Refused entry \"blocked\\sub\\f.txt\": " + target + "blocked is not a folder"},
        {tooLong + "\\", true, ""},
        {tooLong + "\\f.txt", false, "Cannot create folder " + target + tooLong + ": "},
        {"made\\", true, ""},
    };
    for (const auto& c : cases) {
        WriteFileBytes(dir / "a.arc", BuildArchive({{c.name, c.folder ? std::vector<uint8_t>{} : Bytes("x"), c.folder},
                                                    {"z.txt", Bytes("z")}})
                                          .Bytes);
        auto ex = ExtractorFor(dir / "a.arc", target, raOverwrite);
        TEvents events;
        events.Attach(*ex);
        ex->ExtractAll();
        if (c.error.empty()) {
            EXPECT_TRUE(events.Errors.empty()) << c.name << ": " << events.Errors.front();
            EXPECT_EQ(ex->FilesDone(), 1) << "a folder entry does not count";
        } else {
            ASSERT_EQ(events.Errors.size(), 1u) << c.name;
            EXPECT_EQ(events.Errors[0].substr(0, c.error.size()), c.error);
            if (c.error.back() == ' ') {
                EXPECT_GT(events.Errors[0].size(), c.error.size()) << "with the system's reason";
            }
            EXPECT_EQ(ex->FilesDone(), 2) << "passed over, then z.txt";
        }
        EXPECT_EQ(events.Extracted, std::vector<std::string>{"z.txt"}) << c.name;
    }
    EXPECT_TRUE(DirectoryExists(target + "made"));
    EXPECT_EQ(ReadText(target + "blocked"), "a file where a folder should be");
}

// An operation that ended inside a file spread over segments (its third part damaged
// under eaAbort, or the segment question cancelled) leaves nothing counted for the
// next operation: the refused entry that comes first there puts the bytes back to
// where they stood before it, and the run goes from 0 to 100.
TEST(ExtractorRefusals, ProgressAfterAnOperationThatEndedInsideASpreadFile) {
    for (const bool cancelQuestion : {false, true}) {
        TScratchFolder dir;
        MakeFolder(dir / "src");
        MakeFile(dir / "src\\big.bin", NoiseBytes(20000, 5));
        TWriterOptions options;
        options.BlockSize = 1024;
        options.SegmentSize = 6000;
        const auto result = WriteArchive(dir / "setup.arc", {dir / "src"}, options);
        ASSERT_GE(result.SegmentFiles.size(), 3u);
        if (cancelQuestion) {
            platform::DeleteFile(result.SegmentFiles[2]);
        } else {
            const auto walked = WalkArchive(result.SegmentFiles);
            const TWalkedPart& third = walked.Find("big.bin")->Parts[2];
            const auto& segment = result.SegmentFiles[static_cast<size_t>(third.Segment - 1)];
            auto bytes = ReadFileBytes(segment);
            bytes[static_cast<size_t>(HeaderSize(walked.Headers[static_cast<size_t>(third.Segment - 1)]) +
                                      EntryRecordSize(third.Entry) + 8 + 10)] ^= 0x55;
            WriteFileBytes(segment, bytes);
        }
        // A small archive whose first entry is refused.
        WriteFileBytes(dir / "small.arc",
                       BuildArchive({{"..\\evil.txt", Bytes("no")}, {"ok.txt", NoiseBytes(300, 2)}}).Bytes);

        auto ex = ExtractorFor(dir / "setup.arc", dir / "t\\", raOverwrite, eaAbort);
        TDialogRecorder dialogs;  // the segment question is closed: the silent abort
        EXPECT_ANY_THROW(ex->ExtractAll());

        ex->SetFileName(dir / "small.arc");
        ex->SetErrorAction(eaContinue);
        std::vector<int32_t> percents;
        ex->OnFileProgress = [&](TComponent*, int32_t p) { percents.push_back(p); };
        TEvents events;
        events.Attach(*ex);
        ex->ExtractAll();
        ASSERT_EQ(events.Errors.size(), 1u) << cancelQuestion;
        EXPECT_EQ(percents.front(), 0) << cancelQuestion;
        EXPECT_EQ(percents.back(), 100) << cancelQuestion;
        EXPECT_EQ(*std::max_element(percents.begin(), percents.end()), 100) << cancelQuestion;
        EXPECT_EQ(ReadFileBytes(dir / "t\\ok.txt"), NoiseBytes(300, 2));
    }
}

// Refusals speak the catalogue's language.
TEST(ExtractorRefusals, RefusalsComeFromTheCatalogue) {
    TScratchFolder dir;
    WriteFileBytes(dir / "a.arc", BuildArchive({{"..\\evil.txt", Bytes("no")}}).Bytes);
    auto ex = ExtractorFor(dir / "a.arc", dir / "t\\", raOverwrite);
    ex->SetLanguage(lgGerman);
    TEvents events;
    events.Attach(*ex);
    ex->ExtractAll();
    ASSERT_EQ(events.Errors.size(), 1u);
    EXPECT_EQ(events.Errors[0],
              "Eintrag \"..\\evil.txt\" abgelehnt: sein Ordner \"..\" w\xFCrde ihn au\xDF" "erhalb des Zielordners ablegen");
}

#ifndef _WIN32

// An entry whose folder is a link: the restore action decides first, and an entry it
// passes over is passed over without an event; only an entry that would be written
// is refused, and the question of raAsk is not asked about a write that would be
// refused. Nothing is ever written through the link.
TEST(ExtractorRefusals, AnEntryBehindALinkIsRefusedOnlyWhenItWouldBeWritten) {
    enum TThere { Missing, Older, Newer };
    const struct {
        TRestoreAction action;
        TThere there;
        bool refused;
    } cases[] = {
        {raOverwrite, Older, true},     {raOverwrite, Missing, true},   {raSkip, Newer, false},
        {raSkip, Missing, true},        {raUpdate, Newer, false},       {raUpdate, Older, true},
        {raUpdate, Missing, true},      {raExistingOnly, Missing, false}, {raExistingOnly, Newer, true},
        {raUpdateExisting, Missing, false}, {raUpdateExisting, Newer, false}, {raUpdateExisting, Older, true},
        {raAsk, Newer, true},           {raAsk, Missing, true},
    };
    for (const auto& c : cases) {
        TScratchFolder dir;
        const std::string target = dir / "t\\";
        MakeFolder(target);
        MakeFolder(dir / "outside");
        if (c.there != Missing) MakeFile(dir / "outside\\a.txt", "kept", c.there == Older ? kOlder : kNewer);
        ASSERT_EQ(::symlink(platform::ToNativePath(dir / "outside").c_str(),
                            platform::ToNativePath(target + "docs").c_str()),
                  0);
        WriteFileBytes(dir / "a.arc", BuildArchive({{"docs\\a.txt", Bytes("new")}, {"z.txt", Bytes("z")}}).Bytes);
        auto ex = ExtractorFor(dir / "a.arc", target, c.action);
        TEvents events;
        events.Attach(*ex);
        TDialogRecorder dialogs;
        dialogs.Fallback = {platform::idYes, ""};
        ex->ExtractAll();
        const std::string row = std::to_string(c.action) + "/" + std::to_string(c.there);
        if (c.refused) {
            ASSERT_EQ(events.Errors.size(), 1u) << row;
            EXPECT_EQ(events.Errors[0],
                      "Refused entry \"docs\\a.txt\": " + target + "docs is a link; nothing is written through it");
        } else {
            EXPECT_TRUE(events.Errors.empty()) << row << ": " << events.Errors.front();
        }
        EXPECT_EQ(dialogs.Seen().size(), 0u) << row << ": nobody is asked about a write that would be refused";
        EXPECT_EQ(ex->FilesDone(), 2) << row << ": refused or passed over, and z.txt";
        if (c.there == Missing) {
            EXPECT_FALSE(platform::FileExists(dir / "outside\\a.txt")) << row;
        } else {
            EXPECT_EQ(ReadText(dir / "outside\\a.txt"), "kept") << row;
        }
    }
}

// Folder entries behind a link: one whose folder is there through the link asks for
// no write and ends without an event; one that would make a folder through it is refused.
TEST(ExtractorRefusals, AFolderEntryBehindALinkIsRefusedOnlyWhenItWouldMakeAFolder) {
    TScratchFolder dir;
    const std::string target = dir / "t\\";
    MakeFolder(target);
    MakeFolder(dir / "outside");
    ASSERT_EQ(::symlink(platform::ToNativePath(dir / "outside").c_str(), platform::ToNativePath(target + "docs").c_str()),
              0);
    WriteFileBytes(dir / "a.arc", BuildArchive({{"docs\\", {}, true}, {"docs\\sub\\", {}, true}}).Bytes);
    auto ex = ExtractorFor(dir / "a.arc", target, raSkip);
    TEvents events;
    events.Attach(*ex);
    ex->ExtractAll();
    ASSERT_EQ(events.Errors.size(), 1u);
    EXPECT_EQ(events.Errors[0], "Refused entry \"docs\\sub\\\": " + target + "docs is a link; nothing is written through it");
    EXPECT_FALSE(DirectoryExists(dir / "outside\\sub"));
}

#endif

#ifdef _WIN32

// Every folder below the target is held while its files are written: it cannot be
// renamed away (and replaced by a junction). The target is read as the system reads
// it: typed with a trailing dot, forward slashes or a ".", while the destination comes
// back from OnExtractFile as the system spells it (as the wizard's does), its folders
// are still walked and held.
TEST(ExtractorRefusals, FoldersBelowTheTargetAreHeldHoweverTheTargetIsSpelt) {
    TScratchFolder dir;
    WriteFileBytes(dir / "a.arc", BuildArchive({{"docs\\a.txt", Bytes("a")}, {"docs\\b.txt", Bytes("b")}}).Bytes);
    std::string slashes = dir / "t3";
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    const struct {
        std::string extractPath;
        std::string folder;  // the target as the system spells it, where the files land
    } cases[] = {
        {dir / "t1\\", dir / "t1\\"},
        {dir / "t2.", dir / "t2\\"},
        {slashes + "/", dir / "t3\\"},
        {dir / "t4\\.\\", dir / "t4\\"},
    };
    const auto rename = [](const std::string& from, const std::string& to) {
        return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
    };
    for (const auto& c : cases) {
        auto ex = ExtractorFor(dir / "a.arc", c.extractPath, raOverwrite, eaAbort);
        bool tried = false;
        bool renamed = false;
        ex->OnExtractFile = [&](TComponent*, const TFileEntry&, std::string& dest, bool&) { dest = c.folder + "docs\\"; };
        ex->OnFileExtracted = [&](TComponent*, const TFileEntry& entry, const std::string&) {
            if (entry.Name != "docs\\a.txt") return;
            tried = true;
            renamed = rename(c.folder + "docs", c.folder + "moved");
        };
        ex->ExtractAll();
        ASSERT_TRUE(tried) << c.extractPath;
        EXPECT_FALSE(renamed) << c.extractPath << ": the folder was renamed while it was held";
        EXPECT_EQ(ReadText(c.folder + "docs\\b.txt"), "b") << c.extractPath;
        // Let go once the run is over.
        EXPECT_TRUE(rename(c.folder + "docs", c.folder + "moved")) << c.extractPath;
    }
}

#endif
