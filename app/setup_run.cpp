/*
 * Carries the log and the outcome of a run through to its exit code. OpenLog comes first, as notes
 * made before it are dropped; SetOutcome may be called again, and Finish reports the last outcome.
 */
#include "app/setup_run.h"

#include <windows.h>

#include <cstdio>

void TSetupRun::OpenLog() {
    // An interactive run without /LOG leaves the log closed. An unattended one without /LOG passes
    // Open an empty path, which selects the temporary folder.
    if (!options_.Unattended() && !options_.Log) return;
    // Without a log the run goes on: it is a record, not a condition.
    if (!log_.Open(options_.Log.value_or(std::string()))) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char started[64];
    std::snprintf(started, sizeof started, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    Note(std::string("Varnel HTML Editor Setup started ") + started);
    Note("Command line: " + LoggedCommandLine(options_));
    Note("Log: " + log_.Path());
}

void TSetupRun::SetOutcome(const TRunOutcome& outcome) {
    outcome_ = outcome;
    if (outcome.Installed())
        Note("Result: installed");
    else
        Note(std::string("Result: ") + ExitCodeMeaning(outcome.Code) + ": " + outcome.Reason);
}

int TSetupRun::Finish() {
    if (!outcome_.Installed()) Note("Outcome: " + outcome_.Reason);
    Note("Exit code: " + std::to_string(outcome_.ProcessExitCode()) + " (" + ExitCodeMeaning(outcome_.Code) + ")");
    return outcome_.ProcessExitCode();
}
