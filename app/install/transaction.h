// One installation as a whole: every step that changes the machine goes through
// here, is written to the journal and flushed before it is taken, and is either
// kept all together (Commit) or undone all together (RollBack). New files are made
// in a staging folder of the run beside their place and moved there only when they
// are complete; a file they replace is renamed to a backup name beside it first.
//
// The journal lives in the user's own local application data, where the next start
// of setup.exe finds it whatever target was chosen, and where no other user can
// change what a rollback would act on.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/install/journal_records.h"

// A step of the installation that could not be taken; the run stops and is undone.
class EInstallStep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The journal's file, %LOCALAPPDATA%\Varnel HTML Editor Setup\setup.journal; empty
// when the system names no local application data folder.
std::string JournalPath();

class TInstallTransaction {
public:
    TInstallTransaction() = default;
    TInstallTransaction(const TInstallTransaction&) = delete;
    TInstallTransaction& operator=(const TInstallTransaction&) = delete;
    // A run that neither committed nor rolled back is rolled back.
    ~TInstallTransaction();

    // Makes the journal at journalPath; EInstallStep when it cannot be made, or when
    // one is there already (another installation is running, or an unfinished one
    // waits for the next start).
    void Begin(const std::string& journalPath, const std::string& target);
    bool Active() const { return handle_ != nullptr; }
    // Whether any step has been recorded: a run that stops before it changed
    // anything has nothing to tell about its undoing.
    bool Changed() const { return !records_.empty(); }
    const std::string& Tag() const { return tag_; }

    // Before the first change to an existing folder: its last-write time, so that an
    // undo leaves it dated as it was. The steps below call it themselves.
    void KeepFolderTimes(const std::string& folder);
    // Makes every missing level of folder (a full path; a final backslash is fine).
    void MakeFolders(const std::string& folder);
    // Makes the one folder; false (nothing recorded as made) when it cannot be made.
    bool MakeFolder(const std::string& folder);
    // The run's staging folder inside folder (which ends with a backslash), made on
    // first use; its path ends with a backslash.
    std::string Staging(const std::string& folder);
    // Puts the complete file staged in place at dest, an existing file at dest first
    // renamed to its backup name. EInstallStep with the reason when it cannot; the
    // earlier file is then back in place.
    void Place(const std::string& staged, const std::string& dest, int64_t size);
    // Renames an existing file to its backup name, as deleting it would; false when
    // it cannot be renamed (it then stays).
    bool SetAside(const std::string& path);
    // Notes a file that a step is about to write in place; false, with nothing noted,
    // for a name no file can have (the step then fails as it would anyway).
    bool WillWrite(const std::string& path);
    // Keeps a copy of an existing file before it is rewritten in place.
    void KeepCopy(const std::string& path);

    // The installation is whole: backups, staging folders and the journal go. The
    // lines are what could not be removed.
    std::vector<std::string> Commit();
    // Undoes every recorded step, the last first; the lines are what could not be
    // put back.
    std::vector<std::string> RollBack();

private:
    void Record(const TJournalRecord& record);
    void Close();

    void* handle_ = nullptr;
    std::string path_;
    std::string tag_;
    std::vector<TJournalRecord> records_;
    std::map<std::string, std::string> staging_;
    std::set<std::string> notedFolders_;
};

// Undoes the recorded steps of a journal, the last first; lines for what could not
// be put back.
std::vector<std::string> UndoJournal(const TJournal& journal);

// What the start of setup.exe found of an earlier run.
enum class TUnfinishedRun {
    None,        // no journal
    RolledBack,  // a run that never finished, now undone
    Running,     // the journal of a run that is still going on: left alone
    Damaged,     // a journal that cannot be trusted: put aside, nothing undone
};

struct TUnfinishedReport {
    TUnfinishedRun Found = TUnfinishedRun::None;
    std::string Target;
    // What could not be put back, or why the journal was not trusted.
    std::vector<std::string> Problems;
};

// Looks for the journal of a run that never finished and rolls that run back.
TUnfinishedReport RollBackUnfinishedRun(const std::string& journalPath);
