// One installation as a whole: every step that changes the machine goes through
// here and is written to the journal before it is taken, and the steps are either
// kept all together (Commit) or undone all together (RollBack). New files are made
// in a staging folder of the run beside their place and moved there only when they
// are complete; a file they replace is renamed to a backup name beside it first. A
// new name in a folder the run made (where nothing else can stand) is written in
// place instead: the engine gives a file its name only once it is complete.
//
// The journal is written ahead of the steps; it is flushed to the disk only before
// a step that changes or removes something that was there before (a run of new
// files shares one flush), since what a lost record leaves behind is then only a
// new file. A run that has no journal (no trusted place for one) still undoes
// itself when it fails, but a process that dies leaves its changes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/install/journal_records.h"

// A step of the installation that could not be taken; the run stops and is undone.
class EInstallStep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TInstallTransaction {
public:
    TInstallTransaction() = default;
    TInstallTransaction(const TInstallTransaction&) = delete;
    TInstallTransaction& operator=(const TInstallTransaction&) = delete;
    // A run that neither committed nor rolled back is rolled back; one whose commit
    // record is written is finished instead.
    ~TInstallTransaction();

    // Makes the journal at journalPath (empty: a run without a journal) for a run into
    // target, whose Start-menu group is group (may be empty); EInstallStep when it
    // cannot be made, or when one is there already (another installation is
    // running, or an unfinished one waits for the next start). elevated: the journal
    // gets the trusted folder's owner and access list, and so does the topmost
    // folder the run makes.
    void Begin(const std::string& journalPath, const std::string& target, const std::string& group = {},
               bool elevated = false);
    bool Active() const { return active_; }
    bool Journaled() const { return handle_ != nullptr; }
    // Whether any step has been recorded: a run that stops before it changed
    // anything has nothing to tell about its undoing.
    bool Changed() const { return !records_.empty(); }
    const std::string& Tag() const { return tag_; }
    // How often the journal was flushed to the disk.
    int Flushes() const { return flushes_; }

    // Before the first change to an existing folder: its last-write time, so that an
    // undo leaves it dated as it was. The steps below call it themselves.
    void KeepFolderTimes(const std::string& folder);
    // Makes every missing level of folder (a full path; a final backslash is fine).
    void MakeFolders(const std::string& folder);
    // Makes the one folder; false (nothing recorded as made) when it cannot be made,
    // or when its path cannot be kept track of.
    bool MakeFolder(const std::string& folder);
    // The run's staging folder inside folder (which ends with a backslash), made on
    // first use; its path ends with a backslash.
    std::string Staging(const std::string& folder);
    // Whether nothing can stand at path yet: its folder was made by this run and no
    // file has been put there under that name. Such a name need not be looked for.
    bool Fresh(const std::string& path) const;
    // Puts the complete file staged in place at dest, an existing file at dest first
    // renamed to its backup name. EInstallStep with the reason when it cannot; the
    // earlier file is then back in place. foundMissing: the caller found no file at
    // dest a moment ago, so it is not looked for again; one that came since makes the
    // step fail, as the new file never replaces what was not set aside.
    void Place(const std::string& staged, const std::string& dest, bool foundMissing = false);
    // Renames an existing plain file to its backup name, as deleting it would; false
    // when it cannot (it then stays).
    bool SetAside(const std::string& path);
    // Notes a file that a step is about to write in place; false, with nothing noted,
    // for a name the journal cannot keep track of (the caller writes nothing then), or
    // for one where something stands already. The file's identity is recorded with
    // the next step. fresh: a name that Fresh gave as free, not looked for again; the
    // writer makes the file under a name of its own and gives it this name only when
    // it is complete, so the name never shows a part of it.
    bool WillWrite(const std::string& path, bool fresh = false);
    // The file noted by WillWrite is complete: its identity goes into the journal now
    // rather than with the next step. file: the writer's own handle of it, still open
    // (the identity is read through it, not through the name); without it the file is
    // opened by its name. Once noted, a second call does nothing.
    void Written(void* file = nullptr) { NoteWritten(file); }
    // Keeps a copy of an existing file before it is rewritten in place; the copy is
    // made as a new file, and a name already taken stops the step before anything
    // is recorded.
    void KeepCopy(const std::string& path);
    // The product's entry in the list of installed programs is about to be written:
    // the hive ("HKCU" or "HKLM"), whether the key was there, and each value as it
    // was (type -1 for a value that was not there).
    struct TKeptValue {
        std::string Name;
        int64_t Type = -1;
        std::string Data;
    };
    void KeepRegistration(const std::string& hive, bool existed, const std::vector<TKeptValue>& values);

    // The installation is whole: the commit record is written and flushed, then the
    // backups, staging folders and the journal go. The lines are what could not be
    // removed. EInstallStep when the commit record cannot be written (nothing is
    // kept then: the caller rolls back).
    std::vector<std::string> Commit();
    // The commit record alone, written and flushed; Commit does it first.
    void WriteCommitRecord();
    // Undoes every recorded step, the last first; the lines are what could not be
    // put back.
    std::vector<std::string> RollBack();

private:
    void Record(const TJournalRecord& record, bool flush);
    void Flush();
    void Write(const std::string& line);
    void NoteWritten(void* file = nullptr);
    // The identity of the open file at path, the volume read once for its folder.
    bool IdentityInFolder(void* file, const std::string& path, TFileIdentity& identity);
    void EndJournal(std::vector<std::string>& problems);

    bool active_ = false;
    bool committed_ = false;
    bool elevated_ = false;
    void* handle_ = nullptr;
    bool dirty_ = false;
    int flushes_ = 0;
    std::string path_;
    std::string tag_;
    std::string target_;
    std::string group_;
    std::string pendingWrite_;
    std::vector<TJournalRecord> records_;
    std::map<std::string, std::string> staging_;
    // The volume of each folder that new files were put in, by NameKey: read once a
    // folder, not once a file.
    std::map<std::string, uint32_t> volumes_;
    std::set<std::string> notedFolders_;
    // Folders whose every level is there (made by the run or found).
    std::set<std::string> whole_;
    // The folders the run made and the files it put in place, as keys of NameKey.
    std::set<std::string> made_;
    std::set<std::string> placed_;
};

// Undoes the recorded steps of a journal, the last first; lines for what could not
// be put back. step, when given, hears of each step undone.
std::vector<std::string> UndoJournal(const TJournal& journal,
                                     const std::function<void(const std::string&)>& step = {});
// The clean-up of a committed run: backups that are still the run's, and staging
// folders, go; nothing is undone.
std::vector<std::string> CleanUpJournal(const TJournal& journal);
