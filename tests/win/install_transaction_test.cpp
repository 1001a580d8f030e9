// The installation's journal and its undo, on real files: a replaced read-only file
// comes back with its content, date and attributes; new files, folders and staging
// folders go; a journal left by a dead process is undone at the next start, one of a
// running installation is left alone, and a file changed since it was installed is
// not deleted on the journal's word.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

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
    const std::string staging = transaction.Staging(dir);
    Write(staging + "kept.txt", "new content");
    transaction.Place(staging + "kept.txt", kept, 11);
    Write(staging + "left-over.tmp", "a file that failed half way");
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
    EXPECT_FALSE(Exists(staging));
    EXPECT_FALSE(Exists(profile.path() + "setup.journal"));
    EXPECT_TRUE(SameTime(LastWrite(dir), dirTime));
}

TEST(InstallTransaction, CommitLeavesOnlyTheInstalledFiles) {
    TTempFolder folder("varnel-journal");
    const std::string& dir = folder.path();
    Write(dir + "a.txt", "earlier");
    TInstallTransaction transaction;
    transaction.Begin(dir + "setup.journal", dir);
    const std::string staging = transaction.Staging(dir);
    Write(staging + "a.txt", "new");
    transaction.Place(staging + "a.txt", dir + "a.txt", 3);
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

TEST(InstallTransaction, TheNextStartUndoesARunThatDied) {
    TTempFolder folder("varnel-journal");
    const std::string& dir = folder.path();
    const std::string journal = dir + "setup.journal";
    const std::string tag = "vhe1F";
    // What a run had done when it died: a.txt replaced, b.txt new, and the record
    // of its next step only half written.
    Write(dir + "a.txt", "new");
    Write(BackupNameFor(dir + "a.txt", tag), "earlier");
    Write(dir + "b.txt", "new b");
    Write(journal, JournalHeaderLine(tag, dir) +
                       JournalRecordLine({TJournalStep::SetAside, dir + "a.txt", BackupNameFor(dir + "a.txt", tag), 0}) +
                       JournalRecordLine({TJournalStep::Placed, dir + "a.txt", {}, 3}) +
                       JournalRecordLine({TJournalStep::Placed, dir + "b.txt", {}, 5}) + "placed\t" + dir + "c.t");
    // b.txt was changed since: it stays, and is named.
    Write(dir + "b.txt", "changed b");

    const TUnfinishedReport report = RollBackUnfinishedRun(journal);
    EXPECT_EQ(report.Found, TUnfinishedRun::RolledBack);
    EXPECT_EQ(report.Target, dir);
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_NE(report.Problems[0].find("b.txt"), std::string::npos);
    EXPECT_EQ(Read(dir + "a.txt"), "earlier");
    EXPECT_EQ(Read(dir + "b.txt"), "changed b");
    EXPECT_FALSE(Exists(BackupNameFor(dir + "a.txt", tag)));
    EXPECT_FALSE(Exists(journal));
    EXPECT_EQ(RollBackUnfinishedRun(journal).Found, TUnfinishedRun::None);
}

TEST(InstallTransaction, AJournalThatCannotBeTrustedUndoesNothing) {
    TTempFolder folder("varnel-journal");
    const std::string& dir = folder.path();
    const std::string journal = dir + "setup.journal";
    Write(dir + "a.txt", "abc");
    Write(journal, JournalHeaderLine("vhe1", dir) + JournalRecordLine({TJournalStep::Placed, dir + "a.txt", {}, 3}) +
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

}  // namespace
