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

// The ANSI code page of the program's 8-bit texts: names, paths, messages. The
// system's own (GetACP; POSIX: the one Wine would choose for the user's locale from
// LC_ALL, LC_CTYPE, LANG) unless SetAnsiCodePage chose another.
uint32_t AnsiCodePage();

// Makes codePage (one of Windows' ANSI code pages, 874 to 1258, or 65001 for UTF-8)
// the ANSI code page when this system converts it; false otherwise. Names then cross
// to and from the file system in it: on POSIX from and to the locale's encoding; on
// Windows through the wide functions, whatever the system's own code page is, and a
// name the system hands back that codePage cannot spell is an error where the ANSI
// functions would hand out a look-alike. 0 puts back the system's own code page (on
// Windows the ANSI functions too), as the program started.
bool SetAnsiCodePage(uint32_t codePage);

// Settles which time zone local times are converted in, once, at the start of a
// program that converts many (one for every file it extracts), before it starts any
// thread. POSIX: with TZ unset the C library looks at /etc/localtime again on every
// conversion to a calendar time; naming that file in TZ spares the look and gives the
// same times. A TZ that is set is left as it is. Windows: nothing to do.
void SettleLocalTimeZone();

// The system's temporary folder as the system gives it, ending in a backslash; ""
// when it gives none. POSIX: TMPDIR, else /tmp.
std::string GetTempPath();

// The version-information strings of an executable for the given names, from the
// first translation of its version resource, in the order of names; a name that is
// missing is left out, an empty value is kept. Values end at their terminator.
// False when the file has no readable version resource or no translation.
// Where the resource comes in several languages, the one the system loads for the
// user's language is read. Both ports read the file with platform/pe_version.h rather
// than the system's version library, which a program would have to import (and
// Windows looks for it beside the program first).
bool ReadVersionStrings(const std::string& fileName, const std::vector<std::string>& names,
                        std::vector<std::pair<std::string, std::string>>& values);

#ifdef _WIN32
inline std::string GetTempPathA() { return GetTempPath(); }
#endif

}  // namespace platform
