// Extractor1 of the wizard window, kept behind plain functions: the engine's headers
// and the window's headers both name the dialog results (mrYes...), so no file
// includes both.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/install/preflight.h"
#include "app/install/run_outcome.h"

class TComponent;
class TExtractor;
class TInstallTransaction;

// The extractor with the settings stored with the wizard window, its progress event
// calling progress.
TExtractor* CreateWizardExtractor(TComponent* owner, std::function<void(TComponent*, int)> progress);

struct TExtractionJob {
    bool Overwrite = false;
    // No dialog of the engine: an existing file is kept unless Overwrite, and a
    // failure, a missing key or a missing segment ends the extraction.
    bool Unattended = false;
    std::string TargetFolder;
    std::string ArchivePath;
    // A file whose first line is the key; read each time the engine asks for one.
    std::optional<std::string> KeyFile;
    // One line for the run log per file written, kept or failed.
    std::function<void(const std::string&)> Note;
    // When set, every file is written into the run's staging folder beside its place
    // and put in place when complete, its folders made and what it replaces kept,
    // all through the transaction; the overwrite question is then asked here, as the
    // engine would ask it, since the engine only ever sees the staging folder.
    TInstallTransaction* Transaction = nullptr;
    // When set, a key the user types is kept here for the rest of the run, should
    // the engine ask again. The owner wipes it.
    std::string* KeyMemory = nullptr;
    // When set, each file is checked as its entry comes, before anything of it is
    // written (folders included); a refusal ends the extraction with the silent
    // abort and stays in Checks.
    TEntryChecks* Checks = nullptr;
};

// Every file entry of the archive with its destination, read before the copy only
// where that costs the user nothing: an archive in one segment file and not solid,
// read by a component of its own (no question, no other disk, nothing unpacked, the
// gauge and the wizard's extractor left alone). Unset for any other archive and when
// it cannot be read; the copy then checks each entry as it comes (Checks) and says
// what is wrong with the archive.
std::optional<std::vector<TPlannedFile>> SurveyArchiveIfFree(const TExtractionJob& job);

struct TExtractionResult {
    // Unset when every file was written or kept.
    std::optional<TRunOutcome> Failure;
    // The sum of the sizes of the archive's files, as its header states it.
    double ArchiveSize = 0;
};

// The run's settings, then every entry of the archive extracted. What went wrong is
// in the result when ExtractAll returns, and in failure before an exception leaves:
// the exception itself still goes on to the caller.
TExtractionResult ExtractInto(TExtractor& extractor, const TExtractionJob& job, TRunOutcome& failure);
