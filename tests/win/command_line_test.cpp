// The command line of setup.exe split as shell32's CommandLineToArgvW splits it:
// the system is the reference the ANSI splitter is held against.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Splits each sample line twice, once with SplitCommandLine and once through the system here, and
// expects equal lists. No expected result is written down, so a new sample needs only its line.
std::vector<std::string> SystemSplit(const std::string& line) {
    // Widens byte by byte, which holds for ASCII samples only.
    std::wstring wide(line.begin(), line.end());
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        std::wstring argument = arguments[i];
        result.emplace_back(argument.begin(), argument.end());
    }
    // Pointers and strings share one block, freed once the copies are made.
    LocalFree(arguments);
    return result;
}

TEST(SetupCommandLineSystem, SplitsAsShell32Does) {
    // In /DIR="C:\x\" /SILENT the backslash escapes the quote, so both words stay one argument.
    const char* lines[] = {
        "setup.exe /SILENT",
        "\"C:\\Program Files\\x\\setup.exe\" /DIR=\"C:\\Program Files\\Varnel\" /LOG",
        "\"C:\\dir\\\" /A",
        "setup.exe   /A \t /B  ",
        "setup.exe \"/DIR=C:\\a b\"",
        "setup.exe C:\\a\\\\b \"a\\\\\" b a\\\"b \"a\\\\\\\" b\"",
        "setup.exe /DIR=\"C:\\x\\\" /SILENT",
        "setup.exe \"\" x",
        "setup.exe \"a\"\"b c\"",
        "setup.exe \"a\"\"\"b\" c",
        "setup.exe \"a\"\"\"\"b\" c",
        "setup.exe \"unterminated arg",
        "setup.exe a\"b c\"d e",
    };
    for (const char* line : lines) EXPECT_EQ(SplitCommandLine(line), SystemSplit(line)) << line;
}

}  // namespace
