// The install script reader against small scripts, one row per case.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/install_script.h"

namespace {

// Held as a std::string so that a case can append to it: kSep + " " gives a line that looks like a
// separator but must not count as one.
const std::string kSep(kScriptSeparator);

// Puts the line end after the last line too, so a joined script ends in a finished line. Passing
// another end changes the line ends of the whole script.
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// A complete script whose lines a case may replace before joining.
std::vector<std::string> SampleLines() {
    return {"header", "Instalace v 3.0", kSep, "Varnel 3.0", "http://www.example.cz", "varnel.arc", "seven",
            "eight",
            // section 1
            "Welcome", "", "second paragraph", kSep,
            // section 2
            "Copying...", kSep,
            // section 3
            "Done", kSep,
            "TRUE", kSep, "FALSE", kSep, "C:\\Program Files\\Varnel", kSep};
}

struct TExpected {
    std::string Caption;
    std::string ProductTitle;
    std::string WebAddress;
    std::string Memo1;
    std::string Memo2;
    std::string Memo3;
    // std::nullopt means that the reading ended before a valid button line was found here, which
    // is different from a line that reads FALSE.
    std::optional<bool> Button5;
    std::optional<bool> Button6;
    std::optional<std::string> TargetFolder;
    // Script lines, counted from 1, where a separator was expected and something else stood.
    std::vector<int> FailedLines;
    bool Complete;
};

struct TCase {
    const char* Name;
    std::string Script;
    TExpected Expected;
};

// Takes the lines by value, so calls can be nested to change several lines and the sample stays
// whole. An index past the end throws from at() instead of growing the script.
std::vector<std::string> With(std::vector<std::string> lines, size_t index, const std::string& line) {
    lines.at(index) = line;
    return lines;
}

// The memos hold their section's lines, blank ones included, with CR LF after each; the closing
// separator is not part of the text.
const TExpected kSampleResult{"Instalace v 3.0", "Varnel 3.0", "http://www.example.cz",
                              "Welcome\r\n\r\nsecond paragraph\r\n", "Copying...\r\n", "Done\r\n",
                              true, false, std::string("C:\\Program Files\\Varnel"), {}, true};

// Works on a copy, so a case states just its differences from the sample. The plain function
// pointer accepts lambdas without captures only.
TExpected Changed(TExpected expected, void (*change)(TExpected&)) {
    change(expected);
    return expected;
}

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    cases.push_back({"complete script", Join(SampleLines()), kSampleResult});
    {
        // The expected memos still contain CR LF although the script has bare CRs: the reader puts
        // its own line ends into the memo text.
        std::string cr = Join(SampleLines(), "\r");
        cases.push_back({"CR alone ends lines too", cr, kSampleResult});
    }
    {
        auto lines = SampleLines();
        lines.push_back("ignored");
        lines.push_back("TRUE");
        cases.push_back({"lines after the closing separator are ignored", Join(lines), kSampleResult});
    }
    // One long line 1: every later line reads empty, so the first tested separator
    // fails, the sections are empty and the empty button line ends the reading.
    cases.push_back({"LF-only line ends", Join(SampleLines(), "\n"),
                     {"", "", "", "", "", "", std::nullopt, std::nullopt, std::nullopt, {3}, false}});
    {
        auto lines = SampleLines();
        lines.resize(10);  // ends after "Welcome" and the empty line
        // The text read so far is kept and Complete stays false. Running out of lines inside a
        // section is not reported as a failed separator.
        cases.push_back({"script ending inside section 1", Join(lines),
                         {"Instalace v 3.0", "Varnel 3.0", "http://www.example.cz", "Welcome\r\n\r\n", "", "",
                          std::nullopt, std::nullopt, std::nullopt, {}, false}});
    }
    // Index 4 is the web address. An empty value is accepted and the reading goes on to the end.
    cases.push_back({"empty line 5", Join(With(SampleLines(), 4, "")),
                     Changed(kSampleResult, [](TExpected& e) { e.WebAddress = ""; })});
    // Index 16 is the first button line. The words match by exact case, and a bad one leaves both
    // buttons and the folder unset while the memos stay.
    cases.push_back({"lower-case button line ends the reading", Join(With(SampleLines(), 16, "true")),
                     Changed(kSampleResult, [](TExpected& e) {
                         e.Button5 = std::nullopt;
                         e.Button6 = std::nullopt;
                         e.TargetFolder = std::nullopt;
                         e.Complete = false;
                     })});
    // The trailing blank alone makes the line invalid, as nothing is trimmed. The first button,
    // read before it, keeps its value.
    cases.push_back({"second button line invalid", Join(With(SampleLines(), 18, "FALSE ")),
                     Changed(kSampleResult, [](TExpected& e) {
                         e.Button6 = std::nullopt;
                         e.TargetFolder = std::nullopt;
                         e.Complete = false;
                     })});
    {
        auto lines = SampleLines();
        lines.erase(lines.begin() + 12);  // section 2 holds only its separator
        cases.push_back({"section holding only the separator",
                         Join(lines), Changed(kSampleResult, [](TExpected& e) { e.Memo2 = ""; })});
    }
    // Index 13 is the separator that closes section 2.
    cases.push_back({"separator followed by a blank is text", Join(With(SampleLines(), 13, kSep + " ")),
                     Changed(kSampleResult, [](TExpected& e) {
                         // Section 2 runs on through "Done" to the next real separator.
                         e.Memo2 = "Copying...\r\n" + kSep + " \r\nDone\r\n";
                         // Everything after it moves up by one section: the first
                         // button line reads "FALSE", the second the folder.
                         e.Memo3 = "TRUE\r\n";
                         // Index 18, "FALSE", is now taken as the first button line, and index 20,
                         // the folder, as the second. A path is neither TRUE nor FALSE, so the
                         // reading ends there.
                         e.Button5 = false;
                         e.Button6 = std::nullopt;
                         e.TargetFolder = std::nullopt;
                         e.Complete = false;
                     })});
    {
        auto lines = With(With(With(SampleLines(), 2, kSep + " "), 17, "$$$"), 21, "");
        cases.push_back({"every failed separator check is reported and reading goes on", Join(lines),
                         Changed(kSampleResult, [](TExpected& e) { e.FailedLines = {3, 18, 22}; })});
    }
    cases.push_back({"Ctrl-Z ends the script",
                     Join({"header", "Instalace v 3.0", kSep, "Varnel 3.0"}) + "\x1A" + Join(SampleLines()),
                     {"Instalace v 3.0", "Varnel 3.0", "", "", "", "", std::nullopt, std::nullopt, std::nullopt,
                      {}, false}});
    cases.push_back({"a lone LF stays in the line", Join(With(SampleLines(), 1, "two\nlines")),
                     Changed(kSampleResult, [](TExpected& e) { e.Caption = "two\nlines"; })});
    cases.push_back({"an empty script", "",
                     {"", "", "", "", "", "", std::nullopt, std::nullopt, std::nullopt, {3}, false}});
    return cases;
}

}  // namespace

TEST(InstallScript, ReadsEachCaseAsTheWizardDoes) {
    for (const TCase& c : Cases()) {
        // Adds the case name to each failure message, since the checks below are shared by the
        // whole table.
        SCOPED_TRACE(c.Name);
        TInstallScript s = ParseInstallScript(c.Script);
        const TExpected& e = c.Expected;
        EXPECT_EQ(s.Caption, e.Caption);
        EXPECT_EQ(s.ProductTitle, e.ProductTitle);
        EXPECT_EQ(s.WebAddress, e.WebAddress);
        EXPECT_EQ(s.Memo1, e.Memo1);
        EXPECT_EQ(s.Memo2, e.Memo2);
        EXPECT_EQ(s.Memo3, e.Memo3);
        // Compares the optionals themselves, so an unset button does not pass for a hidden one.
        EXPECT_EQ(s.Button5Visible, e.Button5);
        EXPECT_EQ(s.Button6Visible, e.Button6);
        EXPECT_EQ(s.TargetFolder, e.TargetFolder);
        EXPECT_EQ(s.FailedSeparatorLines, e.FailedLines);
        EXPECT_EQ(s.Complete, e.Complete);
    }
}

TEST(InstallScript, ArchiveNameAndIgnoredLines) {
    TInstallScript s = ParseInstallScript(Join(SampleLines()));
    // The archive name is index 5 of the sample. TExpected has no field for it, so the table above
    // does not check it.
    EXPECT_EQ(s.ArchiveFileName, "varnel.arc");
    // Texts pass through byte for byte (code page 1250 here).
    s = ParseInstallScript(Join(With(SampleLines(), 3, "Editor \x9A\xED\xF8\xEC")));
    EXPECT_EQ(s.ProductTitle, "Editor \x9A\xED\xF8\xEC");
}
