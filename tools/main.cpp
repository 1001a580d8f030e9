// archiver: the command-line archive tool.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/locale_text.h"
#include "tools/cli.h"
#include "tools/commands.h"

namespace {

struct TCommand {
    const char* Name;
    const char* Summary;
    int (*Run)(const TCommandArgs& args);
};

const TCommand kCommands[] = {
    {"pack", "pack files and folders into an archive", RunPack},
    {"list", "list the entries of an archive", RunList},
    {"test", "check every block of an archive, writing nothing", RunTest},
    {"extract", "extract the files of an archive", RunExtract},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "Usage: archiver COMMAND [ARGUMENTS...]\n\nCommands:\n");
    for (const auto& command : kCommands) std::fprintf(out, "  %-10s %s\n", command.Name, command.Summary);
    std::fprintf(out, "\n'archiver COMMAND --help' describes a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
    const platform::TAnsiConsoleScope console;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(stdout);
        return kExitSuccess;
    }
    for (const auto& command : kCommands) {
        if (args[0] != command.Name) continue;
        const TCommandArgs rest(args.begin() + 1, args.end());
        try {
            return command.Run(rest);
        } catch (const EUsage& e) {
            std::fprintf(stderr, "archiver %s: %s\nTry 'archiver %s --help'.\n", command.Name, Shown(e.what()).c_str(),
                         command.Name);
            return kExitUsage;
        } catch (const EAbort&) {
            return kExitFailure;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "archiver %s: %s\n", command.Name, Shown(e.what()).c_str());
            return kExitFailure;
        }
    }
    std::fprintf(stderr, "archiver: unknown command '%s'\n\n", args[0].c_str());
    PrintUsage(stderr);
    return kExitUsage;
}
