// One run of setup.exe: its options, its log and how it ended. Interactive and
// unattended runs settle their outcome through SetOutcome, the one place that
// decides the exit code.
#pragma once

#include <string>

#include "app/command_line.h"
#include "app/install/run_log.h"
#include "app/install/run_outcome.h"

class TSetupRun {
public:
    explicit TSetupRun(TSetupOptions options) : options_(std::move(options)) {}

    const TSetupOptions& Options() const { return options_; }
    bool Unattended() const { return options_.Unattended(); }

    // The log of an unattended run, or of any run given /LOG; its first lines are the
    // start time and the command line.
    void OpenLog();
    // One line for the log, in the ANSI code page.
    void Note(const std::string& line) { log_.Line(line); }

    const TRunOutcome& Outcome() const { return outcome_; }
    void SetOutcome(const TRunOutcome& outcome);
    void SetOutcome(TExitCode code, const std::string& reason) { SetOutcome(TRunOutcome{code, reason}); }

    // The exit code of the process, noted as the log's last lines.
    int Finish();

private:
    TSetupOptions options_;
    TRunLog log_;
    TRunOutcome outcome_;
};
