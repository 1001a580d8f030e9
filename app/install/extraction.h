// Extractor1 of the wizard window, kept behind plain functions: the engine's headers
// and the window's headers both name the dialog results (mrYes...), so no file
// includes both.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // When set, a key the user types is kept here for the rest of the run: the
    // survey before the copy and the copy are two operations of the engine, and an
    // archive that does not keep its key would have it asked for twice. The owner
    // wipes it.
    std::string* KeyMemory = nullptr;
};

// A file of the archive where the installation will put it.
struct TPlannedFile {
    std::string Path;
    int64_t Size = 0;
};

// Every file entry of the archive with its destination, before anything is written;
// failures as for ExtractInto.
std::vector<TPlannedFile> SurveyArchive(TExtractor& extractor, const TExtractionJob& job, TRunOutcome& failure);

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
