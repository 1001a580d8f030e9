// Drive type and readiness.
#pragma once

#include <string>

#ifdef _WIN32
// <windows.h> makes GetDriveType a macro; see files.h.
#undef GetDriveType
#endif

namespace platform {

// Values of GetDriveTypeA.
enum DriveType : unsigned {
    DRIVE_TYPE_UNKNOWN = 0,
    DRIVE_TYPE_NO_ROOT_DIR = 1,
    DRIVE_TYPE_REMOVABLE = 2,
    DRIVE_TYPE_FIXED = 3,
    DRIVE_TYPE_REMOTE = 4,
    DRIVE_TYPE_CDROM = 5,
    DRIVE_TYPE_RAMDISK = 6,
};

// The type of the drive that the path begins with ("A:", "A:\", "C:\dir").
DriveType GetDriveType(const std::string& path);

// True when a medium answers for the drive root "X:\" (the disk-space query
// succeeds), without any system box about a drive that is not ready.
bool DiskAnswers(char upperLetter);

#ifdef _WIN32
inline DriveType GetDriveTypeA(const std::string& path) { return GetDriveType(path); }
#endif

}  // namespace platform
