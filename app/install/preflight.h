// The checks before an installation writes anything: room on the target's drive and
// paths the system can make. A refusal carries the Czech message for the user and
// the figures for the run log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/install/extraction.h"

struct TPreflightRefusal {
    // Room: the target folder cannot take the files; a path: the system cannot make it.
    std::string Message;
    std::string LogText;
};

struct TRoom {
    int64_t Needed = 0;
    int64_t Free = 0;
    int64_t Cluster = 0;
};

// Bytes that size takes on a drive of the given allocation unit.
int64_t RoundUpToCluster(int64_t size, int64_t cluster);
// Megabytes with one decimal and a Czech decimal comma, rounded up or down.
std::string MegabytesText(int64_t bytes, bool roundUp);

// Checks the planned files against the drive of target (which need not exist yet)
// and against the system's path limits, allowing for the run's staging folders and
// backup names (tag). Files that exist and are to be kept (keepExisting) take no
// room. The replaced files are not counted off: they are kept until the run is whole.
std::optional<TPreflightRefusal> CheckBeforeInstalling(const std::string& target, const std::vector<TPlannedFile>& files,
                                                       bool keepExisting, const std::string& tag, TRoom& room);
