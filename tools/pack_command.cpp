// archiver pack ARCHIVE PATH... : writes an archive of the given files and folders.
#include <cstdio>
#include <string>

#include "archiver/archive_writer.h"
#include "crypto/secure_wipe.h"
#include "platform/exit_cleanup.h"
#include "tools/cli.h"
#include "tools/commands.h"
#include "tools/progress_bar.h"

namespace {

// The limits quoted here are text only: RunPack enforces its own through ParseNumber, so a changed
// limit needs a change in both places. The first piece is made a std::string because two string
// literals cannot be joined with +, and kCodePageHelp has to go in among the options.
const std::string kPackHelp = std::string(
    "Usage: archiver pack ARCHIVE PATH... [OPTIONS]\n"
    "\n"
    "Packs files and folders into ARCHIVE. A folder contributes its contents, stored\n"
    "relative to the folder (empty folders included); a file is stored under its name.\n"
    "\n"
    "What the archive keeps is what Windows knows of a file: its name, contents, date\n"
    "and the read-only, hidden, system and archive attributes. So:\n"
    "  - executable bits are not kept: files come out of the archive without them\n"
    "    (pack says how many executables it stored);\n"
    "  - times are rounded to 2 seconds, and a folder's own time is not kept;\n"
    "  - links are followed: the archive holds what a link leads to, and a link that\n"
    "    leads nowhere, or back into a folder that holds it, is an error naming it;\n"
    "  - FIFOs, sockets and devices are refused without being opened;\n"
    "  - a file of 2 GiB or more is refused, and so is a name Windows cannot store.\n"
    "Every input that cannot be stored is named, and nothing is written; --exclude\n"
    "leaves out what you choose.\n"
    "\n"
    "Options:\n"
    "  --exclude PATTERN  leave out files and folders whose name matches PATTERN\n"
    "                     (*.log, cache), or whose path below the folder given does\n"
    "                     (docs/*.tmp); * and ? match within one name; may be given\n"
    "                     more than once\n"
    "  --block-size N     bytes compressed as one block, 1024 to 64M (default 65536)\n"
    "  --level N          zlib compression level, 0 (store) to 9 (default 6)\n"
    "  --key-file F       encipher every file with the key on the first line of F\n"
    "  --key TEXT         encipher with TEXT as the key (8 to 65 characters)\n"
    "  --keep-key         let a reader keep the key from one operation to the next\n"
    "  --comment TEXT     the archive's comment\n"
    "  --segment-size N   split into segment files of at most N bytes\n"
    "                     (ARCHIVE, then BASE-002.mmm, BASE-003.mmm, ...)\n"
    "  --solid            pack all files as one stream (better compression)\n"
    "  --sfx STUB         put the archive behind the self-extracting executable STUB;\n"
    "                     ARCHIVE must end in .exe\n"
    "  --threads N        compress on N threads (default: one per processor); the\n"
    "                     archive is the same whatever the number\n") +
    kCodePageHelp +
    "  -h, --help         show this text\n"
    "\n"
    "Numbers take the suffixes K, M and G (1024, 1024^2, 1024^3).\n"
    "Prefer --key-file to --key: a command line is visible to other users of the\n"
    "system (process lists, shell history), a file with restricted rights is not.\n"
    "\n"
    "The archive is written under a temporary name beside it and takes its name only\n"
    "when complete; interrupted (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT) or failing, pack\n"
    "leaves nothing behind, beside the archive or in the temporary folder.\n"
    "\n"
    "Exit codes: 0 packed, 1 failed (nothing is left behind), 2 bad usage.\n";

}  // namespace

// Turns the command line into TWriterOptions, hands the work to WriteArchive and reports the
// result. Contradictory or missing arguments leave as EUsage before WriteArchive is called. Inputs
// that cannot be stored are printed here and give kExitFailure; other failures pass on to the
// caller as exceptions.
int RunPack(const TCommandArgs& args) {
    for (const auto& arg : args) {
        if (arg == "--") break;
        // Help is looked for before parsing, because "pack --help" alone has no archive and no
        // input and would otherwise end as bad usage. After "--" the same text counts as a path.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kPackHelp.c_str(), stdout);
            return kExitSuccess;
        }
    }
    TParsedArgs parsed =
        ParseCommandLine(args, {"--block-size", "--level", "--key-file", "--key", "--comment", "--segment-size", "--sfx", "--threads"},
                  {"--keep-key", "--solid"}, {"--exclude"});
    // The first positional argument is the archive and the rest are inputs, so two is the least
    // that makes sense.
    if (parsed.Positional.size() < 2) throw EUsage("give the archive and at least one file or folder");
    if (parsed.Has("--key") && parsed.Has("--key-file")) throw EUsage("give either --key or --key-file, not both");
    if (parsed.Has("--keep-key") && !parsed.Has("--key") && !parsed.Has("--key-file"))
        throw EUsage("--keep-key needs a key (--key-file or --key)");

    TWriterOptions options;
    // An option that was not given leaves its field at the default of TWriterOptions; the same
    // holds for the options below.
    if (parsed.Values.count("--block-size"))
        options.BlockSize = static_cast<int32_t>(
            ParseNumber(parsed.Values["--block-size"], "--block-size", kMinBlockSize, kMaxBlockSize));
    if (parsed.Values.count("--level")) options.Level = static_cast<int>(ParseNumber(parsed.Values["--level"], "--level", 0, 9));
    // The upper limit is 2 GiB less one byte, the largest value of a signed 32-bit number.
    if (parsed.Values.count("--segment-size"))
        options.SegmentSize = ParseNumber(parsed.Values["--segment-size"], "--segment-size", 1, 0x7FFFFFFF);
    if (parsed.Values.count("--threads"))
        options.Threads = static_cast<int>(ParseNumber(parsed.Values["--threads"], "--threads", 1, 64));
    if (parsed.Values.count("--comment")) options.Comment = parsed.Values["--comment"];
    options.KeepKey = parsed.Has("--keep-key");
    options.Solid = parsed.Has("--solid");
    if (parsed.Lists.count("--exclude")) options.Exclude = parsed.Lists["--exclude"];
    if (parsed.Values.count("--key")) {
        options.Key = parsed.Values["--key"];
        // The key now lives in options.Key, so the parser's copy is wiped at once. The order
        // matters: wiped first, there would be nothing left to copy.
        crypto::SecureWipe(parsed.Values["--key"]);
        if (options.Key.empty()) throw EUsage("--key needs a non-empty key");
    }
    // Wipes the key on every way out of the function, by return or by exception. It holds a
    // reference, not a copy, so it also covers a key that is assigned later. Being declared after
    // options, it is destroyed first, while the string still exists.
    struct TKeyWipe {
        std::string& Key;
        ~TKeyWipe() { crypto::SecureWipe(Key); }
    } wipe{options.Key};
    // Read only once the guard above is in place, so that a failure further down still wipes the
    // key from the file.
    if (parsed.Values.count("--key-file")) options.Key = ReadKeyFile(parsed.Values["--key-file"]);
    if (parsed.Values.count("--sfx")) options.SfxStub = EnginePath(parsed.Values["--sfx"]);

    const std::string archive = EnginePath(parsed.Positional[0]);
    std::vector<std::string> inputs;
    for (size_t i = 1; i < parsed.Positional.size(); ++i) inputs.push_back(EnginePath(parsed.Positional[i]));

    TProgressBar bar("Packing");
    TWriterResult result;
    // Stays in force until the function returns. A request to stop takes effect in the progress
    // callback, where bar.Update raises EAbort.
    const platform::TStoppableOperation stoppable;
    try {
        result = WriteArchive(archive, inputs, options, [&](int64_t done, int64_t total) { bar.Update(done, total); });
    } catch (const ESegmentTooSmall& e) {
        // Zero means that no block size is offered as a remedy, so the error goes on unchanged.
        if (e.FittingBlockSize == 0) throw;
        // Adds the remedy in a form the user can type: 32768 becomes "--block-size 32K", which
        // ParseNumber reads back as 32 times 1024.
        throw Exception(e.Message() + " (--block-size " + std::to_string(e.FittingBlockSize / 1024) + "K)");
    } catch (const EUnstorableInputs& e) {
        // The bar has to go first, since it shares standard error with the messages and would
        // leave its remains in front of the first one.
        bar.Finish();
        for (const auto& problem : e.Problems) std::fprintf(stderr, "archiver pack: %s\n", ShownError(problem).c_str());
        std::fprintf(stderr, "Nothing was written. Leave inputs out with --exclude PATTERN (archiver pack --help).\n");
        return kExitFailure;
    }
    // Clears the bar before the summary is printed. When an exception skips this line, the bar's
    // destructor does the same.
    bar.Finish();

    std::printf("Packed %d %s (%s, stored in %s) into %s\n", result.FileCount,
                result.FileCount == 1 ? "entry" : "entries", FormatBytes(static_cast<double>(result.Size)).c_str(),
                FormatBytes(static_cast<double>(result.StoredSize)).c_str(), Shown(parsed.Positional[0]).c_str());
    // An archive in one piece is already named in the summary; only a split one gets a list, one
    // line for each segment file.
    if (result.SegmentFiles.size() > 1)
        for (const auto& name : result.SegmentFiles) std::printf("  %s\n", Shown(DisplayPath(name)).c_str());
    // Tells the user about lost executable bits now, because the archive itself will hold no trace
    // of them.
    if (result.ExecutablesStored > 0)
        std::printf("%d %s stored without %s executable bit, which the archive cannot hold\n",
                    result.ExecutablesStored, result.ExecutablesStored == 1 ? "executable was" : "executables were",
                    result.ExecutablesStored == 1 ? "its" : "their");
    return kExitSuccess;
}
