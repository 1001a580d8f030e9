// The installation's journal and its undo, on real files: a replaced read-only file
// comes back with its content, date and attributes; new files, folders, staging
// folders and the registration go; a journal left by a dead process is undone at
// the next start, one of a running installation is left alone, one with a commit
// record is only cleaned up after; a file changed since it was installed is not
// deleted on the journal's word, and a journal that names anything outside the
// run's folders changes nothing at all.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/install/file_by_handle.h"
#include "app/install/journal_folder.h"
#include "app/install/recovery.h"
#include "app/install/registration.h"
#include "app/install/run_log.h"
#include "app/install/transaction.h"
#include "win/temp_folder.h"

namespace {

void Write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

FILETIME LastWrite(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

void SetLastWrite(const std::string& path, const FILETIME& time) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

bool SameTime(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) == 0; }

const FILETIME kOld = {0x12345678, 0x01BE9A4C};  // in 1999

// Names, attributes, sizes, dates and contents of everything below folder.
std::string Snapshot(const std::string& folder) {
    std::string shot;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return "-";
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        shot += name + " " + std::to_string(data.dwFileAttributes) + " " + std::to_string(data.nFileSizeLow) + " " +
                std::to_string(data.ftLastWriteTime.dwLowDateTime) + "\n";
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            shot += "[" + Snapshot(folder + name + "\\") + "]\n";
        else
            shot += Read(folder + name) + "\n";
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return shot;
}

// What another program reads of a file the run holds open.
std::string ReadShared(const std::string& path, HANDLE open = INVALID_HANDLE_VALUE) {
    HANDLE file = open != INVALID_HANDLE_VALUE
                      ? open
                      : CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    std::string text(65536, '\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    text.resize(read);
    if (open == INVALID_HANDLE_VALUE) CloseHandle(file);
    return text;
}

TFileIdentity IdentityAt(const std::string& path) {
    TFileIdentity identity;
    EXPECT_TRUE(IdentityOfPath(path, identity)) << path;
    return identity;
}

// A file made by a run: staged, then put in place.
void Install(TInstallTransaction& transaction, const std::string& dir, const std::string& name,
             const std::string& content) {
    const std::string staging = transaction.Staging(dir);
    Write(staging + name, content);
    transaction.Place(staging + name, dir + name);
}

TEST(InstallTransaction, RollBackPutsTheMachineBackAsItWas) {
    TTempFolder folder("varnel-journal"), profile("varnel-journal");
    const std::string& dir = folder.path();
    const std::string kept = dir + "kept.txt";
    const std::string log = dir + "uninstal.log";
    Write(kept, "earlier");
    SetLastWrite(kept, kOld);
    SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    Write(log, "earlier log");
    SetLastWrite(dir, kOld);
    const FILETIME keptTime = LastWrite(kept);
    const FILETIME dirTime = LastWrite(dir);

    TInstallTransaction transaction;
    transaction.Begin(profile.path() + "setup.journal", dir);
    transaction.MakeFolders(dir + "docs\\img\\");
    Install(transaction, dir, "kept.txt", "new content");
    Write(transaction.Staging(dir) + "left-over.tmp", "a file that failed half way");
    transaction.KeepCopy(log);
    Write(log, "rewritten");
    ASSERT_TRUE(transaction.WillWrite(dir + "docs\\link.lnk"));
    Write(dir + "docs\\link.lnk", "shortcut");
    EXPECT_EQ(Read(kept), "new content");

    EXPECT_TRUE(transaction.RollBack().empty());
    EXPECT_EQ(Read(kept), "earlier");
    EXPECT_EQ(GetFileAttributesA(kept.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(SameTime(LastWrite(kept), keptTime));
    EXPECT_EQ(Read(log), "earlier log");
    EXPECT_FALSE(Exists(dir + "docs"));
    EXPECT_FALSE(Exists(StagingFolderFor(dir, transaction.Tag())));
    EXPECT_FALSE(Exists(profile.path() + "setup.journal"));
    EXPECT_TRUE(SameTime(LastWrite(dir), dirTime));
}

// uninstal.log comes with the archive and is rewritten in place: a run that stops
// after its copy was kept takes the new file away all the same.
TEST(InstallTransaction, AnInstalledFileRewrittenInPlaceGoesWithTheRest) {
    TTempFolder folder("varnel-journal"), journals("varnel-journal");
    const std::string& dir = folder.path();
    TInstallTransaction transaction;
    transaction.Begin(journals.path() + "setup.journal", dir);
    Install(transaction, dir, "uninstal.log", "C:\\Old\\\r\n");
    transaction.KeepCopy(dir + "uninstal.log");
    Write(dir + "uninstal.log", "rewritten");
    EXPECT_TRUE(transaction.RollBack().empty());
    EXPECT_FALSE(Exists(dir + "uninstal.log"));
}

TEST(InstallTransaction, CommitLeavesOnlyTheInstalledFiles) {
    TTempFolder folder("varnel-journal");
    const std::string& dir = folder.path();
    Write(dir + "a.txt", "earlier");
    TInstallTransaction transaction;
    transaction.Begin(dir + "setup.journal", dir);
    Install(transaction, dir, "a.txt", "new");
    transaction.KeepCopy(dir + "a.txt");
    EXPECT_TRUE(transaction.Commit().empty());
    EXPECT_EQ(Read(dir + "a.txt"), "new");
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::string names;
    do names += std::string(data.cFileName) + " ";
    while (FindNextFileA(find, &data));
    FindClose(find);
    EXPECT_EQ(names, ". .. a.txt ");
}

// New files share the flush of the step before them; only a step that changes what
// was there waits for the disk.
TEST(InstallTransaction, FlushesOnlyBeforeChangingWhatWasThere) {
    TTempFolder folder("varnel-journal");
    const std::string& dir = folder.path();
    Write(dir + "old.txt", "earlier");
    TInstallTransaction transaction;
    transaction.Begin(dir + "setup.journal", dir);
    const int begun = transaction.Flushes();
    for (int i = 0; i < 200; ++i) Install(transaction, dir, "f" + std::to_string(i) + ".txt", "x");
    EXPECT_EQ(transaction.Flushes(), begun);
    Install(transaction, dir, "old.txt", "new");
    EXPECT_EQ(transaction.Flushes(), begun + 1);
    transaction.Commit();
    EXPECT_EQ(transaction.Flushes(), begun + 2);
}

TEST(InstallTransaction, TheNextStartUndoesARunThatDied) {
    TTempFolder folder("varnel-journal");
    const std::string& dir = folder.path();
    const std::string journal = dir + "setup.journal";
    const std::string tag = "vhe1F";
    // What a run had done when it died: a.txt replaced, b.txt and c.txt new, and the
    // record of its next step only half written.
    const std::string backup = BackupNameFor(dir + "a.txt", tag);
    Write(dir + "a.txt", "new");
    Write(backup, "earlier");
    Write(dir + "b.txt", "new b");
    Write(dir + "c.txt", "new c");
    Write(journal, JournalHeaderLine(tag, dir) +
                       JournalRecordLine({TJournalStep::SetAside, dir + "a.txt", backup, 0, IdentityAt(backup)}) +
                       JournalRecordLine({TJournalStep::Placed, dir + "a.txt", {}, 0, IdentityAt(dir + "a.txt")}) +
                       JournalRecordLine({TJournalStep::Placed, dir + "b.txt", {}, 0, IdentityAt(dir + "b.txt")}) +
                       JournalRecordLine({TJournalStep::Placed, dir + "c.txt", {}, 0, IdentityAt(dir + "c.txt")}) +
                       "placed\t" + dir + "d.t");
    // b.txt was changed since, and c.txt is another file of the same size now: both
    // stay, and are named.
    Write(dir + "b.txt", "changed b");
    DeleteFileA((dir + "c.txt").c_str());
    Write(dir + "c.txt", "other");

    const TUnfinishedReport report = RollBackUnfinishedRun(journal);
    EXPECT_EQ(report.Found, TUnfinishedRun::RolledBack);
    EXPECT_EQ(report.Target, dir);
    ASSERT_EQ(report.Problems.size(), 2u);
    EXPECT_NE(report.Problems[0].find("c.txt"), std::string::npos);
    EXPECT_NE(report.Problems[1].find("b.txt"), std::string::npos);
    EXPECT_EQ(Read(dir + "a.txt"), "earlier");
    EXPECT_EQ(Read(dir + "b.txt"), "changed b");
    EXPECT_EQ(Read(dir + "c.txt"), "other");
    EXPECT_FALSE(Exists(backup));
    EXPECT_FALSE(Exists(journal));
    EXPECT_EQ(RollBackUnfinishedRun(journal).Found, TUnfinishedRun::None);
}

// Journals that someone planted or changed, each naming something outside the
// run's folders: nothing outside changes, the journal is refused and set aside, and
// the report names why.
TEST(InstallTransaction, APlantedOrTamperedJournalChangesNothingOutside) {
    TTempFolder target("varnel-journal"), outside("varnel-journal"), journals("varnel-journal");
    const std::string tag = "vhe2A";
    const std::string& dir = target.path();
    const std::string& out = outside.path();
    Write(dir + "a.txt", "installed");
    Write(out + "hosts", "127.0.0.1 localhost");
    Write(BackupNameFor(out + "hosts", tag), "planted content");
    Write(CopyNameFor(out + "hosts", tag), "planted copy");
    CreateDirectoryA((out + "Vendor").c_str(), nullptr);
    Write(out + "Vendor\\tool.dll", "another vendor's file");
    CreateDirectoryA(StagingFolderFor(out, tag).c_str(), nullptr);
    Write(StagingFolderFor(out, tag) + "\\keep.txt", "kept");
    CreateDirectoryA((out + "Empty").c_str(), nullptr);
    const std::string before = Snapshot(out);
    const std::string hosts = out + "hosts";
    const TFileIdentity any = IdentityAt(out + "hosts");
    const struct {
        const char* what;
        TJournalRecord record;
    } cases[] = {
        {"an installed file outside", {TJournalStep::Placed, hosts, {}, 0, any}},
        {"a shortcut outside", {TJournalStep::Written, out + "Vendor\\tool.dll", {}, 0, {}}},
        {"a file set aside outside",
         {TJournalStep::SetAside, hosts, BackupNameFor(hosts, tag), 0, IdentityAt(BackupNameFor(hosts, tag))}},
        {"a copy kept outside",
         {TJournalStep::CopyKept, hosts, CopyNameFor(hosts, tag), 0, IdentityAt(CopyNameFor(hosts, tag))}},
        {"a staging folder outside", {TJournalStep::StagingMade, StagingFolderFor(out, tag), {}, 0, {}}},
        {"a folder made outside", {TJournalStep::FolderMade, out + "Empty", {}, 0, {}}},
        {"a folder's date outside", {TJournalStep::FolderTimes, out + "Vendor", {}, 5, {}}},
    };
    for (const auto& c : cases) {
        const std::string journal = journals.path() + "setup.journal";
        Write(journal, JournalHeaderLine(tag, dir) +
                           JournalRecordLine({TJournalStep::Placed, dir + "a.txt", {}, 0, IdentityAt(dir + "a.txt")}) +
                           JournalRecordLine(c.record));
        const TUnfinishedReport report = RollBackUnfinishedRun(journal, true);
        EXPECT_EQ(report.Found, TUnfinishedRun::Damaged) << c.what;
        ASSERT_FALSE(report.Problems.empty()) << c.what;
        EXPECT_NE(report.Problems[0].find(c.record.Path), std::string::npos) << c.what << ": " << report.Problems[0];
        EXPECT_EQ(Snapshot(out), before) << c.what;
        EXPECT_EQ(Read(dir + "a.txt"), "installed") << c.what;
        EXPECT_FALSE(Exists(journal)) << c.what;
        EXPECT_TRUE(Exists(journal + ".damaged")) << c.what;
    }

    // A journal that is another name of a file outside: that file stays as it was.
    const std::string journal = journals.path() + "setup.journal";
    Write(out + "journal-like", JournalHeaderLine(tag, dir) + "placed\t" + dir + "a.txt\t" + "x\r\n");
    const std::string withLink = Snapshot(out);
    ASSERT_TRUE(CreateHardLinkA(journal.c_str(), (out + "journal-like").c_str(), nullptr));
    const TUnfinishedReport report = RollBackUnfinishedRun(journal, true);
    EXPECT_EQ(report.Found, TUnfinishedRun::Damaged);
    EXPECT_EQ(Snapshot(out), withLink);
    EXPECT_EQ(Read(dir + "a.txt"), "installed");
}

TEST(InstallTransaction, AJournalThatCannotBeTrustedUndoesNothing) {
    TTempFolder folder("varnel-journal");
    const std::string& dir = folder.path();
    const std::string journal = dir + "setup.journal";
    Write(dir + "a.txt", "abc");
    Write(journal, JournalHeaderLine("vhe1", dir) +
                       JournalRecordLine({TJournalStep::Placed, dir + "a.txt", {}, 0, IdentityAt(dir + "a.txt")}) +
                       "placed\t" + dir + "..\\a.txt\t3\r\n");
    const TUnfinishedReport report = RollBackUnfinishedRun(journal);
    EXPECT_EQ(report.Found, TUnfinishedRun::Damaged);
    EXPECT_EQ(Read(dir + "a.txt"), "abc");
    EXPECT_FALSE(Exists(journal));
    EXPECT_TRUE(Exists(journal + ".damaged"));
}

TEST(InstallTransaction, ARunningInstallationsJournalIsLeftAlone) {
    TTempFolder folder("varnel-journal");
    const std::string& dir = folder.path();
    TInstallTransaction running;
    running.Begin(dir + "setup.journal", dir);
    running.MakeFolder(dir + "new");
    EXPECT_EQ(RollBackUnfinishedRun(dir + "setup.journal").Found, TUnfinishedRun::Running);
    EXPECT_TRUE(Exists(dir + "new"));
    TInstallTransaction second;
    EXPECT_THROW(second.Begin(dir + "setup.journal", dir), EInstallStep);
    EXPECT_TRUE(running.RollBack().empty());
    EXPECT_FALSE(Exists(dir + "new"));
}

// An installation over an earlier one, up to its commit record; what is left to do
// after that is clean-up.
void InstallOverEarlier(TInstallTransaction& transaction, const std::string& dir, const std::string& journal) {
    transaction.Begin(journal, dir);
    Install(transaction, dir, "a.txt", "new");
    transaction.KeepCopy(dir + "uninstal.log");
    Write(dir + "uninstal.log", "rewritten");
    transaction.WriteCommitRecord();
}

TEST(InstallTransaction, AProcessKilledAfterItsCommitRecordStaysInstalled) {
    TTempFolder folder("varnel-journal");
    // The child below runs this test again up to the statement: it must find the
    // same folder.
    char given[MAX_PATH] = {};
    std::string dir = GetEnvironmentVariableA("VARNEL_TEST_COMMIT_DIR", given, MAX_PATH) ? given : folder.path();
    SetEnvironmentVariableA("VARNEL_TEST_COMMIT_DIR", dir.c_str());
    const std::string journal = dir + "setup.journal";
    Write(dir + "a.txt", "earlier");
    Write(dir + "uninstal.log", "earlier log");
    EXPECT_EXIT(
        {
            TInstallTransaction transaction;
            InstallOverEarlier(transaction, dir, journal);
            TerminateProcess(GetCurrentProcess(), 7);
        },
        ::testing::ExitedWithCode(7), "");
    SetEnvironmentVariableA("VARNEL_TEST_COMMIT_DIR", nullptr);
    ASSERT_TRUE(Exists(journal));
    const TUnfinishedReport report = RollBackUnfinishedRun(journal);
    EXPECT_EQ(report.Found, TUnfinishedRun::CleanedUp);
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_EQ(Read(dir + "a.txt"), "new");
    EXPECT_EQ(Read(dir + "uninstal.log"), "rewritten");
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "*").c_str(), &data);
    std::string names;
    do names += std::string(data.cFileName) + " ";
    while (FindNextFileA(find, &data));
    FindClose(find);
    EXPECT_EQ(names, ". .. a.txt uninstal.log ");
}

TEST(InstallTransaction, AJournalHeldOpenAfterTheCommitUndoesNothing) {
    TTempFolder folder("varnel-journal");
    const std::string& dir = folder.path();
    const std::string journal = dir + "setup.journal";
    Write(dir + "a.txt", "earlier");
    Write(dir + "uninstal.log", "earlier log");
    TInstallTransaction transaction;
    InstallOverEarlier(transaction, dir, journal);
    // A scanner reads the journal while the run ends.
    HANDLE scanner = CreateFileA(journal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(transaction.Commit().empty());
    const std::string text = ReadShared(journal, scanner);
    CloseHandle(scanner);
    const std::string after = Snapshot(dir);
    // However long the journal outlives the run, the next start finds the run done.
    if (!Exists(journal)) Write(journal, text);
    const TUnfinishedReport report = RollBackUnfinishedRun(journal);
    EXPECT_EQ(report.Found, TUnfinishedRun::CleanedUp);
    EXPECT_EQ(Snapshot(dir), after);
    EXPECT_EQ(Read(dir + "a.txt"), "new");
}

// Only a name in a folder the run made, not yet taken by the run itself, is taken to
// be free without looking.
TEST(InstallTransaction, OnlyNamesInFoldersTheRunMadeAreFreshUntilPlaced) {
    TTempFolder folder("varnel-journal"), journals("varnel-journal");
    const std::string& dir = folder.path();
    TInstallTransaction transaction;
    transaction.Begin(journals.path() + "setup.journal", dir);
    transaction.MakeFolders(dir + "new\\deeper\\");
    EXPECT_FALSE(transaction.Fresh(dir + "a.txt"));  // the target was there before
    EXPECT_TRUE(transaction.Fresh(dir + "new\\a.txt"));
    EXPECT_TRUE(transaction.Fresh(dir + "new\\deeper\\a.txt"));
    Install(transaction, dir + "new\\", "a.txt", "new");
    EXPECT_FALSE(transaction.Fresh(dir + "new\\a.txt"));
    EXPECT_FALSE(transaction.Fresh(dir + "NEW\\A.TXT"));
    EXPECT_TRUE(transaction.Fresh(dir + "new\\b.txt"));
    transaction.RollBack();
}

// A new name in a folder the run made is written in place: noted first, its identity
// with the next step; the undo removes it, and the folder with the engine's unfinished
// file of a run cut short, but nothing else that stands in it.
TEST(InstallTransaction, FilesWrittenInPlaceInAMadeFolderAreUndone) {
    TTempFolder folder("varnel-journal"), journals("varnel-journal");
    const std::string& dir = folder.path();
    {
        TInstallTransaction transaction;
        transaction.Begin(journals.path() + "setup.journal", dir);
        transaction.MakeFolders(dir + "new\\");
        ASSERT_TRUE(transaction.Fresh(dir + "new\\a.txt"));
        ASSERT_TRUE(transaction.WillWrite(dir + "new\\a.txt", true));
        Write(dir + "new\\a.txt", "new");
        EXPECT_FALSE(transaction.Fresh(dir + "new\\a.txt"));
        Write(dir + "new\\~0123abcd.tmp", "unfinished");
        EXPECT_TRUE(transaction.RollBack().empty());
        EXPECT_FALSE(Exists(dir + "new"));
    }
    TInstallTransaction transaction;
    transaction.Begin(journals.path() + "setup.journal", dir);
    transaction.MakeFolders(dir + "new\\");
    ASSERT_TRUE(transaction.WillWrite(dir + "new\\a.txt", true));
    Write(dir + "new\\a.txt", "new");
    Write(dir + "new\\~0123abcd.tmp.txt", "someone else's");
    const std::vector<std::string> problems = transaction.RollBack();
    EXPECT_FALSE(Exists(dir + "new\\a.txt"));
    EXPECT_EQ(Read(dir + "new\\~0123abcd.tmp.txt"), "someone else's");
    EXPECT_EQ(problems.size(), 1u);
}

// The identity of a file written in place is read through the writer's own handle,
// not through the name: a file put at the name meanwhile is not taken for the run's,
// and the undo leaves it.
TEST(InstallTransaction, AFileWrittenInPlaceIsKnownByTheWritersHandle) {
    TTempFolder folder("varnel-journal"), journals("varnel-journal");
    const std::string& dir = folder.path();
    TInstallTransaction transaction;
    transaction.Begin(journals.path() + "setup.journal", dir);
    transaction.MakeFolders(dir + "new\\");
    ASSERT_TRUE(transaction.WillWrite(dir + "new\\a.txt", true));
    const std::string temporary = dir + "new\\~0123abcd.tmp";
    HANDLE written = CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(written, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(written, "the run's", 9, &count, nullptr));
    Write(dir + "new\\a.txt", "someone else's");
    transaction.Written(written);
    CloseHandle(written);
    const std::vector<std::string> problems = transaction.RollBack();
    EXPECT_EQ(Read(dir + "new\\a.txt"), "someone else's");
    EXPECT_FALSE(Exists(temporary));
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find("a.txt"), std::string::npos) << problems.front();
}

// A file that comes at a name after its entry found it free is not replaced: the step
// fails, and the undo leaves that file as it is.
TEST(InstallTransaction, AFileThatCameAfterTheLookIsNeverReplaced) {
    TTempFolder folder("varnel-journal"), journals("varnel-journal");
    const std::string& dir = folder.path();
    TInstallTransaction transaction;
    transaction.Begin(journals.path() + "setup.journal", dir);
    const std::string staging = transaction.Staging(dir);
    Write(staging + "a.txt", "new");
    Write(dir + "a.txt", "came since");
    EXPECT_THROW(transaction.Place(staging + "a.txt", dir + "a.txt", true), EInstallStep);
    EXPECT_EQ(Read(dir + "a.txt"), "came since");
    transaction.RollBack();
    EXPECT_EQ(Read(dir + "a.txt"), "came since");
    EXPECT_FALSE(Exists(staging + "a.txt"));
}

// A name the run means to take for a copy or a backup is already taken: the step
// stops before it is recorded, and the undo moves nothing over the file it kept.
TEST(InstallTransaction, AFilePlantedAtACopyOrBackupNameIsNeverMovedIntoPlace) {
    TTempFolder folder("varnel-journal"), journals("varnel-journal");
    const std::string& dir = folder.path();
    const std::string log = dir + "uninstal.log";
    Write(log, "earlier log");
    Write(dir + "a.txt", "earlier");
    TInstallTransaction transaction;
    transaction.Begin(journals.path() + "setup.journal", dir);
    Write(CopyNameFor(log, transaction.Tag()), "planted copy");
    Write(BackupNameFor(dir + "a.txt", transaction.Tag()), "planted backup");
    EXPECT_THROW(transaction.KeepCopy(log), EInstallStep);
    const std::string staging = transaction.Staging(dir);
    Write(staging + "a.txt", "new");
    EXPECT_THROW(transaction.Place(staging + "a.txt", dir + "a.txt"), EInstallStep);
    EXPECT_TRUE(transaction.RollBack().empty());
    EXPECT_EQ(Read(log), "earlier log");
    EXPECT_EQ(Read(dir + "a.txt"), "earlier");
    EXPECT_EQ(Read(CopyNameFor(log, transaction.Tag())), "planted copy");
    EXPECT_EQ(Read(BackupNameFor(dir + "a.txt", transaction.Tag())), "planted backup");
}

// The copy is made, then the file rewritten; when the copy is swapped for another
// file before the undo, that file is not moved over uninstal.log.
TEST(InstallTransaction, AKeptCopySwappedForAnotherFileStays) {
    TTempFolder folder("varnel-journal"), journals("varnel-journal");
    const std::string& dir = folder.path();
    const std::string log = dir + "uninstal.log";
    Write(log, "earlier log");
    TInstallTransaction transaction;
    transaction.Begin(journals.path() + "setup.journal", dir);
    transaction.KeepCopy(log);
    Write(log, "rewritten");
    const std::string copy = CopyNameFor(log, transaction.Tag());
    DeleteFileA(copy.c_str());
    Write(copy, "planted copy");
    const std::vector<std::string> problems = transaction.RollBack();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(copy), std::string::npos);
    EXPECT_EQ(Read(log), "rewritten");
    EXPECT_EQ(Read(copy), "planted copy");
}

// Folders right below a drive's root: C:\VarnelNew, and C:\Apps\Varnel with Apps
// missing; an undo takes both folders away and gives C:\ its date back.
TEST(InstallTransaction, TargetsBelowADrivesRoot) {
    TTempFolder journals("varnel-journal");
    const std::string suffix = std::to_string(GetCurrentProcessId());
    for (const std::string& top : {"C:\\VarnelNew" + suffix, "C:\\Apps" + suffix}) {
        const std::string dir = top == "C:\\VarnelNew" + suffix ? top + "\\" : top + "\\Varnel\\";
        const FILETIME rootTime = LastWrite("C:\\");
        {
            TInstallTransaction transaction;
            transaction.Begin(journals.path() + "setup.journal", dir, {}, true);
            ASSERT_NO_THROW(transaction.MakeFolders(dir)) << dir;
            Install(transaction, dir, "varnel.exe", "program");
            EXPECT_TRUE(transaction.RollBack().empty()) << dir;
        }
        EXPECT_FALSE(Exists(top)) << dir;
        EXPECT_TRUE(SameTime(LastWrite("C:\\"), rootTime)) << dir;
        TInstallTransaction transaction;
        transaction.Begin(journals.path() + "setup.journal", dir, {}, true);
        transaction.MakeFolders(dir);
        Install(transaction, dir, "varnel.exe", "program");
        EXPECT_TRUE(transaction.Commit().empty()) << dir;
        EXPECT_EQ(Read(dir + "varnel.exe"), "program");
        DeleteFileA((dir + "varnel.exe").c_str());
        RemoveDirectoryA(dir.c_str());
        RemoveDirectoryA(top.c_str());
    }
}

PSECURITY_DESCRIPTOR Descriptor(const char* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        << sddl;
    return descriptor;
}

// The descriptors the run gives its folders, and the rule a journal's descriptor is
// judged by (this system keeps no descriptors of its own, so they are checked here).
TEST(InstallTransaction, OnlyAdministratorsAndSystemMayWriteWhatAnElevatedRunTrusts) {
    for (const char* sddl : {kJournalFolderDescriptor, kInstalledFolderDescriptor}) {
        PSECURITY_DESCRIPTOR descriptor = Descriptor(sddl);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        EXPECT_TRUE(control & SE_DACL_PROTECTED) << sddl << ": inherits nothing";
        std::string why;
        EXPECT_TRUE(DescriptorIsTrusted(descriptor, true, why)) << sddl << ": " << why;
        LocalFree(descriptor);
    }
    const struct {
        const char* sddl;
        bool trusted;
    } cases[] = {
        {"O:SYD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", true},
        {"O:BAD:P(A;;FA;;;BA)(D;;FA;;;WD)(A;OICIIO;FA;;;CO)", true},
        {"O:BUD:P(A;;FA;;;BA)", false},                   // a user owns it: may change its access list
        {"O:BAD:P(A;;FA;;;BA)(A;;0x100;;;BU)", false},    // users may change its attributes
        {"O:BAD:P(A;;FA;;;BA)(A;;0x10000;;;AU)", false},  // users may delete it
        {"O:BAD:P(A;;FA;;;BA)(A;;GA;;;WD)", false},
    };
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = Descriptor(c.sddl);
        std::string why;
        EXPECT_EQ(DescriptorIsTrusted(descriptor, true, why), c.trusted) << c.sddl;
        if (!c.trusted) {
            EXPECT_FALSE(why.empty()) << c.sddl;
        }
        LocalFree(descriptor);
    }
    // No access list at all: anyone may do anything.
    SECURITY_DESCRIPTOR open;
    InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size);
    SetSecurityDescriptorOwner(&open, administrators, FALSE);
    SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
    std::string why;
    EXPECT_FALSE(DescriptorIsTrusted(&open, true, why));
}

// A profile whose path the ANSI code page cannot spell has no journal place: the
// run goes on without one.
TEST(InstallTransaction, AJournalPlaceTheCodePageCannotSpellIsNone) {
    const TJournalPlace plain = JournalPlaceBelow(L"C:\\Users\\Jana\\AppData\\Local");
    EXPECT_EQ(plain.Path, "C:\\Users\\Jana\\AppData\\Local\\Varnel HTML Editor Setup\\setup.journal");
    const TJournalPlace lost = JournalPlaceBelow(L"C:\\Users\\\x5C71\x7530\\AppData\\Local");
    EXPECT_TRUE(lost.Path.empty());
    EXPECT_FALSE(lost.Problem.empty());
    EXPECT_NE(JournalPathFor(true), ProfileJournalPath());

    // Without a journal a failed run is still undone in the process.
    TTempFolder folder("varnel-journal");
    TInstallTransaction transaction;
    transaction.Begin({}, folder.path());
    EXPECT_FALSE(transaction.Journaled());
    Install(transaction, folder.path(), "a.txt", "new");
    EXPECT_TRUE(transaction.RollBack().empty());
    EXPECT_FALSE(Exists(folder.path() + "a.txt"));
}

// Names the journal cannot hold (an over-long backup name) leave the file where it
// is instead of stopping the run.
TEST(InstallTransaction, ANameTheJournalCannotHoldIsPassedOver) {
    TTempFolder folder("varnel-journal"), journals("varnel-journal");
    const std::string& dir = folder.path();
    const std::string longName = dir + std::string(250 - dir.size(), 'x') + ".lnk";
    Write(longName, "old shortcut");
    TInstallTransaction transaction;
    transaction.Begin(journals.path() + "setup.journal", dir);
    EXPECT_FALSE(transaction.SetAside(longName));
    EXPECT_FALSE(transaction.WillWrite(dir + std::string(300, 'y') + ".lnk"));
    // Outside the run's folders nothing is even tried.
    EXPECT_THROW(transaction.SetAside("C:\\Windows\\win.ini"), EInstallStep);
    EXPECT_TRUE(transaction.RollBack().empty());
    EXPECT_EQ(Read(longName), "old shortcut");
}

TEST(InstallTransaction, TheRegistrationIsUndoneWithTheRest) {
    TTempFolder folder("varnel-journal"), journals("varnel-journal");
    const std::vector<TRegistrationValue> values = {{"DisplayName", std::string("Varnel 2")},
                                                    {"InstallLocation", folder.path()},
                                                    {"NoModify", uint32_t{1}}};
    HKEY root = RunIsElevated() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    auto value = [&](const char* name) {
        char data[256] = {};
        DWORD size = sizeof data;
        return RegGetValueA(root, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, data, &size) == ERROR_SUCCESS
                   ? std::string(data)
                   : std::string("(none)");
    };
    RegDeleteKeyA(root, kUninstallKey);
    for (bool earlier : {false, true}) {
        if (earlier) {
            HKEY key;
            RegCreateKeyExA(root, kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
            RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Varnel 1"), 9);
            RegSetValueExA(key, "Comments", 0, REG_SZ, reinterpret_cast<const BYTE*>("someone's"), 10);
            RegCloseKey(key);
        }
        // Undone in the process, and by the next start after a process that died.
        for (bool died : {false, true}) {
            const std::string journal = journals.path() + "setup.journal";
            TInstallTransaction transaction;
            transaction.Begin(journal, folder.path());
            std::string hive, error;
            ASSERT_TRUE(RegisterInstalledProduct(values, hive, error, &transaction)) << error;
            EXPECT_EQ(value("DisplayName"), "Varnel 2");
            if (died) {
                // The journal and the registry as a process that died here left them.
                const std::string text = ReadShared(journal);
                transaction.RollBack();
                RegisterInstalledProduct(values, hive, error);
                Write(journal, text);
                EXPECT_EQ(RollBackUnfinishedRun(journal).Found, TUnfinishedRun::RolledBack);
            } else {
                EXPECT_TRUE(transaction.RollBack().empty());
            }
            EXPECT_EQ(value("DisplayName"), earlier ? "Varnel 1" : "(none)") << earlier << died;
            EXPECT_EQ(value("InstallLocation"), "(none)") << earlier << died;
            EXPECT_EQ(value("Comments"), earlier ? "someone's" : "(none)") << earlier << died;
            HKEY key;
            const bool keyThere = RegOpenKeyExA(root, kUninstallKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
            if (keyThere) RegCloseKey(key);
            EXPECT_EQ(keyThere, earlier) << died;
        }
    }
    RegDeleteKeyA(root, kUninstallKey);
}

TEST(InstallTransaction, NoValueStartsALineOfTheLog) {
    EXPECT_EQ(EscapedForLog("C:\\a\r\n12:00:00 Result: installed\t\x7F\xE8"),
              "C:\\a\\x0D\\x0A12:00:00 Result: installed\\x09\\x7F\xE8");
}

}  // namespace
