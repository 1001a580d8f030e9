// The installation journal's text: what a run writes reads back as it was, a torn
// last line is the step never taken, and anything that would let a changed journal
// steer a rollback elsewhere refuses the whole journal: a path that is not plain, a
// backup or staging name of another run, or a record outside the target folder and
// the Start-menu group that the journal names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/install/journal_records.h"

namespace {

// The tag stands in the header and goes into the backup, copy and staging names, so the parser can
// tell this run's names from those of another, such as one tagged vhe1.
const std::string kTag = "vheA1B2C3D4";
// Kept without a closing backslash, so a test can append a file name to it, or "Old" for a
// neighbour that merely begins alike. Header() adds the backslash, and the parsed target keeps it.
const std::string kTarget = "C:\\Program Files\\Varnel";
const std::string kGroup = "C:\\Users\\Jana\\Start Menu\\Programs\\Varnel HTML Editor";
// Wide numbers on purpose: 3000000000 is past the largest signed 32-bit value, 2147483647, and the
// second and last numbers need 64 bits, so a narrower type anywhere in writing or reading would
// fail the comparison.
const TFileIdentity kFile = {true, 0x1234ABCD, 0x0001000000000A2FULL, 3000000000, 133000000000000000};

std::string Header() { return JournalHeaderLine(kTag, kTarget + "\\", kGroup); }

TEST(SetupJournal, ReadsBackWhatWasWritten) {
    // The byte E8 is outside ASCII and has to come back unchanged.
    const std::string file = kTarget + "\\\xE8ti mne.txt";
    // The order matters, since the parsed list is compared as a whole. DisplayName carries nine
    // bytes with a zero and a line end among them, hence the explicit length: written raw, they
    // would tear the record in two. NoModify has no data and -1 as its number, which must not come
    // back as 0.
    const std::vector<TJournalRecord> records = {
        {TJournalStep::FolderTimes, "C:\\", {}, 133000000000000000, {}},
        {TJournalStep::FolderMade, kTarget, {}, 0, {}},
        {TJournalStep::StagingMade, StagingFolderFor(kTarget + "\\", kTag), {}, 0, {}},
        {TJournalStep::SetAside, file, BackupNameFor(file, kTag), 0, kFile},
        {TJournalStep::Placed, file, {}, 0, kFile},
        {TJournalStep::Written, kGroup + "\\Varnel.lnk", {}, 0, kFile},
        {TJournalStep::CopyKept, kTarget + "\\uninstal.log", CopyNameFor(kTarget + "\\uninstal.log", kTag), 0, kFile},
        {TJournalStep::RegistryKey, "HKLM", {}, 1, {}},
        {TJournalStep::RegistryValue, "DisplayName", std::string("Varnel\0\r\n", 9), 1, {}},
        {TJournalStep::RegistryValue, "NoModify", {}, -1, {}},
    };
    std::string text = Header();
    for (const TJournalRecord& record : records) {
        TJournalRecord written = record;
        // A written file's record goes out without its identity, which follows on a line of its
        // own. The parser must put the two together to give back the record with kFile in it.
        written.Identity = record.Step == TJournalStep::Written ? TFileIdentity{} : record.Identity;
        text += JournalRecordLine(written);
        if (record.Step == TJournalStep::Written) text += JournalIdentityLine(record.Path, record.Identity);
    }
    TJournal journal;
    std::string reason;
    ASSERT_TRUE(ParseJournal(text, journal, reason)) << reason;
    EXPECT_EQ(journal.Tag, kTag);
    EXPECT_EQ(journal.Target, kTarget + "\\");
    EXPECT_EQ(journal.Group, kGroup);
    EXPECT_EQ(journal.Records, records);
    EXPECT_FALSE(journal.Committed);

    // A process that died while writing a record: that step was never taken.
    ASSERT_TRUE(ParseJournal(text + "placed\t" + kTarget + "\\x", journal, reason)) << reason;
    // The same journal object is parsed into again, so this also shows that a parse starts afresh:
    // appending would leave twenty records instead of ten.
    EXPECT_EQ(journal.Records, records);

    // The commit sets the flag and adds no record of its own, so the list stays at ten.
    const std::string committed = text + JournalRecordLine({TJournalStep::Committed, {}, {}, 0, {}});
    ASSERT_TRUE(ParseJournal(committed, journal, reason)) << reason;
    EXPECT_TRUE(journal.Committed);
    EXPECT_EQ(journal.Records, records);
}

TEST(SetupJournal, RefusesAJournalThatCouldSteerARollbackElsewhere) {
    const std::string file = kTarget + "\\a.txt";
    // An identity in the journal's form, with the tab that makes it a field. Records that need one
    // carry it here, so that the refusal comes from the path or name under test and not from a
    // missing field.
    const std::string id = "\t1234ABCD-0001000000000A2F-3-4";
    // Except where the header itself is at fault, a case puts its bad record after a sound
    // Header(), since a refused header would hide what the record does.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no header", "folder\t" + kTarget + "\r\n"},
        {"another program's header", "other-journal\t2\t" + kTag + "\t" + kTarget + "\t\r\n"},
        {"an earlier version's header", "varnel-setup-journal\t1\t" + kTag + "\t" + kTarget + "\r\n"},
        {"a tag that is not ours", JournalHeaderLine("vhe..\\x", kTarget)},
        {"a drive as the target", JournalHeaderLine(kTag, "C:\\")},
        {"a relative target", JournalHeaderLine(kTag, "Varnel")},
        {"a drive as the group", JournalHeaderLine(kTag, kTarget, "D:\\")},
        {"a relative path", Header() + "placed\tVarnel\\a.txt" + id + "\r\n"},
        {"a parent folder", Header() + "folder\t" + kTarget + "\\..\\Windows\r\n"},
        {"a part the system shortens", Header() + "placed\t" + kTarget + "\\x.\\a.txt" + id + "\r\n"},
        {"a stream colon", Header() + "placed\t" + file + ":x" + id + "\r\n"},
        {"a wildcard", Header() + "placed\t" + kTarget + "\\*.txt" + id + "\r\n"},
        {"a device path", Header() + "placed\t\\\\.\\C:\\a.txt" + id + "\r\n"},
        // Each kind of record naming a path outside the run's folders.
        {"a placed file outside", Header() + "placed\tC:\\Windows\\win.ini" + id + "\r\n"},
        {"a written file outside", Header() + "written\tC:\\Users\\Jana\\Desktop\\a.lnk\r\n"},
        {"a folder outside", Header() + "folder\tC:\\Program Files\\Other\r\n"},
        {"a folder's date outside", Header() + "times\tC:\\Windows\\System32\t1\r\n"},
        {"a set-aside file outside",
         Header() + "aside\tC:\\Windows\\a.txt\t" + BackupNameFor("C:\\Windows\\a.txt", kTag) + id + "\r\n"},
        {"a copy outside",
         Header() + "copy\tC:\\Windows\\a.txt\t" + CopyNameFor("C:\\Windows\\a.txt", kTag) + id + "\r\n"},
        {"a staging folder outside", Header() + "staging\t" + StagingFolderFor("C:\\Windows\\", kTag) + "\r\n"},
        {"a folder whose name only begins like the target", Header() + "folder\t" + kTarget + "Old\r\n"},
        {"the target itself as a file", Header() + "placed\t" + kTarget + id + "\r\n"},
        {"the group itself set aside",
         Header() + "aside\t" + kGroup + "\t" + BackupNameFor(kGroup, kTag) + id + "\r\n"},
        {"a drive made", Header() + "folder\tC:\\\r\n"},
        {"a backup that is not beside its file", Header() + "aside\t" + file + "\t" + kTarget + "\\b\\a.txt.~" + kTag + ".bak" + id + "\r\n"},
        {"a backup of another run", Header() + "aside\t" + file + "\t" + BackupNameFor(file, "vhe1") + id + "\r\n"},
        {"a copy named as anything", Header() + "copy\t" + file + "\t" + kTarget + "\\b.txt" + id + "\r\n"},
        {"a copy under the backup name", Header() + "copy\t" + file + "\t" + BackupNameFor(file, kTag) + id + "\r\n"},
        {"a staging folder not of this run", Header() + "staging\t" + kTarget + "\\Windows\r\n"},
        {"a placed file without its identity", Header() + "placed\t" + file + "\r\n"},
        {"an identity that is not one", Header() + "placed\t" + file + "\t1234-5-6-7\r\n"},
        {"an identity of no written file", Header() + "wrote\t" + file + id + "\r\n"},
        {"a hive that is not one", Header() + "regkey\tHKU\t1\r\n"},
        {"a value name with a line end", Header() + "regvalue\ta\rb\t-\t\r\n"},
        {"value data that is not hexadecimal", Header() + "regvalue\tDisplayName\t1\tXY\r\n"},
        {"a record after the commit", Header() + "commit\r\nfolder\t" + kTarget + "\\a\r\n"},
        {"a missing field", Header() + "aside\t" + file + "\r\n"},
        {"an unknown step", Header() + "delete\t" + file + "\r\n"},
        {"a good line after a bad one", Header() + "delete\t" + file + "\r\nfolder\t" + kTarget + "\r\n"},
    };
    for (const auto& c : cases) {
        TJournal journal;
        std::string reason;
        EXPECT_FALSE(ParseJournal(c.text, journal, reason)) << c.what;
        // A refusal has to say why; an empty reason would leave the caller nothing to report.
        EXPECT_FALSE(reason.empty()) << c.what;
        // Nothing read before the fault may remain, or a rollback could act on part of a refused
        // journal.
        EXPECT_TRUE(journal.Records.empty()) << c.what;
        // This matters for the record after the commit: the commit line is sound and read first,
        // yet the flag must not outlast the refusal.
        EXPECT_FALSE(journal.Committed) << c.what;
    }
}

TEST(SetupJournal, AcceptsTheFoldersOnTheWayToTheTargetAndTheGroup) {
    // A run into C:\Apps\Varnel with Apps missing makes both, and keeps C:\'s date.
    const std::string text = JournalHeaderLine(kTag, "c:\\apps\\varnel\\") + "times\tC:\\\t1\r\nfolder\tC:\\Apps\r\n" +
                             "folder\tC:\\APPS\\Varnel\r\ntimes\t" + kGroup.substr(0, 8) + "\t5\r\n";
    TJournal journal;
    std::string reason;
    // The last record is for C:\Users, the first eight characters of kGroup. It leads to the group
    // but not to the target, and this header names no group.
    EXPECT_FALSE(ParseJournal(text, journal, reason)) << "the group's parents are not the target's";
    // Only the header is exchanged: the text after its first line end is kept, so the named group
    // alone turns the refusal into acceptance.
    const std::string withGroup = JournalHeaderLine(kTag, "c:\\apps\\varnel\\", kGroup) + text.substr(text.find("\r\n") + 2);
    ASSERT_TRUE(ParseJournal(withGroup, journal, reason)) << reason;
    // All four records count, although their case differs from the header's: C:\APPS\Varnel is the
    // target c:\apps\varnel.
    EXPECT_EQ(journal.Records.size(), 4u);
}

TEST(SetupJournal, KeepsEveryHeaderOnOneLine) {
    TJournal journal;
    std::string reason;
    // Written raw, the line end would cut the header in two and the tab would begin another field.
    // The replaced characters leave a path that the parser refuses, so the altered name is not
    // taken for a real folder.
    EXPECT_FALSE(ParseJournal(JournalHeaderLine(kTag, "C:\\a\r\n\tb"), journal, reason));
    EXPECT_EQ(JournalHeaderLine(kTag, "C:\\a\r\n\tb", "C:\\g\n"), "varnel-setup-journal\t2\t" + kTag + "\tC:\\a???b\tC:\\g?\r\n");
}

TEST(SetupJournal, PlainFullPaths) {
    for (const char* path : {"C:\\", "C:\\a", "c:\\a\\b c\\d.txt", "C:\\a\\", "\\\\srv\\share\\a", "C:\\.a"})
        EXPECT_TRUE(IsPlainFullPath(path)) << path;
    // Windows drops dots and spaces at the end of a name, so "C:\a.\b" and "C:\a\b" would be one
    // file under two spellings, and comparing paths as text would miss it. Dot parts, doubled
    // backslashes and forward slashes are refused for the same reason.
    for (const char* path : {"", "C:", "a\\b", "C:a\\b", "C:\\a\\\\b", "C:\\.\\a", "C:\\a\\..", "\\\\?\\C:\\a",
                             "C:\\a\tb", "C:\\a/b", "C:\\a.\\b", "C:\\a \\b", "C:\\...", "\\\\\\"})
        EXPECT_FALSE(IsPlainFullPath(path)) << path;
    // "C:\" is three characters, so these paths have 260 and 259. The longer one no longer fits
    // MAX_PATH, whose 260 include the closing zero.
    EXPECT_FALSE(IsPlainFullPath("C:\\" + std::string(257, 'a')));
    EXPECT_TRUE(IsPlainFullPath("C:\\" + std::string(256, 'a')));
}

TEST(SetupJournal, BelowAFolderAsTheSystemComparesNames) {
    EXPECT_TRUE(IsAtOrBelow("C:\\Varnel\\a", "c:\\VARNEL\\"));
    // A folder counts as within itself, with or without the closing backslash.
    EXPECT_TRUE(IsAtOrBelow("C:\\Varnel", "C:\\Varnel\\"));
    EXPECT_TRUE(IsAtOrBelow("C:\\Varnel\\a", "C:\\"));
    // The match must end at a backslash: as bare text, "C:\VarnelOld\a" does begin with
    // "C:\Varnel".
    EXPECT_FALSE(IsAtOrBelow("C:\\VarnelOld\\a", "C:\\Varnel"));
    EXPECT_FALSE(IsAtOrBelow("C:\\Varnel", "C:\\Varnel\\a"));
    EXPECT_FALSE(IsAtOrBelow("D:\\Varnel\\a", "C:\\Varnel"));
    // An empty folder contains nothing; as a bare prefix it would match every path.
    EXPECT_FALSE(IsAtOrBelow("C:\\Varnel", ""));
}

}  // namespace
