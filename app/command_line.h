// The options of setup.exe, kept free of any window so that they can be tested on
// their own. The program is an ANSI one: GetCommandLineA is split here by the rules
// that CommandLineToArgvW applies (shell32 has no ANSI form of it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits a command line into its arguments, the program's name first. The name runs
// to the next quote when it starts with one, else to the first blank. In the other
// arguments blanks and tabs outside quotes separate; quotes group and are removed;
// 2n backslashes before a quote become n and the quote acts, 2n+1 become n and a
// literal quote; backslashes anywhere else are literal; a quote right after a
// closing quote is literal.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

struct TSetupOptions {
    bool Silent = false;
    bool VerySilent = false;
    bool NoIcons = false;
    bool Overwrite = false;
    bool Help = false;
    // Forward slashes already turned into backslashes: both separate folders.
    std::optional<std::string> Dir;
    std::optional<std::string> KeyFile;
    // Set by /LOG; an empty text asks for the log's usual place in the temporary folder.
    std::optional<std::string> Log;
    // What was wrong with the command line; empty when nothing was.
    std::string Error;

    // No question and no dialog: the run takes every answer from the options.
    bool Unattended() const { return Silent || VerySilent; }
};

// Whether the path names its drive and starts at its root ("C:\..."), or is a UNC
// path: anything else would depend on the folder the program happens to start in.
bool IsFullPath(const std::string& path);

// The options among the arguments (the program's name left out). Names are compared
// without regard to case; a later option of the same name wins.
TSetupOptions ParseSetupOptions(const std::vector<std::string>& arguments);

// The options as a command line for the run log: only what was understood, values
// quoted. The key file is named but never read here.
std::string LoggedCommandLine(const TSetupOptions& options);

// The text of /? and /HELP (code page 1250): the options and the exit codes.
std::string SetupHelpText();
