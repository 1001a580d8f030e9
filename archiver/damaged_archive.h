// The one way a damaged archive is refused: EArchiver with a text that starts with
// "Damaged archive: " and says where, what was expected and what was found.
#pragma once

#include <string>

// Raises EArchiver("Damaged archive: " + detail).
[[noreturn]] void RaiseDamagedArchive(const std::string& detail);

// The name in double quotes, as the texts show entry and file names.
std::string Quoted(const std::string& name);
