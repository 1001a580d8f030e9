// Small system services: clock, language, temporary folder, version information.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
// <windows.h> makes GetTempPath a macro; see files.h.
#undef GetTempPath
#endif

namespace platform {

// Millisecond counter that wraps around at 2^32 (GetTickCount).
uint32_t GetTickCount();

// The user default language identifier (0x0405 Czech, 0x0407 German, ...).
uint16_t GetUserDefaultLangID();

// The system's temporary folder as the system gives it; "" when it gives none.
std::string GetTempPath();

// The version-information strings of an executable for the given names, from the
// first translation of its version resource, in the order of names; a name that is
// missing is left out. False when the file has no readable version resource.
bool ReadVersionStrings(const std::string& fileName, const std::vector<std::string>& names,
                        std::vector<std::pair<std::string, std::string>>& values);

#ifdef _WIN32
inline std::string GetTempPathA() { return GetTempPath(); }
#endif

}  // namespace platform
