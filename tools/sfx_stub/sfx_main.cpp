// The self-extracting archive: the stub that `archiver pack --sfx` puts in front of an
// archive. `NAME.exe -o FOLDER [OPTIONS]` is `archiver extract NAME.exe -o FOLDER
// [OPTIONS]`: the same options, the engine's questions on the console, the same exit
// codes. The archive is the program's own file, found behind its code where its
// version strings SFXCodeSize and TagInfoSize say.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/exit_cleanup.h"
#include "platform/files.h"
#include "platform/locale_text.h"
#include "platform/system.h"
#include "tools/cli.h"
#include "tools/commands.h"

int main(int argc, char** argv) {
    // Before any thread starts: an interrupted run leaves nothing half made.
    platform::CleanUpOnTerminationSignals();
    const platform::TAnsiConsoleScope console;
    platform::SettleLocalTimeZone();
    const std::string self = platform::GetModuleFileName();
    std::vector<std::string> args{platform::AnsiToArgument(self)};
    for (auto& arg : platform::ProgramArguments(argc, argv)) args.push_back(std::move(arg));
    if (argc == 1) {
        std::fprintf(stderr, "%s holds an archive: %s -o FOLDER extracts it (--help lists the options)\n",
                     Shown(self).c_str(), argv[0]);
        return kExitUsage;
    }
    try {
        return RunExtract(args);
    } catch (const EUsage& e) {
        std::fprintf(stderr, "%s\nTry '%s --help'.\n", Shown(e.what()).c_str(), argv[0]);
        return kExitUsage;
    } catch (const EAbort&) {
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", Shown(e.what()).c_str());
        return kExitFailure;
    }
}
