// Helpers the commands share: option parsing, numbers with size suffixes, paths as
// the engine takes them, key input.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/exceptions.h"

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Stopped by Ctrl-C where that is no signal (Windows), as a shell reports an interrupt.
constexpr int kExitInterrupted = 130;

// Bad usage: the tool shows the text and a hint to --help, and exits with 2.
class EUsage : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EUsage"; }
};

struct TParsedArgs {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values;  // "--name" -> value
    std::set<std::string> Flags;                // "--name"
    std::map<std::string, std::vector<std::string>> Lists;  // "--name" given any number of times
    bool Has(const std::string& name) const { return Values.count(name) || Flags.count(name) || Lists.count(name); }
};

// Options take the forms "--name VALUE", "--name=VALUE" and "--flag"; "--" ends the
// options. An option that is neither a value option nor a flag, a missing value or
// an option given twice raises EUsage; list options may come any number of times.
TParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                      const std::set<std::string>& flagOptions, const std::set<std::string>& listOptions = {});

// ParseArgs for a command's own options plus --code-page N, which every command
// takes. The code page becomes the ANSI code page (the system's own without it), and
// then the positional arguments and option values, as platform::ProgramArguments
// gives them, are converted into it: from here on the tool holds texts as the engine
// does. An argument with a character that the code page lacks raises Exception; a
// code page this system cannot use raises EUsage.
TParsedArgs ParseCommandLine(const std::vector<std::string>& args, std::set<std::string> valueOptions,
                             const std::set<std::string>& flagOptions, const std::set<std::string>& listOptions = {});

// The help lines of --code-page.
extern const char* const kCodePageHelp;

// A text in the ANSI code page as the terminal shows it. Everything the tool prints
// goes through it.
std::string Shown(const std::string& text);
// A failure's text as the terminal shows it, the paths in it as the user writes them.
std::string ShownError(const std::string& text);

// A decimal number, optionally followed by K, M or G (binary multiples), between low
// and high; otherwise EUsage naming the option.
int64_t ParseNumber(const std::string& text, const std::string& option, int64_t low, int64_t high);

// The path given on the command line as the engine takes it: absolute and
// Windows-style (on POSIX through the drive map, so that / is Z:\).
std::string EnginePath(const std::string& argument);

// An engine path as the user writes such paths (native on POSIX), in the ANSI code
// page like every text of the tool.
std::string DisplayPath(const std::string& enginePath);

// The first line of the file, without its line end; raises Exception when the file
// cannot be read or the line is empty. The key is never part of any message.
std::string ReadKeyFile(const std::string& path);

// True when the stream is a terminal (stdout 1, stderr 2).
bool IsTerminal(int stream);
