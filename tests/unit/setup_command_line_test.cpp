// The options of setup.exe: splitting a command line by the Windows rules, reading
// the options out of the arguments, and what of them goes into the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

using Args = std::vector<std::string>;

struct TSplitCase {
    const char* Line;
    Args Expected;
};

TEST(SetupCommandLine, SplitsByTheWindowsRules) {
    const TSplitCase cases[] = {
        {"setup.exe", {"setup.exe"}},
        {"\"C:\\Program Files\\x\\setup.exe\" /SILENT", {"C:\\Program Files\\x\\setup.exe", "/SILENT"}},
        // The program's name takes no escapes: its backslash before the quote stays.
        {"\"C:\\dir\\\" /A", {"C:\\dir\\", "/A"}},
        {"setup.exe   /A \t /B  ", {"setup.exe", "/A", "/B"}},
        {"setup.exe /DIR=\"C:\\Program Files\\Varnel\"", {"setup.exe", "/DIR=C:\\Program Files\\Varnel"}},
        {"setup.exe \"/DIR=C:\\a b\" /LOG", {"setup.exe", "/DIR=C:\\a b", "/LOG"}},
        // Backslashes are literal unless a quote follows them.
        {"setup.exe C:\\a\\\\b", {"setup.exe", "C:\\a\\\\b"}},
        // 2n backslashes and a quote: n backslashes, the quote groups.
        {"setup.exe \"a\\\\\" b", {"setup.exe", "a\\", "b"}},
        // 2n+1: n backslashes and a literal quote.
        {"setup.exe a\\\"b", {"setup.exe", "a\"b"}},
        {"setup.exe \"a\\\\\\\" b\"", {"setup.exe", "a\\\" b"}},
        // The pitfall of a folder ending in a backslash inside quotes.
        {"setup.exe /DIR=\"C:\\x\\\" /SILENT", {"setup.exe", "/DIR=C:\\x\" /SILENT"}},
        {"setup.exe \"\" x", {"setup.exe", "", "x"}},
        // A quote right after a closing one is literal, and ends the quoted part.
        {"setup.exe \"a\"\"b c\"", {"setup.exe", "a\"b", "c"}},
        {"setup.exe \"a\"\"\"b\"", {"setup.exe", "a\"b"}},
        {"setup.exe \"unterminated arg", {"setup.exe", "unterminated arg"}},
        {"", {""}},
    };
    for (const TSplitCase& c : cases) EXPECT_EQ(SplitCommandLine(c.Line), c.Expected) << c.Line;
}

TEST(SetupCommandLine, ReadsOptionsWithoutRegardToCase) {
    TSetupOptions o = ParseSetupOptions({"/silent", "/Dir=C:\\Program Files\\Varnel", "/noIcons", "/OVERWRITE",
                                         "/keyfile=C:\\k.txt", "/Log=C:\\x.log"});
    EXPECT_TRUE(o.Error.empty()) << o.Error;
    EXPECT_TRUE(o.Silent);
    EXPECT_FALSE(o.VerySilent);
    EXPECT_TRUE(o.Unattended());
    EXPECT_TRUE(o.NoIcons);
    EXPECT_TRUE(o.Overwrite);
    EXPECT_EQ(o.Dir, "C:\\Program Files\\Varnel");
    EXPECT_EQ(o.KeyFile, "C:\\k.txt");
    EXPECT_EQ(o.Log, "C:\\x.log");

    TSetupOptions bare = ParseSetupOptions({});
    EXPECT_FALSE(bare.Unattended());
    EXPECT_FALSE(bare.Dir || bare.Log || bare.KeyFile);

    EXPECT_TRUE(ParseSetupOptions({"/VerySilent"}).Unattended());
    EXPECT_TRUE(ParseSetupOptions({"/?"}).Help);
    EXPECT_TRUE(ParseSetupOptions({"/help"}).Help);
    // /LOG alone: the usual place.
    EXPECT_EQ(ParseSetupOptions({"/LOG"}).Log, "");
    // A later option of the same name wins.
    EXPECT_EQ(ParseSetupOptions({"/DIR=a", "/DIR=b"}).Dir, "b");
}

TEST(SetupCommandLine, TargetFolderSlashesSeparateAndOnlyFullPathsCount) {
    EXPECT_EQ(ParseSetupOptions({"/DIR=C:/Program Files/Varnel"}).Dir, "C:\\Program Files\\Varnel");
    EXPECT_EQ(ParseSetupOptions({"/LOG=C:/x.log"}).Log, "C:/x.log");
    for (const char* full : {"C:\\", "c:\\Varnel", "\\\\server\\share\\Varnel", "\\\\?\\C:\\Varnel"})
        EXPECT_TRUE(IsFullPath(full)) << full;
    for (const char* relative : {"", "Varnel", "C:", "C:Varnel", "\\Varnel", ".\\Varnel", "..\\Varnel", "1:\\x"})
        EXPECT_FALSE(IsFullPath(relative)) << relative;
}

TEST(SetupCommandLine, RefusesWhatItDoesNotKnowWithoutRepeatingValues) {
    struct TCase {
        Args Arguments;
        const char* Error;
    };
    const TCase cases[] = {
        {{"/SILENT", "/PASSWORD=geheim"}, "Unknown option /PASSWORD"},
        {{"/Foo"}, "Unknown option /Foo"},
        {{"/SILENT=1"}, "The option /SILENT takes no value"},
        {{"/DIR"}, "The option /DIR needs a value: /DIR=\"...\""},
        {{"/KEYFILE="}, "The option /KEYFILE needs a value: /KEYFILE=\"...\""},
        {{"C:\\x"}, "Unexpected argument \"C:\\x\": options begin with /"},
        // The first fault is the one reported.
        {{"/A", "/B"}, "Unknown option /A"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseSetupOptions(c.Arguments).Error, c.Error);
}

TEST(SetupCommandLine, LogsOnlyWhatItUnderstood) {
    TSetupOptions o =
        ParseSetupOptions({"/VERYSILENT", "/DIR=C:\\a b", "/KEYFILE=C:\\secret.txt", "/LOG", "/X=hidden"});
    EXPECT_EQ(LoggedCommandLine(o), "/VERYSILENT /DIR=\"C:\\a b\" /KEYFILE=\"C:\\secret.txt\" /LOG");
    EXPECT_EQ(o.Error, "Unknown option /X");
}

TEST(SetupCommandLine, HelpNamesEveryOptionAndExitCode) {
    const std::string help = SetupHelpText();
    for (const char* option : {"/SILENT", "/VERYSILENT", "/DIR=", "/NOICONS", "/OVERWRITE", "/KEYFILE=", "/LOG=", "/?",
                               "/HELP"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    for (const char* code : {"\n0 - ", "\n1 - ", "\n2 - ", "\n3 - ", "\n4 - ", "\n5 - "})
        EXPECT_NE(help.find(code), std::string::npos) << code;
}

}  // namespace
