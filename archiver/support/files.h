// File, folder, drive and version-information queries by Windows-style path. The
// queries that the engine asks about files it may not be able to read (date, size,
// version strings) never raise: they answer 0 or nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "archiver/support/encoding.h"  // TDateTime
#include "archiver/support/string_list.h"

// The version-string names that ReadVersionInfo asks for, in this order.
inline constexpr std::array<std::string_view, 12> VersionInfoKeys = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "OriginalFileName",
    "ProductName", "ProductVersion",  "Author",      "Comment",      "SFXCodeSize",    "TagInfoSize",
};

// The path can be queried and carries the directory attribute.
bool DirectoryExists(const std::string& path);

// Last-write time in local time at two-second resolution; 0 when the file cannot be
// opened or its time cannot be read.
TDateTime GetFileDateTime(const std::string& fileName);

// Size in bytes; 0 when the file does not exist or cannot be opened. A file of 2 GiB
// or more reads as 2^31 - 1.
int32_t GetFileSizeByName(const std::string& fileName);

// The system's temporary folder ending in '\'; "c:\" when the system gives none.
void GetTempDirectory(std::string& directory);
std::string GetTempDirectory();

// True when a medium answers for the drive. Letters a..z count as A..Z; any other
// character raises Exception("Not a valid drive ID").
bool CheckDriveReady(char letter);

// Clears the list, then adds "name=value" for every VersionInfoKeys name that the
// file's version resource holds with a non-empty value. A file without a readable
// version resource leaves the list empty.
void ReadVersionInfo(const std::string& fileName, TStringList& list);
