// How the reading commands print entries: dates, attribute letters, flag words, JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archiver/support/encoding.h"  // TDateTime

// "2024-05-17 14:03:22"; "-" for a value that is no date.
std::string IsoDateTime(TDateTime value);
// "RHSDA" letters of the Windows attributes, "-" for each one not set.
std::string AttributeLetters(int32_t attributes);
// "folder,enc" and so on; "-" for none.
std::string FlagWords(uint8_t flags);
// ["folder", "last-part", "encrypted"]
std::string JsonFlags(uint8_t flags);
// A JSON string literal of a text in the ANSI code page (as the archive's names and
// comment are); every character beyond ASCII is written as its \u escape, so the
// document is plain ASCII whatever the terminal takes.
std::string JsonString(const std::string& text);

// True when the arguments ask for help before any other parsing.
bool WantsHelp(const std::vector<std::string>& args);
