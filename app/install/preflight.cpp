/*
 * Decides whether the planned paths fit the system's length limits and whether the target's drive
 * has room for the files. Each path is made absolute and measured with the run's temporary names
 * added; free space is then asked of the nearest existing folder, and file sizes are summed in
 * whole allocation units. CheckBeforeInstalling does this for a complete list, while TEntryChecks
 * keeps a running sum and its first refusal between calls. An empty result means no objection,
 * which includes a drive that could not be measured.
 */
#include "app/install/preflight.h"

#include <windows.h>

#include <algorithm>

#include "app/install/journal_records.h"

namespace {

// MAX_PATH less its terminator; a folder must leave room for an 8.3 name.
constexpr size_t kLongestPath = MAX_PATH - 1;
constexpr size_t kLongestFolder = MAX_PATH - 13;

// Keeps the trailing backslash, so FolderOf and NameOf joined give the path back; without a
// backslash the folder is empty and the name is the whole path.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The buffer is far larger than MAX_PATH, so that an overlong path can still be expanded and then
// measured. When expansion fails, the path comes back as given.
std::string FullPath(const std::string& path) {
    char full[4096] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return path;
    return std::string(full, length);
}

// The nearest folder of path that exists: free space is asked of it.
std::string ExistingAncestor(std::string folder) {
    for (;;) {
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return folder;
        if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
        const size_t slash = folder.find_last_of('\\');
        if (slash == std::string::npos || slash + 1 >= folder.size()) return folder;
        folder.resize(slash + 1);
    }
}

bool MeasureDrive(const std::string& folder, TRoom& room) {
    ULARGE_INTEGER available;
    // This is the space available to the calling user, so a disk quota is taken into account.
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return false;
    room.Free = static_cast<int64_t>(available.QuadPart);
    char root[MAX_PATH + 1] = {};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    // The cluster size is asked of the volume's root, which can be a mounted folder and not just a
    // drive letter.
    if (GetVolumePathNameA(folder.c_str(), root, sizeof root) &&
        GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
        room.Cluster = static_cast<int64_t>(sectorsPerCluster) * bytesPerSector;
    }
    // Failing to learn the cluster size does not fail the measurement, but the rounding needs a
    // positive unit.
    if (room.Cluster <= 0) room.Cluster = 4096;
    return true;
}

}  // namespace

// With 4096-byte clusters, 5000 bytes become 8192 and 4096 stay 4096. A negative size counts as 0,
// and without a positive cluster the size is returned unrounded.
int64_t RoundUpToCluster(int64_t size, int64_t cluster) {
    if (size <= 0 || cluster <= 0) return size < 0 ? 0 : size;
    return (size + cluster - 1) / cluster * cluster;
}

// Works in whole tenths to avoid floating point: 1100000 bytes are 10 full tenths and a remainder,
// so "1,1" when rounded up and "1,0" when rounded down. RoomRefusal rounds the need up and the
// free space down, so that rounding cannot hide a shortage.
std::string MegabytesText(int64_t bytes, bool roundUp) {
    constexpr int64_t kMegabyte = 1024 * 1024;
    int64_t tenths = bytes * 10 / kMegabyte;
    if (roundUp && tenths * kMegabyte < bytes * 10) ++tenths;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

namespace {

std::optional<TPreflightRefusal> PathRefusal(const std::string& file, const std::string& tag) {
    const std::string path = FullPath(file);
    const std::string folder = FolderOf(path);
    // Longest first: the staging folder and the backup name beside every file.
    const std::string stagingName = StagingFolderFor("", tag) + "\\";
    // Both names are built with an empty first argument, to learn how many characters they add.
    const size_t backupExtra = BackupNameFor("", tag).size();
    const size_t longest = std::max(path.size() + backupExtra, folder.size() + stagingName.size() + NameOf(path).size());
    // The staging folder has its own, shorter limit, so a short file name in a very deep folder
    // can be refused although the full path would fit.
    if (longest <= kLongestPath && folder.size() + stagingName.size() <= kLongestFolder) return std::nullopt;
    TPreflightRefusal refusal;
    refusal.Message =
        "Cesta k souboru " + path + " by byla del\232\355, ne\236 syst\351m dovoluje. Zvolte krat\232\355 c\355lovou cestu.";
    refusal.LogText = "the path " + path + " would be longer than the system allows (" + std::to_string(longest) +
                      " characters with the installation's temporary names, at most " + std::to_string(kLongestPath) +
                      ")";
    return refusal;
}

TPreflightRefusal RoomRefusal(const std::string& full, const TRoom& room) {
    TPreflightRefusal refusal;
    refusal.Message = "Na disku nen\355 dost m\355sta pro instalaci do " + full + ".\r\nInstalace pot\370ebuje " +
                      MegabytesText(room.Needed, true) + " MB, voln\375ch je " + MegabytesText(room.Free, false) +
                      " MB.";
    refusal.LogText = "not enough room on the drive of " + full + ": the installation needs " +
                      MegabytesText(room.Needed, true) + " MB (" + std::to_string(room.Needed) + " bytes in " +
                      std::to_string(room.Cluster) + "-byte allocation units), " + MegabytesText(room.Free, false) +
                      " MB (" + std::to_string(room.Free) + " bytes) are free";
    return refusal;
}

// What a file takes on the drive, less what the file it replaces gave back.
int64_t RoomFor(int64_t size, std::optional<int64_t> replaced, int64_t cluster) {
    // The result is negative when the new file is smaller: 5000 bytes replacing 10000 at 4096 per
    // cluster give 8192 - 12288 = -4096, which lowers the sum.
    return RoundUpToCluster(size, cluster) - (replaced ? RoundUpToCluster(*replaced, cluster) : 0);
}

// Unset for a missing path and for a folder, so neither counts as a file to keep or replace.
std::optional<int64_t> ExistingSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

}  // namespace

std::optional<TPreflightRefusal> CheckBeforeInstalling(const std::string& target, const std::vector<TPlannedFile>& files,
                                                       bool keepExisting, const std::string& tag, TRoom& room) {
    const std::string full = FullPath(target);
    for (const TPlannedFile& file : files)
        if (auto refusal = PathRefusal(file.Path, tag)) return refusal;
    if (!MeasureDrive(ExistingAncestor(full), room)) return std::nullopt;
    room.Needed = 0;
    for (const TPlannedFile& file : files) {
        const std::optional<int64_t> existing = ExistingSize(file.Path);
        if (keepExisting && existing) continue;
        room.Needed += RoomFor(file.Size, existing, room.Cluster);
    }
    // A need exactly equal to the free space passes.
    if (room.Needed <= room.Free) return std::nullopt;
    return RoomRefusal(full, room);
}

const std::optional<TPreflightRefusal>& TEntryChecks::Check(const std::string& path, int64_t size,
                                                            std::optional<int64_t> replaced) {
    // The first refusal is final: later files are neither checked nor added to the sum.
    if (refusal_) return refusal_;
    if ((refusal_ = PathRefusal(path, tag_))) return refusal_;
    // Free space is read once and must stay that first figure. Needed already includes the earlier
    // files, so measuring again after they were written would count them twice.
    if (!measured_) {
        measured_ = true;
        measurable_ = MeasureDrive(ExistingAncestor(FullPath(target_)), room_);
    }
    if (!measurable_) return refusal_;
    room_.Needed += RoomFor(size, replaced, room_.Cluster);
    if (room_.Needed > room_.Free) refusal_ = RoomRefusal(FullPath(target_), room_);
    return refusal_;
}
