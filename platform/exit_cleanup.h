// Files that must not outlive the process: a temporary file of deciphered data, an
// archive or an extracted file still being written under a name of its own. Unwinding
// removes them in the normal way. A program that calls CleanUpOnTerminationSignals at
// its start also has them removed when it is interrupted, terminated, hung up or quit
// (POSIX signals; console Ctrl-C, Ctrl-Break and closing on Windows). A kill that
// nothing can catch still leaves them, under names that never pass for a finished file.
#pragma once

#include <string>

namespace platform {

class TRemoveAtAbnormalExit {
public:
    // path is a Windows-style path.
    explicit TRemoveAtAbnormalExit(const std::string& path);
#ifndef _WIN32
    // The file name in the folder open as dirFd, which must stay open while this
    // lives: a folder renamed or replaced meanwhile does not send the removal elsewhere.
    TRemoveAtAbnormalExit(int dirFd, const std::string& nativeName);
#endif
    ~TRemoveAtAbnormalExit();
    TRemoveAtAbnormalExit(const TRemoveAtAbnormalExit&) = delete;
    TRemoveAtAbnormalExit& operator=(const TRemoveAtAbnormalExit&) = delete;

private:
    int slot_ = -1;
};

// Held while a file is created and registered, or renamed and forgotten: the removal
// on a signal sees both steps or neither, never a file made but not yet known, nor a
// name that was given to the finished file a moment ago. Nests.
class TExitCleanupHold {
public:
    TExitCleanupHold();
    ~TExitCleanupHold();
    TExitCleanupHold(const TExitCleanupHold&) = delete;
    TExitCleanupHold& operator=(const TExitCleanupHold&) = delete;
};

// Call first thing in main, before any other thread starts. POSIX: SIGINT, SIGTERM,
// SIGHUP and SIGQUIT (those the process does not ignore) are taken by a thread of
// their own, which removes the registered files and then ends the process as the
// signal would have. Windows: the first Ctrl-C or Ctrl-Break asks the running
// operation to stop (StopRequested) so that unwinding removes what it made; closing
// the console, or a second Ctrl-C, removes what can be removed and ends the process.
void CleanUpOnTerminationSignals();

// While one lives, an operation that writes files runs: on Windows the first Ctrl-C
// asks it to stop (StopRequested) instead of ending the process, so that it unwinds
// and removes what it made - the files being written aside by the engine among them.
// Nothing on POSIX, where the signal's thread removes the registered files itself.
class TStoppableOperation {
public:
    TStoppableOperation();
    ~TStoppableOperation();
    TStoppableOperation(const TStoppableOperation&) = delete;
    TStoppableOperation& operator=(const TStoppableOperation&) = delete;
};

// True once the user asked the program to stop (Windows console events); never on
// POSIX, where the signal ends the process itself.
bool StopRequested();

// The operation that checked StopRequested has unwound: the console handler waiting
// for it may let the process end.
void StopCompleted();

}  // namespace platform
