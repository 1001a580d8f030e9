// The start of setup.exe looks for the journal of a run that never finished: it is
// opened without following a link, with every folder on its way, and trusted only
// when it is a plain file whose owner and access list let no one but the accounts
// this run trusts write it, and when every record lies in the folders it names.
// Otherwise it is set aside through its own handle and nothing of it is undone.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/install/file_by_handle.h"
#include "app/install/journal_records.h"

enum class TUnfinishedRun {
    None,        // no journal
    Unfinished,  // a run that never finished: found, not yet undone
    RolledBack,  // a run that never finished, now undone
    Committed,   // a run that finished but not its clean-up: found, not yet cleaned up
    CleanedUp,   // a finished run's clean-up, now done
    Running,     // the journal of a run that is still going on: left alone
    Damaged,     // a journal that cannot be trusted: set aside, nothing undone
};

struct TUnfinishedReport {
    TUnfinishedRun Found = TUnfinishedRun::None;
    std::string Target;
    // The changes an undo would take back.
    size_t Changes = 0;
    // What could not be put back, or why the journal was not trusted.
    std::vector<std::string> Problems;
    // What FinishUnfinishedRun acts on.
    std::string Path;
    TJournal Journal;
    TFileHandle Handle;
};

// Looks for the journal at journalPath and decides whether it can be acted on; a
// journal that cannot is set aside already when this returns. elevated: the
// journal must be owned and writable by administrators and SYSTEM only.
TUnfinishedReport FindUnfinishedRun(const std::string& journalPath, bool elevated);
// Undoes the run that found names (or only cleans up after one that committed) and
// deletes its journal through its handle; step hears of each step undone.
void FinishUnfinishedRun(TUnfinishedReport& found, const std::function<void(const std::string&)>& step = {});
// Both at once.
TUnfinishedReport RollBackUnfinishedRun(const std::string& journalPath, bool elevated = false);
