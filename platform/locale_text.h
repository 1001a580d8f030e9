// Texts between the system's 8-bit code pages and the user's side of the machine: the
// terminal and the command line. On POSIX those speak the locale's multibyte encoding
// (normally UTF-8); on Windows the system's ANSI code page, so that only texts of
// another code page change there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// While it lives, a Windows console shows and reads texts in the ANSI code page, the
// code page the engine's texts are in; a console starts in the OEM code page, where
// every letter above 127 would come out as another one. The console's own code pages
// come back when it ends, as the console outlives the program. Nothing on POSIX.
class TAnsiConsoleScope {
public:
    TAnsiConsoleScope();
    ~TAnsiConsoleScope();
    TAnsiConsoleScope(const TAnsiConsoleScope&) = delete;
    TAnsiConsoleScope& operator=(const TAnsiConsoleScope&) = delete;

private:
    [[maybe_unused]] uint32_t FOutputCodePage = 0;  // 0: left as it was
    [[maybe_unused]] uint32_t FInputCodePage = 0;
};

// Stands for the ANSI code page (AnsiCodePage() in platform/system.h).
constexpr uint32_t kAnsiCodePage = 0;

// The text of codePage as the terminal shows it; a character it cannot show becomes
// '?'. For output only: nothing that goes back to the system.
std::string ToLocaleText(const std::string& text, uint32_t codePage = kAnsiCodePage);

// A text of the terminal in the ANSI code page, '?' standing for each character that
// the code page lacks: for messages about a text that cannot be used.
std::string ToAnsiText(const std::string& text);

// Exact conversions of ANSI texts to and from the terminal's encoding; false when a
// character has no place in the other one (out is then undefined).
bool AnsiToLocaleText(const std::string& ansi, std::string& out);
bool LocaleTextToAnsi(const std::string& text, std::string& out);

// The program's arguments, its own name left out, as the command line gave them: on
// POSIX in the locale's encoding; on Windows in UTF-8, read from the wide command
// line, which holds every character whatever the system's code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// An argument of ProgramArguments in the ANSI code page, exactly; false when a
// character has no place there, out then holding '?' in its place (for messages).
bool ArgumentToAnsi(const std::string& argument, std::string& out);

// An ANSI text as ProgramArguments gives arguments; a character the other side lacks
// becomes '?'.
std::string AnsiToArgument(const std::string& ansi);

// True when the text reads as characters of the terminal's encoding (a file written in
// another encoding may not), and that encoding's name ("UTF-8", "code page 1250").
bool IsLocaleText(const std::string& text);
std::string LocaleEncodingName();

// The text of codePage in UTF-16; a byte that stands for no character becomes U+FFFD.
std::u16string ToUtf16(const std::string& text, uint32_t codePage = kAnsiCodePage);

// A UTF-16 text in codePage, as the system's ANSI functions hand such texts out: a
// character that the code page lacks becomes '?' (or its nearest look-alike, where
// the system has one).
std::string FromUtf16(const std::u16string& text, uint32_t codePage = kAnsiCodePage);

}  // namespace platform
