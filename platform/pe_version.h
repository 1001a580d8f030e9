// Reads the version-information strings of a Windows executable straight from its
// bytes (PE headers, section table, resource tree, VS_VERSIONINFO), without asking
// the system. Both ports answer ReadVersionStrings with it; on Windows the tests hold
// it against the system's own version functions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/stream.h"

namespace platform {

// Same contract as ReadVersionStrings: the values of the given names from the string
// table of the first translation, in the order of names, missing names left out;
// false when the file holds no readable version resource. Malformed input of any
// kind gives false or fewer values, never a read outside the file.
// Of several languages of the version resource, the one the system would load for
// the user's language is read (GetUserDefaultLangID in the first form).
bool ReadPeVersionStrings(TStream& file, const std::vector<std::string>& names,
                          std::vector<std::pair<std::string, std::string>>& values);
bool ReadPeVersionStrings(TStream& file, const std::vector<std::string>& names,
                          std::vector<std::pair<std::string, std::string>>& values, uint16_t userLanguage);

}  // namespace platform
