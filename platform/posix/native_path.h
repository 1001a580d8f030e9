// What the POSIX port shares between its files: the drive table and the native
// form of the current folder.
#pragma once

#include <optional>
#include <string>

namespace platform::posix {

struct DriveInfo {
    std::string root;
    bool removable = false;
    bool ready = true;
};

std::optional<DriveInfo> FindDrive(char letter);

std::string NativeCurrentDirectory();

}  // namespace platform::posix
