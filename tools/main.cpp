// archiver: the command-line archive tool.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/exit_cleanup.h"
#include "platform/locale_text.h"
#include "platform/system.h"
#include "tools/cli.h"
#include "tools/commands.h"
#include "varnel_version.h"

namespace {

struct TCommand {
    const char* Name;
    const char* Summary;
    int (*Run)(const TCommandArgs& args);
};

// Both the usage text and the dispatch in main walk this table, so a row is enough to make a
// command known to both.
const TCommand kCommands[] = {
    {"pack", "pack files and folders into an archive", RunPack},
    {"list", "list the entries of an archive", RunList},
    {"test", "check every block of an archive, writing nothing", RunTest},
    {"extract", "extract the files of an archive", RunExtract},
    {"release", "stamp a release of the wizard, as one file or a folder", RunRelease},
};

// The caller picks the stream: stdout when help was asked for, stderr when the usage is shown
// because of a mistake.
void PrintUsage(std::FILE* out) {
    std::fprintf(out, "Usage: archiver COMMAND [ARGUMENTS...]\n\nCommands:\n");
    for (const auto& command : kCommands) std::fprintf(out, "  %-10s %s\n", command.Name, command.Summary);
    std::fprintf(out,
                 "\nOptions:\n"
                 "  -h, --help         show this text\n"
                 "  --version          show the version\n"
                 "\n'archiver COMMAND --help' describes a command.\n");
}

// A file whose name lost characters on the way between the archive's code page and the
// file system: the name shows '?' (which no Windows name holds) or a character that the
// terminal cannot show. Almost always the archive was packed in another code page.
bool NameLostCharacters(const std::exception& e) {
    // Other failures are ruled out first, since a '?' in their text says nothing about a file
    // name.
    if (!dynamic_cast<const EFOpenError*>(&e) && !dynamic_cast<const EFCreateError*>(&e)) return false;
    const std::string text = e.what();
    std::string shown;
    // Only the success of the conversion matters here; the converted text is dropped.
    return text.find('?') != std::string::npos || !platform::AnsiToLocaleText(text, shown);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts: an interrupted run leaves nothing half made.
    platform::CleanUpOnTerminationSignals();
    const platform::TAnsiConsoleScope console;
    platform::SettleLocalTimeZone();
    const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
    if (args.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(stdout);
        return kExitSuccess;
    }
    if (args[0] == "--version") {
        std::printf("archiver (Varnel HTML Editor installer) %s\n", VARNEL_VERSION_TEXT);
        return kExitSuccess;
    }
    for (const auto& command : kCommands) {
        if (args[0] != command.Name) continue;
        const TCommandArgs rest(args.begin() + 1, args.end());
        try {
            const int code = command.Run(rest);
            errno = 0;
            // A listing that did not reach its file or pipe is no listing.
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                const int error = errno;
                std::fprintf(stderr, "archiver %s: cannot write the output: %s\n", command.Name,
                             error != 0 ? std::strerror(error) : "the write failed");
                return kExitFailure;
            }
            return code;
        } catch (const EUsage& e) {
            std::fprintf(stderr, "archiver %s: %s\nTry 'archiver %s --help'.\n", command.Name, ShownError(e.what()).c_str(),
                         command.Name);
            return kExitUsage;
        } catch (const EAbort&) {
            if (!platform::StopRequested()) return kExitFailure;
            std::fprintf(stderr, "archiver %s: interrupted; nothing half made is left\n", command.Name);
            platform::StopCompleted();
            return kExitInterrupted;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "archiver %s: %s\n", command.Name, ShownError(e.what()).c_str());
            if (NameLostCharacters(e))
                std::fprintf(stderr,
                             "A name has a character that code page %u or this system's encoding (%s) lacks, shown "
                             "as '?'. Archives hold names in a Windows code page: give the one the names are in "
                             "with --code-page N (1250 for Czech and other Central European names, 1251 Cyrillic).\n",
                             static_cast<unsigned>(platform::AnsiCodePage()), platform::LocaleEncodingName().c_str());
            return kExitFailure;
        }
    }
    std::string command;
    platform::ArgumentToAnsi(args[0], command);
    std::fprintf(stderr, "archiver: unknown command '%s'\n\n", Shown(command).c_str());
    PrintUsage(stderr);
    return kExitUsage;
}
