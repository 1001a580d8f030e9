#include "platform/drive_map.h"

// Windows knows its drives: paths need no translation and nothing can be mapped.
namespace platform {

void MapDrive(char, const std::string&, bool, bool) {}
void UnmapDrive(char) {}
void SetDriveReady(char, bool) {}
std::string ToNativePath(const std::string& windowsPath) { return windowsPath; }
std::string FromNativePath(const std::string& nativePath) { return nativePath; }

}  // namespace platform
