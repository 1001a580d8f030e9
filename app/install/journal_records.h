// The records of the installation journal and their text form. An installation
// writes one record before each step that changes the machine, so that a run that
// stops, or a process that dies, can be undone from what the journal holds.
//
// The journal is read back by a later start of setup.exe, which acts on the paths it
// holds: deleting, renaming and removing. Its content is therefore checked as if it
// came from anyone: every path must be a full, plain Windows path, backups and
// staging folders must carry this run's tag, and a single bad line refuses the whole
// journal. Only a last line without its line end is passed over: that is the record
// a dying process did not finish, whose step was never taken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TJournalStep {
    // A folder that did not exist was made.
    FolderMade,
    // A folder of this run's own, where the new files are written before they are
    // put in place.
    StagingMade,
    // An existing file was renamed to a backup name beside it (an installed file it
    // replaces, or a Start-menu entry it removes).
    SetAside,
    // A new file was moved from the staging folder to its place; Size is its size.
    Placed,
    // A new file was written in place by a step of its own (a shortcut).
    Written,
    // A copy of an existing file was kept beside it before it was rewritten.
    CopyKept,
    // An existing folder is about to change; Size is its last-write time (FILETIME)
    // before, which an undo gives back after its entries are as they were.
    FolderTimes,
};

struct TJournalRecord {
    TJournalStep Step = TJournalStep::FolderMade;
    std::string Path;
    // The backup of SetAside and CopyKept.
    std::string Backup;
    // The size of a Placed file, the time of FolderTimes.
    int64_t Size = 0;

    bool operator==(const TJournalRecord&) const = default;
};

struct TJournal {
    // Names this run's backups and staging folders ("vhe" and hexadecimal digits).
    std::string Tag;
    // The target folder, for the log and the messages.
    std::string Target;
    std::vector<TJournalRecord> Records;
};

// The first line of a journal, and one line for a record; both end with CR LF.
std::string JournalHeaderLine(const std::string& tag, const std::string& target);
std::string JournalRecordLine(const TJournalRecord& record);

// Parses and checks a whole journal; false with the reason when any of it is wrong.
bool ParseJournal(const std::string& text, TJournal& journal, std::string& reason);

// A tag for a new run, from two numbers that differ between runs.
std::string MakeJournalTag(uint32_t process, uint32_t time);
// Where a run keeps what a file replaced: beside it, with the tag in its name.
std::string BackupNameFor(const std::string& path, const std::string& tag);
// Where a run keeps a copy of a file it rewrites in place: beside it, with the tag;
// not the backup name, which the same file may have taken when it was replaced.
std::string CopyNameFor(const std::string& path, const std::string& tag);
// The staging folder of this run inside folder (which ends with a backslash); no
// trailing backslash.
std::string StagingFolderFor(const std::string& folder, const std::string& tag);

// A full Windows path without "." or ".." parts, wildcards, control characters or
// stray colons, shorter than the system's limit.
bool IsPlainFullPath(const std::string& path);
