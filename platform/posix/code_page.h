// The POSIX port's side of the ANSI code page: which one the locale gives, and how the
// names of the file system (in the locale's multibyte encoding) read in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::posix {

// The ANSI code page that Wine gives a program under a POSIX locale name such as
// "cs_CZ.UTF-8", "zh_TW.Big5" or "sr_RS@latin": the language decides (the territory
// as well for Chinese), 1252 for every other one and for "C".
uint32_t CodePageOfLocale(const std::string& locale);

// The locale's multibyte encoding as iconv names it ("UTF-8", "ISO-8859-2"). The C
// locale's ASCII leaves no room for other names, so its names are taken as UTF-8, as
// Wine takes them.
const std::string& LocaleEncoding();

// How many bytes the character at text[at] takes in the locale's encoding (UTF-8 is
// read by its lead bytes; any other encoding counts single bytes). At least 1.
size_t LocaleCharLength(const std::string& text, size_t at);

}  // namespace platform::posix
