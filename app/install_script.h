// The install script install.ini as the wizard reads it, kept free of any window so
// that it can be tested on its own. The script is read strictly line by line:
//
//   line 1        ignored             | section 1 (Memo1) up to a separator line
//   line 2        window caption      | section 2 (Memo2) up to a separator line
//   line 3        separator (tested)  | section 3 (Memo3) up to a separator line
//   line 4        product title       | TRUE/FALSE for Button5, separator (tested)
//   line 5        web address         | TRUE/FALSE for Button6, separator (tested)
//   line 6        archive file name   | proposed target folder, separator (tested)
//   lines 7, 8    ignored             | nothing after that is read
//
// A line ends at CR; one LF right after the CR belongs to the line end, any other LF
// is text. Ctrl-Z or the end of the data ends the script; reading past the end gives
// empty lines. Nothing is trimmed and every comparison is exact.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kScriptSeparator = "$$$*$$$";

struct TInstallScript {
    std::string Caption;
    std::string ProductTitle;
    std::string WebAddress;
    std::string ArchiveFileName;
    // Each section's lines, every one followed by CR LF.
    std::string Memo1;
    std::string Memo2;
    std::string Memo3;
    // Unset when reading ended before the line.
    std::optional<bool> Button5Visible;
    std::optional<bool> Button6Visible;
    std::optional<std::string> TargetFolder;
    // The line numbers (from 1) of the tested separator lines that were wrong, in
    // the order they were read; each one is a script error to report.
    std::vector<int> FailedSeparatorLines;
    // False when a button line held neither TRUE nor FALSE: reading stopped there.
    bool Complete = false;
};

TInstallScript ParseInstallScript(std::string_view bytes);
