// archiver extract ARCHIVE -o DIR : the files of an archive, written below DIR.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "archiver/support/paths.h"
#include "platform/drive_map.h"
#include "platform/exit_cleanup.h"
#include "platform/files.h"
#include "platform/locale_text.h"
#include "tools/commands.h"
#include "tools/existing_names.h"
#include "tools/progress_bar.h"
#include "tools/reader_setup.h"
#include "tools/text_output.h"

namespace {

// The first piece is made a std::string so that + can join the rest; two plain character pointers
// cannot be added.
const std::string kExtractHelp = std::string(
    "Usage: archiver extract ARCHIVE -o DIR [OPTIONS]\n"
    "\n"
    "Extracts every entry of ARCHIVE below DIR with its stored folders, date and\n"
    "attributes. A split archive is named by its first segment; the others are looked\n"
    "for beside it.\n"
    "\n"
    "What happens to a file that exists already (one of):\n"
    "  --ask              ask for each one (the default; without a terminal such a\n"
    "                     file is passed over and named in the output)\n"
    "  --overwrite        replace it\n"
    "  --skip             keep it\n"
    "  --update           replace it when the archive's copy is newer\n"
    "  --existing-only    extract only files that exist, replacing them\n"
    "  --update-existing  extract only files that exist and are older\n"
    "\n"
    "Each file is written under a temporary name beside it (.~XXXXXXXX.tmp) and takes\n"
    "its name only when complete: a failing or interrupted run (Ctrl-C, SIGTERM, SIGHUP,\n"
    "SIGQUIT) leaves no half-made file, and after a kill that nothing can catch only\n"
    "such temporary names are left, never a cut file under its own name.\n"
    "\n"
    "Options:\n"
    "  -o, --output DIR   the target folder (made when missing)\n"
    "  --no-paths         put every file directly into DIR\n"
    "  --absolute-paths   entries stored with a drive letter go back to that drive\n"
    "                     (by default they are placed below DIR)\n"
    "  --continue-on-error  report a file that fails and go on with the next\n") +
    kReaderOptionsHelp + kCodePageHelp +
    "  -h, --help         show this text\n"
    "\n"
    "Exit codes: 0 extracted, 1 failed (or a file failed under --continue-on-error),\n"
    "2 bad usage.\n";

// One row ties an option to its action. The parser's flag set and the choice of the action both
// read the table, so they cannot disagree; the help and the "at most one" message name the options
// separately.
struct TRestoreOption {
    const char* Flag;
    TRestoreAction Action;
};
const TRestoreOption kRestoreOptions[] = {
    {"--overwrite", raOverwrite}, {"--skip", raSkip},
    {"--update", raUpdate},       {"--ask", raAsk},
    {"--existing-only", raExistingOnly}, {"--update-existing", raUpdateExisting},
};

// Makes the target folder and its missing parents, or says why it cannot be made.
void MakeFolders(const std::string& folder) {
    std::error_code error;
#ifdef _WIN32
    // In UTF-16: a narrow path would be read in the system's code page, which need not
    // be the one of the names.
    const std::u16string wide = platform::ToUtf16(RemoveTrailingBackslash(folder));
    const std::filesystem::path native(std::wstring(wide.begin(), wide.end()));
#else
    const std::filesystem::path native(platform::ToNativePath(RemoveTrailingBackslash(folder)));
#endif
    if (std::filesystem::is_directory(native, error)) return;
    std::filesystem::create_directories(native, error);
    if (error && !std::filesystem::is_directory(native))
        throw Exception("Cannot create the folder " + DisplayPath(RemoveTrailingBackslash(folder)) + ": " + error.message());
}

}  // namespace

int RunExtract(const TCommandArgs& rawArgs) {
    if (WantsHelp(rawArgs)) {
        std::fputs(kExtractHelp.c_str(), stdout);
        return kExitSuccess;
    }
    TCommandArgs args = rawArgs;
    // The parser knows long names, so the short form is rewritten first. This touches each
    // argument that is exactly "-o", wherever it stands.
    for (auto& arg : args)
        if (arg == "-o") arg = "--output";
    std::set<std::string> values = kReaderValueOptions;
    values.insert("--output");
    std::set<std::string> flags = kReaderFlagOptions;
    for (const auto& r : kRestoreOptions) flags.insert(r.Flag);
    flags.insert({"--no-paths", "--continue-on-error", "--absolute-paths"});
    TParsedArgs parsed = ParseCommandLine(args, values, flags);
    if (parsed.Positional.size() != 1) throw EUsage("give exactly one archive");
    if (!parsed.Values.count("--output")) throw EUsage("give the target folder with -o DIR");

    // Without any of the options the action stays raAsk and the count 0. With --skip and --update
    // both rows match, the count becomes 2 and the run ends as bad usage before the archive is
    // opened.
    TRestoreAction action = raAsk;
    int restoreFlags = 0;
    for (const auto& r : kRestoreOptions)
        if (parsed.Has(r.Flag)) {
            action = r.Action;
            ++restoreFlags;
        }
    if (restoreFlags > 1) throw EUsage("give at most one of --overwrite, --skip, --update, --ask, --existing-only, --update-existing");

    // The trailing backslash matters: the stored folders are appended to target directly, with no
    // separator put in between.
    const std::string target = AppendTrailingBackslash(EnginePath(parsed.Values["--output"]));
    TReaderSession session(parsed.Positional[0], parsed);
    TExtractor& x = session.Extractor();
    x.SetExtractPath(target);
    x.SetRestoreAction(action);
    if (parsed.Has("--no-paths")) x.SetOptions(x.Options() - TOptions{oRestorePath});

    // Asking needs a terminal for input (0) and for stderr (2). Stdout is not looked at, so
    // sending the output to a file does not turn the questions off.
    const bool canAsk = IsTerminal(0) && IsTerminal(2);
    const bool absolute = parsed.Has("--absolute-paths");
    int passedOver = 0;
    TExistingNames existing;
    // destPath and accept are the engine's own variables, changed in place. The path is replaced
    // only for a name with a drive, without --absolute-paths and while stored folders are
    // restored; under --no-paths it stays as it came.
    x.OnExtractFile = [&](TComponent*, const TFileEntry& entry, std::string& destPath, bool& accept) {
        // Entries stored with a drive letter stay below the target unless asked for.
        if (!absolute && HasDrive(entry.Name) && x.Options().Contains(oRestorePath))
            destPath = target + StoredFoldersWithoutDrive(entry.Name);
        // What follows stands in for the question nobody can answer. With another action, or with
        // somebody to ask, the decision stays with the engine; folder entries are not passed over
        // or counted.
        if (action != raAsk || canAsk || (entry.Flags & efFolder)) return;
        const std::string folder = AppendTrailingBackslash(destPath);
        const std::string name = ExtractFileName(entry.Name);
        if (existing.FileExists(folder, name)) {
            std::printf("exists, passed over: %s\n", Shown(DisplayPath(folder + name)).c_str());
            ++passedOver;
            accept = false;
        } else {
            // Recording the name makes a repeated one count as existing. If DIR was missing and
            // two entries both lead to a.txt in it, the first is not found and is recorded here;
            // the second is then found, reported and passed over.
            existing.Accepted(folder, name);
        }
    };

    // Raised only by the handler of --continue-on-error, so without that option it stays 0 and the
    // last line returns success if it is reached at all.
    int failed = 0;
    if (parsed.Has("--continue-on-error")) {
        x.SetErrorAction(eaContinue);
        x.OnError = [&](TComponent*, const std::exception& e, const TFileEntry& entry, TErrorAction& action) {
            // Some errors end the run even here. They are neither printed nor counted at this
            // point; the handler just switches the action to eaAbort.
            if (session.Fatal(e)) {
                action = eaAbort;
                return;
            }
            std::fprintf(stderr, "failed: %s: %s\n", Shown(entry.Name).c_str(), ShownError(session.FailureText(e)).c_str());
            ++failed;
        };
    } else if (!canAsk) {
        // Nobody can answer the continue question: the first failure ends the run
        // with the engine's own message.
        x.SetErrorAction(eaAbort);
    }

    int extracted = 0;
    // The solid stream unpacked while opening is no file of the archive.
    x.OnFileExtracted = [&](TComponent*, const TFileEntry&, const std::string&) {
        if (!x.State().Contains(asFirstHalf)) ++extracted;
    };
    TProgressBar bar("Extracting");
    x.OnFileProgress = [&](TComponent*, int32_t) {
        bar.Update(static_cast<int64_t>(x.ProcessedBytes()), static_cast<int64_t>(x.TotalBytes()));
    };
    // Has to come before MakeFolders. Looked at afterwards, a new target would count as a folder
    // that was there already, and each name in it would cost a question to the file system.
    existing.LookAt(target);
    MakeFolders(target);
    {
        // The inner block ends the object's life right after the extraction, before the bar is
        // finished and the summary printed.
        const platform::TStoppableOperation stoppable;
        session.Run([&] { x.ExtractAll(); });
    }
    bar.Finish();

    // The summary is one line built in pieces, and zero counts are left out: 1 extracted, 2 passed
    // over and 0 failed give "Extracted 1 file into DIR, 2 existing passed over". Files passed
    // over do not change the exit code, failed ones do.
    std::printf("Extracted %d %s into %s", extracted, extracted == 1 ? "file" : "files",
                Shown(DisplayPath(target)).c_str());
    if (passedOver) std::printf(", %d existing passed over", passedOver);
    if (failed) std::printf(", %d failed", failed);
    std::printf("\n");
    return failed ? kExitFailure : kExitSuccess;
}
