// The records of the installation journal and their text form. An installation
// writes one record before each step that changes the machine, so that a run that
// stops, or a process that dies, can be undone from what the journal holds.
//
// The journal is read back by a later start of setup.exe, which acts on the paths it
// holds: deleting, renaming and removing. Its content is therefore checked as if it
// came from anyone: every path must be a full, plain Windows path below the target
// folder or the Start-menu group the journal names (or a folder on the way to one of
// them, for the folders a run made and the dates it keeps), backups and staging
// folders must carry this run's tag, and a single bad line refuses the whole journal.
// Only a last line without its line end is passed over: that is the record a dying
// process did not finish, whose step was never taken.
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
    // replaces, or a Start-menu entry it removes); Identity is that file's.
    SetAside,
    // A new file was moved from the staging folder to its place; Identity is its.
    Placed,
    // A new file is about to be written in place by a step of its own (a shortcut);
    // the identity follows in a record of its own once the file is there.
    Written,
    // A copy of an existing file was kept beside it before it was rewritten;
    // Identity is the copy's.
    CopyKept,
    // An existing folder is about to change; Size is its last-write time (FILETIME)
    // before, which an undo gives back after its entries are as they were.
    FolderTimes,
    // The product's entry in the list of installed programs is about to be written:
    // Path is the hive ("HKCU" or "HKLM"), Size 1 when the key was there already.
    RegistryKey,
    // A value of that entry as it was before: Path is its name, Size its type (-1
    // when there was no such value), Backup its data.
    RegistryValue,
    // The installation is whole: what is left is only clean-up, never an undo.
    Committed,
};

// Which file a step made or kept, so that an undo acts on that file and on no other
// that came to have its name.
struct TFileIdentity {
    bool Known = false;
    uint32_t Volume = 0;
    uint64_t Index = 0;
    int64_t Size = 0;
    // Last-write time (FILETIME).
    int64_t Time = 0;

    bool operator==(const TFileIdentity&) const = default;
};

struct TJournalRecord {
    TJournalStep Step = TJournalStep::FolderMade;
    std::string Path;
    // The backup of SetAside and CopyKept; the data of RegistryValue.
    std::string Backup;
    // The time of FolderTimes; see RegistryKey and RegistryValue.
    int64_t Size = 0;
    TFileIdentity Identity;

    bool operator==(const TJournalRecord&) const = default;
};

struct TJournal {
    // Names this run's backups and staging folders ("vhe" and hexadecimal digits).
    std::string Tag;
    // The target folder; no record may lie outside it or the group.
    std::string Target;
    // The Start-menu group folder, empty when the run knew none.
    std::string Group;
    std::vector<TJournalRecord> Records;
    // A commit record was found: only the clean-up remains.
    bool Committed = false;
};

// The first line of a journal, and one line for a record; both end with CR LF. A
// Written record's identity, when known, goes on a line of its own after it.
std::string JournalHeaderLine(const std::string& tag, const std::string& target, const std::string& group = {});
std::string JournalRecordLine(const TJournalRecord& record);
std::string JournalIdentityLine(const std::string& path, const TFileIdentity& identity);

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

// A full Windows path without "." or ".." parts, parts ending in a dot or a blank
// (which the system would drop), wildcards, control characters or stray colons,
// shorter than the system's limit. A drive's root ("C:\") is one.
bool IsPlainFullPath(const std::string& path);
// Whether path is folder or lies below it, both plain full paths, compared as the
// system compares names (letters in either case; a final backslash does not count).
bool IsAtOrBelow(const std::string& path, const std::string& folder);
