#include <windows.h>

#include <cctype>

#include "platform/drives.h"
#include "platform/win32/handle.h"
#include "platform/win32/names.h"

namespace platform {

DriveType GetDriveType(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        const char root[] = {path[0], ':', '\\', '\0'};
        return static_cast<DriveType>(::GetDriveTypeA(root));
    }
    if (!win32::WideNames()) return static_cast<DriveType>(::GetDriveTypeA(path.c_str()));
    std::wstring wide;
    return static_cast<DriveType>(win32::ToWide(path, wide) ? ::GetDriveTypeW(wide.c_str()) : DRIVE_NO_ROOT_DIR);
}

bool DiskAnswers(char upperLetter) {
    const char root[] = {static_cast<char>(std::toupper(static_cast<unsigned char>(upperLetter))), ':', '\\', '\0'};
    // No "drive not ready" box from the system while the medium is asked.
    win32::ScopedErrorMode quiet(SEM_FAILCRITICALERRORS);
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    return ::GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &clusters) != 0;
}

}  // namespace platform
