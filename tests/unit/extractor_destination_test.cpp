// What the extractor finds at a destination: a file it replaces is written aside and
// renamed into place, so a failure leaves the old file; hard-linked names keep their
// content; FIFOs are never opened; the solid stream's temporary file is private; a
// full disk is named. Also the progress and read-only-archive paths around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/format.h"
#include "archiver/support/files.h"
#include "platform/files.h"
#include "support/archive_bytes.h"
#include "support/archive_walk.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/drive_map.h"
#include "platform/exit_cleanup.h"
#endif

using namespace fixtures;

namespace {

std::unique_ptr<TExtractorProbe> ExtractorFor(const std::string& archive, const std::string& target,
                                              TErrorAction action = eaContinue) {
    auto ex = TExtractorProbe::Make();
    ex->SetFileName(archive);
    ex->SetExtractPath(target);
    ex->SetErrorAction(action);
    ex->SetRestoreAction(raOverwrite);
    return ex;
}

// Collects the texts of the failures that the error action let pass.
struct TFailures {
    std::vector<std::string> Texts;
    void Attach(TExtractor& ex) {
        ex.OnError = [this](TComponent*, const std::exception& e, const TFileEntry&, TErrorAction&) {
            Texts.push_back(e.what());
        };
    }
};

// Four blocks of 1024 noise bytes in big.bin, then small.txt.
struct TDamagedMiddle {
    TScratchFolder Dir;
    std::string Archive = Dir / "a.arc";
    std::string Target = Dir / "t\\";
    std::vector<uint8_t> Big = NoiseBytes(4096, 7);

    explicit TDamagedMiddle(bool damage = true) {
        TBuildOptions options;
        options.Level = 0;
        const auto built = BuildArchive({{"big.bin", Big}, {"small.txt", Bytes("small")}}, options);
        auto bytes = built.Bytes;
        // A byte inside the third block: the first two blocks are written before it fails.
        if (damage) bytes[static_cast<size_t>(built.Entries[0].Blocks[2] + 8 + 100)] ^= 0x55;
        WriteFileBytes(Archive, bytes);
        MakeFolder(Target);
    }
};

}  // namespace

TEST(ExtractorDestination, AReplaceThatFailsPartWayLeavesTheOldFileAndNoTemporaryFile) {
    TDamagedMiddle c;
    const std::vector<uint8_t> old = NoiseBytes(6000, 99);
    WriteFileBytes(c.Target + "big.bin", old);
    auto ex = ExtractorFor(c.Archive, c.Target);
    TFailures failures;
    failures.Attach(*ex);
    ex->ExtractAll();

    ASSERT_EQ(failures.Texts.size(), 1u);
    EXPECT_EQ(ReadFileBytes(c.Target + "big.bin"), old) << "the old file is kept byte for byte";
    EXPECT_EQ(ListTree(c.Target), (std::vector<std::string>{"big.bin", "small.txt"})) << "no temporary file stays";
}

TEST(ExtractorDestination, ANewFileThatFailsPartWayDoesNotStayUnderItsName) {
    TDamagedMiddle c;
    auto ex = ExtractorFor(c.Archive, c.Target);
    TFailures failures;
    failures.Attach(*ex);
    std::vector<int32_t> percents;
    ex->OnFileProgress = [&](TComponent*, int32_t p) { percents.push_back(p); };
    ex->ExtractAll();

    ASSERT_EQ(failures.Texts.size(), 1u);
    EXPECT_EQ(ListTree(c.Target), std::vector<std::string>{"small.txt"});
    EXPECT_EQ(percents.back(), 100);
}

TEST(ExtractorDestination, AReplacedFileGetsItsDateAndAttributesAndTheOldOneIsGone) {
    TDamagedMiddle c(false);
    WriteFileBytes(c.Target + "big.bin", Bytes("old and read-only"));
    platform::SetFileAttributes(c.Target + "big.bin", faReadOnly);
    auto ex = ExtractorFor(c.Archive, c.Target, eaAbort);
    ex->ExtractAll();
    EXPECT_EQ(ReadFileBytes(c.Target + "big.bin"), c.Big);
    EXPECT_EQ(GetFileDateTime(c.Target + "big.bin"), 43832.5);
    EXPECT_EQ(platform::GetFileAttributes(c.Target + "big.bin") & faReadOnly, 0u);
    EXPECT_EQ(ListTree(c.Target), (std::vector<std::string>{"big.bin", "small.txt"}));
}

// A file spread over segments fails in its third part: it ends as if it had been passed
// over, and progress ends at 100.
TEST(ExtractorDestination, ProgressEndsAtTheTopWhenALaterPartOfAFileFails) {
    TScratchFolder dir;
    MakeFolder(dir / "src");
    MakeFile(dir / "src\\a.txt", Bytes("first"));
    MakeFile(dir / "src\\big.bin", NoiseBytes(5000, 11));
    MakeFile(dir / "src\\z.txt", Bytes("last"));
    TWriterOptions options;
    options.BlockSize = 1024;
    options.SegmentSize = 2600;
    const auto result = WriteArchive(dir / "setup.arc", {dir / "src"}, options);
    ASSERT_GE(result.SegmentFiles.size(), 3u);
    const auto walked = WalkArchive(result.SegmentFiles);
    const TWalkedEntry* big = walked.Find("big.bin");
    ASSERT_NE(big, nullptr);
    ASSERT_GE(big->Parts.size(), 3u);
    const TWalkedPart& third = big->Parts[2];
    const int64_t block = HeaderSize(walked.Headers[static_cast<size_t>(third.Segment - 1)]) +
                          EntryRecordSize(third.Entry) + 8 + 10;
    auto bytes = ReadFileBytes(result.SegmentFiles[static_cast<size_t>(third.Segment - 1)]);
    bytes[static_cast<size_t>(block)] ^= 0x55;
    WriteFileBytes(result.SegmentFiles[static_cast<size_t>(third.Segment - 1)], bytes);

    auto ex = ExtractorFor(dir / "setup.arc", dir / "t\\");
    TFailures failures;
    failures.Attach(*ex);
    std::vector<int32_t> percents;
    ex->OnFileProgress = [&](TComponent*, int32_t p) { percents.push_back(p); };
    ex->ExtractAll();

    ASSERT_EQ(failures.Texts.size(), 1u);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(*std::max_element(percents.begin(), percents.end()), 100);
    EXPECT_EQ(ReadFileBytes(dir / "t\\z.txt"), Bytes("last"));
    EXPECT_FALSE(platform::FileExists(dir / "t\\big.bin"));
}

TEST(ExtractorDestination, ProgressOfTheFirstExtractionAfterAListingOpeningRunsFromZeroToAHundred) {
    for (const TOption option : {oEnumerateAfterOpen, oMaintainFileDirectory}) {
        TDamagedMiddle c(false);
        auto ex = ExtractorFor(c.Archive, c.Target, eaAbort);
        ex->SetOptions(ex->Options() + TOptions{option});
        std::vector<int32_t> percents;
        bool listed = false;
        ex->OnStartOperation = [&](TComponent*) { percents.clear(); };
        ex->OnFileProgress = [&](TComponent*, int32_t p) { percents.push_back(p); };
        ex->OnEnumeration = [&](TComponent*, const TFileEntry&) { listed = true; };
        ex->ExtractAll();
        EXPECT_TRUE(listed);
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), 100) << option;
        // The listing runs in the upper half; the extraction then counts from 0 again.
        EXPECT_EQ(*std::max_element(percents.begin(), percents.end()), 100) << option;
    }
}

// The readers open their archives for reading only: with oCreateReadOnly nothing tries
// to write the header back, and the archive files stay as they were.
TEST(ExtractorDestination, CreateReadOnlyWithReadersThatOpenForReadingOnly) {
    TScratchFolder dir;
    MakeFolder(dir / "src");
    MakeFile(dir / "src\\a.txt", Bytes("first"));
    MakeFile(dir / "src\\big.bin", NoiseBytes(7000, 3));
    TWriterOptions options;
    options.BlockSize = 1024;
    const auto one = WriteArchive(dir / "one.arc", {dir / "src"}, options);
    options.SegmentSize = 2600;
    const auto four = WriteArchive(dir / "four.arc", {dir / "src"}, options);
    ASSERT_EQ(one.SegmentFiles.size(), 1u);
    ASSERT_EQ(four.SegmentFiles.size(), 4u);

    for (const auto* result : {&one, &four}) {
        std::vector<std::vector<uint8_t>> before;
        for (const auto& f : result->SegmentFiles) before.push_back(ReadFileBytes(f));
        const std::string target = dir / ("t" + std::to_string(result->SegmentFiles.size()) + "\\");
        auto ex = ExtractorFor(result->SegmentFiles[0], target, eaAbort);
        ex->SetOptions(ex->Options() + TOptions{oCreateReadOnly});
        ex->ExtractAll();
        ex->SetFileName(result->SegmentFiles[0]);  // the same name: stays open
        ex->Close();
        ex->Open();
        ex->Close();
        EXPECT_EQ(ReadFileBytes(target + "big.bin"), NoiseBytes(7000, 3));
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(ReadFileBytes(result->SegmentFiles[i]), before[i]) << i;
    }
}

#ifndef _WIN32

namespace {

std::string Native(const std::string& path) { return platform::ToNativePath(path); }

}  // namespace

TEST(ExtractorDestination, TheOtherNamesOfAHardLinkedFileKeepTheirContent) {
    TDamagedMiddle c(false);
    MakeFolder(c.Dir / "elsewhere");
    WriteFileBytes(c.Dir / "elsewhere\\keep.bin", Bytes("other name"));
    ASSERT_EQ(::link(Native(c.Dir / "elsewhere\\keep.bin").c_str(), Native(c.Target + "big.bin").c_str()), 0);
    auto ex = ExtractorFor(c.Archive, c.Target, eaAbort);
    ex->ExtractAll();
    EXPECT_EQ(ReadFileBytes(c.Target + "big.bin"), c.Big);
    EXPECT_EQ(ReadFileBytes(c.Dir / "elsewhere\\keep.bin"), Bytes("other name"));
}

// The folder of the files being written is held from one file to the next: swapped
// for a link to somewhere else between two of its files, the second file still goes
// into the folder that was walked to, never through the link.
TEST(ExtractorDestination, AFolderSwappedForALinkBetweenTwoOfItsFilesIsNotWrittenThrough) {
    TScratchFolder dir;
    const std::string archive = dir / "a.arc";
    const auto built = BuildArchive({{"sub\\one.txt", Bytes("one")}, {"sub\\two.txt", Bytes("two")}});
    WriteFileBytes(archive, built.Bytes);
    const std::string target = dir / "t\\";
    MakeFolder(target);
    MakeFolder(dir / "outside");
    auto ex = ExtractorFor(archive, target, eaContinue);
    TFailures failures;
    failures.Attach(*ex);
    ex->OnFileExtracted = [&](TComponent*, const TFileEntry& entry, const std::string&) {
        if (entry.Name != "sub\\one.txt") return;
        ASSERT_EQ(::rename(Native(target + "sub").c_str(), Native(target + "moved").c_str()), 0);
        ASSERT_EQ(::symlink(Native(dir / "outside").c_str(), Native(target + "sub").c_str()), 0);
    };
    ex->ExtractAll();
    EXPECT_FALSE(platform::FileExists(dir / "outside\\two.txt")) << "written through the link";
    EXPECT_FALSE(platform::FileExists(dir / "outside\\one.txt"));
    // Either refused or written into the folder that was walked to; never anywhere else.
    if (failures.Texts.empty()) {
        EXPECT_EQ(ReadText(target + "moved\\two.txt"), "two");
    }
}

// A new file is created at its name only if nothing has appeared there since the
// name was looked at: a link planted at that moment is replaced, never written through.
TEST(ExtractorDestination, ALinkPlantedAtANewFilesNameJustBeforeItIsWrittenIsReplacedNotFollowed) {
    TDamagedMiddle c(false);
    WriteFileBytes(c.Dir / "victim.txt", Bytes("keep me"));
    auto ex = ExtractorFor(c.Archive, c.Target, eaAbort);
    bool planted = false;
    ex->OnDisplayMessage = [&](TComponent*, const std::string&) {
        if (planted) return;
        planted = true;
        ASSERT_EQ(::symlink(Native(c.Dir / "victim.txt").c_str(), Native(c.Target + "big.bin").c_str()), 0);
    };
    ex->ExtractAll();
    ASSERT_TRUE(planted);
    EXPECT_EQ(ReadFileBytes(c.Dir / "victim.txt"), Bytes("keep me"));
    struct stat st {};
    ASSERT_EQ(::lstat(Native(c.Target + "big.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFileBytes(c.Target + "big.bin"), c.Big);
}

// A FIFO at a destination name is refused through the error action without being
// opened: the run ends instead of waiting for a writer that never comes.
TEST(ExtractorDestination, AFifoAtTheNameIsRefusedWithoutBeingOpened) {
    for (const TRestoreAction action : {raOverwrite, raUpdate, raAsk, raUpdateExisting}) {
        TDamagedMiddle c(false);
        const std::string fifo = Native(c.Target + "big.bin");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const struct timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01: older than the entry
        ::utimensat(AT_FDCWD, fifo.c_str(), old, AT_SYMLINK_NOFOLLOW);
        auto ex = ExtractorFor(c.Archive, c.Target);
        ex->SetRestoreAction(action);
        TDialogRecorder dialogs;
        TFailures failures;
        failures.Attach(*ex);
        ex->ExtractAll();
        ASSERT_EQ(failures.Texts.size(), 1u) << action;
        EXPECT_NE(failures.Texts[0].find("\"big.bin\""), std::string::npos) << failures.Texts[0];
        EXPECT_NE(failures.Texts[0].find("not a regular file"), std::string::npos) << failures.Texts[0];
        EXPECT_EQ(dialogs.Seen().size(), 0u) << "nobody is asked about a FIFO";
        struct stat st {};
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << action;
        if (action != raUpdateExisting) {
            EXPECT_EQ(ReadText(c.Target + "small.txt"), "small") << action;
        }
    }
}

TEST(ExtractorDestination, SolidTemporaryFileIsOwnerOnlyWhileItIsWritten) {
    TScratchFolder dir;
    MakeFolder(dir / "src");
    MakeFile(dir / "src\\a.bin", NoiseBytes(5000, 5));
    TWriterOptions options;
    options.Solid = true;
    options.BlockSize = 1024;
    WriteArchive(dir / "solid.arc", {dir / "src"}, options);
    MakeFolder(dir / "tmp");
    TTempFolderScope temp(dir / "tmp\\");
    auto ex = ExtractorFor(dir / "solid.arc", dir / "t\\", eaAbort);
    std::vector<unsigned> modes;
    ex->OnFileProgress = [&](TComponent*, int32_t) {
        if (!ex->State().Contains(asFirstHalf)) return;
        for (const auto& name : ListTree(dir / "tmp\\")) {
            struct stat st {};
            if (::lstat(Native(dir / ("tmp\\" + name)).c_str(), &st) == 0) modes.push_back(st.st_mode & 07777);
        }
    };
    ex->ExtractAll();
    ASSERT_FALSE(modes.empty());
    for (const unsigned mode : modes) EXPECT_EQ(mode, 0600u);
    ex->Close();
    EXPECT_TRUE(ListTree(dir / "tmp\\").empty());
}

// A process ended by a termination signal while a solid archive is open takes the
// deciphered temporary file with it.
TEST(ExtractorDestination, SolidTemporaryFileGoesWhenASignalEndsTheProcess) {
    TScratchFolder dir;
    MakeFolder(dir / "src");
    MakeFile(dir / "src\\a.bin", NoiseBytes(3000, 5));
    TWriterOptions options;
    options.Solid = true;
    WriteArchive(dir / "solid.arc", {dir / "src"}, options);
    MakeFolder(dir / "tmp");
    TTempFolderScope temp(dir / "tmp\\");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As a program that wants the cleanup sets it up, before any thread starts.
        platform::CleanUpOnTerminationSignals();
        auto ex = ExtractorFor(dir / "solid.arc", dir / "t\\", eaAbort);
        ex->Open();
        if (ListTree(dir / "tmp\\").size() != 1) ::_exit(3);
        // To the process, as kill and the terminal send it; the signal's own thread
        // takes it while this one waits.
        ::kill(::getpid(), SIGTERM);
        ::sleep(10);
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(ListTree(dir / "tmp\\").empty());
}

// A write that the system refuses names the file and the system's reason. The file
// size limit stands in for a full disk; it is set in a child process only.
TEST(ExtractorDestination, AFailedWriteNamesTheFileAndTheSystemsReason) {
    TDamagedMiddle c(false);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {1500, 1500};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string text = "no failure";
        try {
            ExtractorFor(c.Archive, c.Target, eaAbort)->ExtractAll();
        } catch (const std::exception& e) {
            text = e.what();
        }
        (void)!::write(channel[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(text, "Cannot write to file " + c.Target + "big.bin: File too large");
    EXPECT_EQ(ListTree(c.Target), std::vector<std::string>{}) << "nothing stays behind";
}

#endif
