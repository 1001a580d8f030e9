// The installation journal's text: what a run writes reads back as it was, a torn
// last line is the step never taken, and anything that would let a changed journal
// steer a rollback elsewhere refuses the whole journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/install/journal_records.h"

namespace {

const std::string kTag = "vheA1B2C3D4";

std::string Header() { return JournalHeaderLine(kTag, "C:\\Program Files\\Varnel\\"); }

TEST(SetupJournal, ReadsBackWhatWasWritten) {
    const std::vector<TJournalRecord> records = {
        {TJournalStep::FolderTimes, "C:\\Program Files", {}, 133000000000000000},
        {TJournalStep::FolderMade, "C:\\Program Files\\Varnel", {}, 0},
        {TJournalStep::StagingMade, StagingFolderFor("C:\\Program Files\\Varnel\\", kTag), {}, 0},
        {TJournalStep::SetAside, "C:\\Program Files\\Varnel\\\xE8ti mne.txt",
         BackupNameFor("C:\\Program Files\\Varnel\\\xE8ti mne.txt", kTag), 0},
        {TJournalStep::Placed, "C:\\Program Files\\Varnel\\\xE8ti mne.txt", {}, 3000000000},
        {TJournalStep::Written, "\\\\server\\share\\Start Menu\\Varnel.lnk", {}, 0},
        {TJournalStep::CopyKept, "C:\\Program Files\\Varnel\\uninstal.log",
         CopyNameFor("C:\\Program Files\\Varnel\\uninstal.log", kTag), 0},
    };
    std::string text = Header();
    for (const TJournalRecord& record : records) text += JournalRecordLine(record);
    TJournal journal;
    std::string reason;
    ASSERT_TRUE(ParseJournal(text, journal, reason)) << reason;
    EXPECT_EQ(journal.Tag, kTag);
    EXPECT_EQ(journal.Target, "C:\\Program Files\\Varnel\\");
    EXPECT_EQ(journal.Records, records);

    // A process that died while writing a record: that step was never taken.
    ASSERT_TRUE(ParseJournal(text + "placed\tC:\\Program Files\\Varnel\\x", journal, reason)) << reason;
    EXPECT_EQ(journal.Records, records);
}

TEST(SetupJournal, RefusesAJournalThatCouldSteerARollbackElsewhere) {
    const std::string target = "C:\\Varnel\\a.txt";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no header", "folder\tC:\\Varnel\r\n"},
        {"another program's header", "other-journal\t1\t" + kTag + "\tC:\\\r\n"},
        {"a tag that is not ours", JournalHeaderLine("vhe..\\x", "C:\\")},
        {"a relative path", Header() + "placed\tVarnel\\a.txt\t3\r\n"},
        {"a parent folder", Header() + "folder\tC:\\Varnel\\..\\Windows\r\n"},
        {"a stream colon", Header() + "placed\tC:\\Varnel\\a.txt:x\t3\r\n"},
        {"a wildcard", Header() + "placed\tC:\\Varnel\\*.txt\t3\r\n"},
        {"a device path", Header() + "placed\t\\\\.\\C:\\a.txt\t3\r\n"},
        {"a backup that is not beside its file", Header() + "aside\t" + target + "\tC:\\Windows\\a.txt.~" + kTag + ".bak\r\n"},
        {"a backup of another run", Header() + "aside\t" + target + "\t" + BackupNameFor(target, "vhe1") + "\r\n"},
        {"a copy named as anything", Header() + "copy\t" + target + "\tC:\\Varnel\\b.txt\r\n"},
        {"a copy under the backup name", Header() + "copy\t" + target + "\t" + BackupNameFor(target, kTag) + "\r\n"},
        {"a staging folder not of this run", Header() + "staging\tC:\\Windows\r\n"},
        {"a size that is not a number", Header() + "placed\t" + target + "\t-3\r\n"},
        {"a missing field", Header() + "placed\t" + target + "\r\n"},
        {"an unknown step", Header() + "delete\t" + target + "\r\n"},
        {"a good line after a bad one", Header() + "delete\t" + target + "\r\nfolder\tC:\\Varnel\r\n"},
    };
    for (const auto& c : cases) {
        TJournal journal;
        std::string reason;
        EXPECT_FALSE(ParseJournal(c.text, journal, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        EXPECT_TRUE(journal.Records.empty()) << c.what;
    }
}

TEST(SetupJournal, KeepsEveryHeaderOnOneLine) {
    TJournal journal;
    std::string reason;
    ASSERT_TRUE(ParseJournal(JournalHeaderLine(kTag, "C:\\a\r\n\tb"), journal, reason)) << reason;
    EXPECT_EQ(journal.Target, "C:\\a???b");
}

TEST(SetupJournal, PlainFullPaths) {
    for (const char* path : {"C:\\a", "c:\\a\\b c\\d.txt", "C:\\a\\", "\\\\srv\\share\\a"}) EXPECT_TRUE(IsPlainFullPath(path)) << path;
    for (const char* path : {"", "C:", "C:\\", "a\\b", "C:a\\b", "C:\\a\\\\b", "C:\\.\\a", "C:\\a\\..", "\\\\?\\C:\\a",
                             "C:\\a\tb", "C:\\a/b"})
        EXPECT_FALSE(IsPlainFullPath(path)) << path;
    EXPECT_FALSE(IsPlainFullPath("C:\\" + std::string(257, 'a')));
    EXPECT_TRUE(IsPlainFullPath("C:\\" + std::string(256, 'a')));
}

}  // namespace
