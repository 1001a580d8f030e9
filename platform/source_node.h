// What the archive writer meets among its inputs, looked at before anything is
// opened: a FIFO would block the open for ever, a device would be read without end.
#pragma once

#include <cstdint>
#include <string>

#include "platform/destination.h"  // TNodeKind

namespace platform {

struct TSourceNode {
    // What the path leads to, links followed: File, Folder, Special, or Missing when
    // it cannot be reached (Reason says why). Never Link.
    TNodeKind Kind = TNodeKind::Missing;
    bool IsLink = false;     // the path itself is a symbolic link or a junction
    std::string LinkTarget;  // what the link states, as the user writes paths
    std::string Reason;      // the system's text when Kind is Missing
    bool Executable = false; // a file someone may run (POSIX execute bits); never on Windows
    // Identity of what the path leads to, for telling a folder met twice; both 0
    // where the system gives none.
    uint64_t Volume = 0;
    uint64_t Index = 0;
};

// path is Windows-style.
TSourceNode InspectSource(const std::string& path);

// The system's reason why path cannot be opened for reading; empty when it can.
std::string ReadFailureReason(const std::string& path);

// The system's reason why no file can be made in folder; empty when it does not tell.
std::string CreateFailureReason(const std::string& folder);

// A Windows-style path as the user writes paths on this system, in the ANSI code page
// like every text: /tmp/a for Z:\tmp\a on POSIX, the path itself on Windows.
std::string ShownPath(const std::string& windowsPath);

// A message with every Windows-style path in it shown as ShownPath shows it: on POSIX
// each "X:\" of a mapped drive begins a path, which runs to the first character no
// Windows path holds (: " < > | ? * or a line end). The text itself on Windows.
std::string ShownPathsIn(const std::string& text);

}  // namespace platform
