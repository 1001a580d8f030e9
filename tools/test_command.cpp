// archiver test ARCHIVE : reads and checks every block of every file; writes nothing.
#include <cstdio>
#include <string>

#include "tools/commands.h"
#include "tools/progress_bar.h"
#include "tools/reader_setup.h"
#include "tools/text_output.h"

namespace {

const std::string kTestHelp = std::string(
    "Usage: archiver test ARCHIVE [OPTIONS]\n"
    "\n"
    "Reads every block of every file in ARCHIVE, deciphers, checks and inflates it as\n"
    "extracting would, and writes nothing. Every file that fails is named.\n"
    "\n"
    "Options:\n") +
    kReaderOptionsHelp + kCodePageHelp +
    "  -h, --help         show this text\n"
    "\n"
    "Exit codes: 0 every file is sound, 1 a file failed or the archive cannot be read,\n"
    "2 bad usage.\n";

}  // namespace

int RunTest(const TCommandArgs& args) {
    // Help is looked for before parsing, so "test --help" with no archive prints the text instead
    // of failing the one-archive check below.
    if (WantsHelp(args)) {
        std::fputs(kTestHelp.c_str(), stdout);
        return kExitSuccess;
    }
    TParsedArgs parsed = ParseCommandLine(args, kReaderValueOptions, kReaderFlagOptions);
    if (parsed.Positional.size() != 1) throw EUsage("give exactly one archive");

    TReaderSession session(parsed.Positional[0], parsed);
    TExtractor& x = session.Extractor();
    int failed = 0;
    x.SetErrorAction(eaContinue);
    x.OnError = [&](TComponent*, const std::exception& e, const TFileEntry& entry, TErrorAction& action) {
        // A fatal error asks for an abort and is not added to failed; any other error names the
        // entry, raises the count and leaves action as it was.
        if (session.Fatal(e)) {
            action = eaAbort;
            return;
        }
        std::fprintf(stderr, "failed: %s: %s\n", Shown(entry.Name).c_str(), ShownError(session.FailureText(e)).c_str());
        ++failed;
    };
    // Folder entries add 0, so files counts only what the summary speaks of. This listing pass
    // must come before the summary, which subtracts the failures from its total.
    int files = 0;
    x.OnEnumeration = [&](TComponent*, const TFileEntry& entry) { files += (entry.Flags & efFolder) ? 0 : 1; };
    session.Run([&] { x.EnumerateFiles(); });
    TProgressBar bar("Testing");
    x.OnFileProgress = [&](TComponent*, int32_t) {
        bar.Update(static_cast<int64_t>(x.ProcessedBytes()), static_cast<int64_t>(x.TotalBytes()));
    };
    session.Run([&] { x.CheckAll(); });
    bar.Finish();
    // With 5 files listed and 2 failures this gives 3, printed as "2 files failed, 3 sound".
    const int sound = files - failed;
    if (failed) {
        std::printf("%d %s failed, %d sound\n", failed, failed == 1 ? "file" : "files", sound);
        return kExitFailure;
    }
    // Here failed is 0, so sound equals files, and zero means that the listing met nothing but
    // folders, or nothing at all.
    if (sound == 0)
        std::printf("The archive holds no files\n");
    else if (sound == 1)
        std::printf("The one file is sound\n");
    else
        std::printf("All %d files are sound\n", sound);
    return kExitSuccess;
}
