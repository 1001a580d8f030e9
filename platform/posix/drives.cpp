/*
 * Answers drive queries from the drive map; only the readiness check touches the disk.
 */
#include "platform/drives.h"

#include <sys/stat.h>

#include "platform/posix/native_path.h"

namespace platform {

DriveType GetDriveType(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return DRIVE_TYPE_NO_ROOT_DIR;
    const auto drive = posix::FindDrive(path[0]);
    if (!drive) return DRIVE_TYPE_NO_ROOT_DIR;
    return drive->removable ? DRIVE_TYPE_REMOVABLE : DRIVE_TYPE_FIXED;
}

bool DiskAnswers(char upperLetter) {
    const auto drive = posix::FindDrive(upperLetter);
    if (!drive || !drive->ready) return false;
    // A mapping can outlive its folder, so a ready drive must still have a directory at its root.
    struct stat st {};
    return ::stat(drive->root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
