// The checks before an installation writes anything: room on the target's drive and
// paths the system can make. A refusal carries the Czech message for the user and
// the figures for the run log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>


struct TPreflightRefusal {
    // Room: the target folder cannot take the files; a path: the system cannot make it.
    std::string Message;
    std::string LogText;
};

// A file of the archive where the installation will put it.
struct TPlannedFile {
    std::string Path;
    int64_t Size = 0;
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
// room; a file that is replaced frees its own.
std::optional<TPreflightRefusal> CheckBeforeInstalling(const std::string& target, const std::vector<TPlannedFile>& files,
                                                       bool keepExisting, const std::string& tag, TRoom& room);

// The same checks one file at a time, as the extraction comes to each entry, for an
// archive whose entries cannot all be read beforehand without a cost to the user.
// The drive is measured when the first file comes; the room needed adds up.
class TEntryChecks {
public:
    TEntryChecks(std::string target, std::string tag) : target_(std::move(target)), tag_(std::move(tag)) {}

    // The file at path, size bytes, replacing a file of replaced bytes (none when
    // unset). A refusal is kept and returned.
    const std::optional<TPreflightRefusal>& Check(const std::string& path, int64_t size,
                                                  std::optional<int64_t> replaced);
    const std::optional<TPreflightRefusal>& Refusal() const { return refusal_; }
    const TRoom& Room() const { return room_; }

private:
    std::string target_;
    std::string tag_;
    bool measured_ = false;
    bool measurable_ = false;
    TRoom room_;
    std::optional<TPreflightRefusal> refusal_;
};
