// How a run of setup.exe ended: the exit code and the reason, kept in one place for
// the log, the registration and the process's exit. Interactive runs report the
// same codes as unattended ones.
#pragma once

#include <string>

enum class TExitCode : int {
    Installed = 0,
    // Install script missing or invalid, archive missing or not an archive, a wrong
    // command line.
    CouldNotStart = 1,
    // The user ended the wizard, or cancelled one of its dialogs, before the end.
    Cancelled = 2,
    // Damaged block, missing segment, a file that cannot be written.
    CopyFailed = 3,
    // The target folder cannot be made or written.
    TargetFailed = 4,
    // The archive is enciphered and no key, or a wrong one, was given.
    KeyMissing = 5,
};

struct TRunOutcome {
    // Until a run ends otherwise, leaving the wizard is the user's choice.
    TExitCode Code = TExitCode::Cancelled;
    std::string Reason = "the wizard was ended before the installation completed";

    int ProcessExitCode() const { return static_cast<int>(Code); }
    bool Installed() const { return Code == TExitCode::Installed; }
};

// A short English name of the code for the log ("installed", "could not start"...).
const char* ExitCodeMeaning(TExitCode code);
