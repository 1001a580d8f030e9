// Where Windows-style paths live on this machine. On Windows this is the identity;
// on POSIX a drive letter maps to a root folder the way Wine maps them (Z: is /),
// and tests may map other letters to folders of their own.
#pragma once

#include <string>

namespace platform {

// Map a drive letter to a native root folder; removable drives can be declared
// not ready. Does nothing on Windows.
void MapDrive(char letter, const std::string& nativeRoot, bool removable = false, bool ready = true);
void UnmapDrive(char letter);
void SetDriveReady(char letter, bool ready);

// The native path for a Windows-style path; "" when its drive is not mapped and for
// network names. "." and ".." are resolved and never lead above the drive's root; a
// path without a drive is taken relative to the current folder. Letters and names
// keep their case: unlike Wine, no case-insensitive lookup is made.
// Windows: the text unchanged.
std::string ToNativePath(const std::string& windowsPath);

// The Windows-style path for a native path (POSIX: the mapped drive with the longest
// matching root, else Z:). Windows: the text unchanged.
std::string FromNativePath(const std::string& nativePath);

}  // namespace platform
