// archiver list ARCHIVE [--json] : the entries of an archive.
#include <cstdio>
#include <string>
#include <vector>

#include "archiver/support/datetime.h"
#include "tools/commands.h"
#include "tools/reader_setup.h"
#include "tools/text_output.h"

namespace {

const std::string kListHelp = std::string(
    "Usage: archiver list ARCHIVE [OPTIONS]\n"
    "\n"
    "Lists the entries of ARCHIVE (split archives: name segment 1; solid archives are\n"
    "listed by their content): name, size, stored size, date, attributes and flags.\n"
    "\n"
    "Options:\n"
    "  --json             one JSON document instead of a table\n") +
    kReaderOptionsHelp + kCodePageHelp +
    "  -h, --help         show this text\n"
    "\n"
    "Exit codes: 0 listed, 1 failed, 2 bad usage.\n";

}  // namespace

int RunList(const TCommandArgs& args) {
    if (WantsHelp(args)) {
        std::fputs(kListHelp.c_str(), stdout);
        return kExitSuccess;
    }
    std::set<std::string> flags = kReaderFlagOptions;
    flags.insert("--json");
    TParsedArgs parsed = ParseCommandLine(args, kReaderValueOptions, flags);
    if (parsed.Positional.size() != 1) throw EUsage("give exactly one archive");

    TReaderSession session(parsed.Positional[0], parsed);
    TExtractor& x = session.Extractor();
    x.SetOptions(x.Options() + TOptions{oShowEmptyFolders});
    std::vector<TFileEntry> entries;
    x.OnEnumeration = [&](TComponent*, const TFileEntry& entry) { entries.push_back(entry); };
    x.EnumerateFiles();

    if (parsed.Has("--json")) {
        std::printf("{\"archive\": %s, \"comment\": %s, \"entries\": [", JsonString(parsed.Positional[0]).c_str(),
                    JsonString(x.Header().Comment).c_str());
        for (size_t i = 0; i < entries.size(); ++i) {
            const TFileEntry& e = entries[i];
            std::printf("%s\n  {\"name\": %s, \"size\": %d, \"stored_size\": %d, \"date\": \"%s\", "
                        "\"attributes\": %d, \"flags\": %s}",
                        i ? "," : "", JsonString(e.Name).c_str(), e.FileSizes.Size, e.FileSizes.StoredSize,
                        IsoDateTime(e.FileDate).c_str(), e.Attributes, JsonFlags(e.Flags).c_str());
        }
        std::printf("%s]}\n", entries.empty() ? "" : "\n");
        return kExitSuccess;
    }

    std::printf("%12s %12s  %-19s  %-6s %-9s %s\n", "Size", "Stored", "Date", "Attr", "Flags", "Name");
    long long total = 0, stored = 0;
    for (const TFileEntry& e : entries) {
        std::printf("%12d %12d  %-19s  %-6s %-9s %s\n", e.FileSizes.Size, e.FileSizes.StoredSize,
                    IsoDateTime(e.FileDate).c_str(), AttributeLetters(e.Attributes).c_str(),
                    FlagWords(e.Flags).c_str(), Shown(e.Name).c_str());
        total += e.FileSizes.Size;
        stored += e.FileSizes.StoredSize;
    }
    std::printf("%12lld %12lld  %zu %s\n", total, stored, entries.size(), entries.size() == 1 ? "entry" : "entries");
    return kExitSuccess;
}
