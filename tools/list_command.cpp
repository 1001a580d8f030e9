// archiver list ARCHIVE [--json] : the entries of an archive.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archiver/support/datetime.h"
#include "tools/commands.h"
#include "tools/entry_spool.h"
#include "tools/reader_setup.h"
#include "tools/text_output.h"

namespace {

const std::string kListHelp = std::string(
    "Usage: archiver list ARCHIVE [OPTIONS]\n"
    "\n"
    "Lists the entries of ARCHIVE (split archives: name segment 1; solid archives are\n"
    "listed by their content): name, size, packed size, ratio (packed per 100 bytes),\n"
    "date, attributes (R read-only, H hidden, S system, D folder, A archive) and\n"
    "flags (dir folder, last last part, enc enciphered), then a total line.\n"
    "\n"
    "Options:\n"
    "  --json             one JSON document instead of a table\n") +
    kReaderOptionsHelp + kCodePageHelp +
    "  -h, --help         show this text\n"
    "\n"
    "Exit codes: 0 listed, 1 failed, 2 bad usage.\n";

// Characters the terminal shows for a text of its encoding (UTF-8 continuation bytes
// take no column), so that the columns after a name line up.
size_t Columns(const std::string& text) {
    size_t n = 0;
    // The comparison adds 1 or 0. For the bytes C3 A9, one accented letter, C3 masks to C0 and
    // counts, A9 masks to 80 and does not: one column.
    for (const unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Packed bytes per hundred original ones; "-" when nothing was there to pack.
std::string Ratio(long long size, long long packed) {
    if (size <= 0) return "-";
    // Adding half the divisor rounds to the nearest whole number: 2 of 3 bytes give (200 + 1) / 3
    // = 67%. A packed size above the original gives more than 100%.
    return std::to_string((packed * 100 + size / 2) / size) + "%";
}

// The table: the name column as wide as the longest name shown (or the count line).
class TTable {
public:
    void Add(const TFileEntry& e) {
        // Measured on the text as Print will show it, not on the stored name, whose bytes may
        // differ in number. The width must be final before the first row is printed, which is why
        // rows are spooled.
        width_ = std::max(width_, Columns(Shown(e.Name)));
        total_ += e.FileSizes.Size;
        packed_ += e.FileSizes.StoredSize;
        // The conditional picks which counter to raise, so an entry is counted either as a folder
        // or as a file. Its sizes enter the totals in both cases.
        ++((e.Flags & efFolder) ? folders_ : files_);
        spool_.Add(e);
    }

    void Print() {
        std::string count = std::to_string(files_) + (files_ == 1 ? " file" : " files");
        if (folders_) count += ", " + std::to_string(folders_) + (folders_ == 1 ? " folder" : " folders");
        // The count line stands in the name column too, so "12 files, 3 folders" can be what sets
        // the width when the names are short.
        const size_t width = std::max(width_, Columns(count));
        const auto cells = [&](const std::string& name, const std::string& size, const std::string& packedSize,
                               const std::string& ratio) {
            // The padding is made by hand because printf pads by bytes, not by columns. Taking the
            // smaller value keeps the unsigned subtraction from wrapping around.
            const std::string pad(width - std::min(width, Columns(name)), ' ');
            std::printf("%s%s  %12s %12s %6s", name.c_str(), pad.c_str(), size.c_str(), packedSize.c_str(),
                        ratio.c_str());
        };
        // cells leaves its line open: the caller adds the remaining columns, or just a line end as
        // after the totals.
        cells("Name", "Size", "Packed", "Ratio");
        std::printf("  %-19s  %-5s  %s\n", "Date", "Attr", "Flags");
        spool_.ForEach([&](const TFileEntry& e) {
            cells(Shown(e.Name), std::to_string(e.FileSizes.Size), std::to_string(e.FileSizes.StoredSize),
                  (e.Flags & efFolder) ? "-" : Ratio(e.FileSizes.Size, e.FileSizes.StoredSize));
            std::printf("  %-19s  %-5s  %s\n", IsoDateTime(e.FileDate).c_str(), AttributeLetters(e.Attributes).c_str(),
                        FlagWords(e.Flags).c_str());
        });
        // The rule spans the columns that the total line fills: the name, two spaces, then 12, 12
        // and 6 characters with single spaces between. A width of 10 gives 44 dashes.
        std::printf("%s\n", std::string(width + 2 + 12 + 1 + 12 + 1 + 6, '-').c_str());
        cells(count, std::to_string(total_), std::to_string(packed_), Ratio(total_, packed_));
        std::printf("\n");
    }

private:
    TEntrySpool spool_;
    size_t width_ = 0;
    long long total_ = 0, packed_ = 0;
    int files_ = 0, folders_ = 0;
};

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
    // Nothing is printed before the walk has ended well: a damaged archive gives its
    // error and no partial listing.
    const bool json = parsed.Has("--json");
    TTable table;
    TEntrySpool spool;
    // Only the container for the chosen form is filled; the other stays empty. The table needs
    // widths and totals besides the entries, JSON just the entries.
    x.OnEnumeration = [&](TComponent*, const TFileEntry& entry) { json ? spool.Add(entry) : table.Add(entry); };
    session.Run([&] { x.EnumerateFiles(); });

    if (json) {
        std::printf("{\"archive\": %s, \"comment\": %s, \"entries\": [", JsonString(parsed.Positional[0]).c_str(),
                    JsonString(x.Header().Comment).c_str());
        size_t i = 0;
        spool.ForEach([&](const TFileEntry& e) {
            // The comma goes in front of each entry but the first, since i is 0 only there; the
            // list thus needs no knowledge of which entry is the last.
            std::printf("%s\n  {\"name\": %s, \"size\": %d, \"stored_size\": %d, \"date\": \"%s\", "
                        "\"attributes\": %d, \"flags\": %s}",
                        i++ ? "," : "", JsonString(e.Name).c_str(), e.FileSizes.Size, e.FileSizes.StoredSize,
                        IsoDateTime(e.FileDate).c_str(), e.Attributes, JsonFlags(e.Flags).c_str());
        });
        // An empty archive gives "entries": [] on one line; otherwise the closing bracket gets a
        // line of its own.
        std::printf("%s]}\n", spool.Count() == 0 ? "" : "\n");
        return kExitSuccess;
    }

    table.Print();
    return kExitSuccess;
}
