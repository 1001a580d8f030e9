/*
 * Turns journal records into lines of text and back, and refuses text that does not fit the run it
 * claims to describe. The three Journal...Line functions write fields parted by tabs and ended by
 * CR LF. ParseJournal reads the first line before anything else, because its tag and folders are
 * what CheckRecord holds the later records against; ParseFields judges a line's form first.
 * Backup, copy and staging names follow from path and tag, so they can be worked out again and
 * compared. One bad line empties the whole list of records.
 */
#include "app/install/journal_records.h"

#include <cstdio>

namespace {

constexpr char kMagic[] = "varnel-setup-journal";
constexpr char kVersion[] = "2";
// MAX_PATH less its terminator.
constexpr size_t kLongestPath = 259;

const char* StepName(TJournalStep step) {
    switch (step) {
        case TJournalStep::FolderMade: return "folder";
        case TJournalStep::StagingMade: return "staging";
        case TJournalStep::SetAside: return "aside";
        case TJournalStep::Placed: return "placed";
        case TJournalStep::Written: return "written";
        case TJournalStep::CopyKept: return "copy";
        case TJournalStep::FolderTimes: return "times";
        case TJournalStep::RegistryKey: return "regkey";
        case TJournalStep::RegistryValue: return "regvalue";
        case TJournalStep::Committed: return "commit";
    }
    return "?";
}

// Compares with StepName, so both directions share one set of words. A new step must be added to
// this list as well, or it could be written but not read back.
bool StepFromName(const std::string& name, TJournalStep& step) {
    for (TJournalStep candidate :
         {TJournalStep::FolderMade, TJournalStep::StagingMade, TJournalStep::SetAside, TJournalStep::Placed,
          TJournalStep::Written, TJournalStep::CopyKept, TJournalStep::FolderTimes, TJournalStep::RegistryKey,
          TJournalStep::RegistryValue, TJournalStep::Committed}) {
        if (name == StepName(candidate)) {
            step = candidate;
            return true;
        }
    }
    return false;
}

// Starts a line that is no step of its own but completes an earlier Written record.
constexpr char kWroteName[] = "wrote";

// Gives at least one field and keeps empty ones. ParseFields depends on that: a regvalue line with
// a dash ends in a tab and must still count four fields.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Three fixed letters and 1 to 17 hexadecimal digits in capitals. MakeJournalTag produces 9 to 16
// digits, so its tags fit. The strict form also keeps backslashes and dots out of the file names
// built from a tag.
bool IsTag(const std::string& tag) {
    if (tag.size() < 4 || tag.size() > 20 || tag.compare(0, 3, "vhe") != 0) return false;
    for (size_t i = 3; i < tag.size(); ++i) {
        const char c = tag[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

bool ParseNumber(const std::string& text, int64_t& value) {
    // Eighteen digits stay below the limit of a signed 64-bit number, so the multiplication cannot
    // overflow. A sign is refused like any other character that is not a digit.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Wants exactly the given number of digits, in capitals as the writers here produce them. More
// than 16 digits would not fit into value.
bool ParseHex(const std::string& text, size_t digits, uint64_t& value) {
    if (text.size() != digits) return false;
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        // Each digit moves the earlier ones up by four bits: 1F gives 1, then 16 + 15 = 31.
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return true;
}

std::string IdentityText(const TFileIdentity& identity) {
    // The longest text takes 8 + 16 + 20 + 20 characters, three dashes and the terminator, 68 in
    // all.
    char text[80];
    std::snprintf(text, sizeof text, "%08X-%016llX-%lld-%lld", static_cast<unsigned>(identity.Volume),
                  static_cast<unsigned long long>(identity.Index), static_cast<long long>(identity.Size),
                  static_cast<long long>(identity.Time));
    return text;
}

bool ParseIdentity(const std::string& text, TFileIdentity& identity) {
    // A dash that is not found passes npos on to the next search, so testing c covers all three.
    const size_t a = text.find('-');
    const size_t b = a == std::string::npos ? a : text.find('-', a + 1);
    const size_t c = b == std::string::npos ? b : text.find('-', b + 1);
    if (c == std::string::npos) return false;
    uint64_t volume = 0;
    // Index, Size and Time are filled in directly and may hold part of a bad text after a failure.
    // Known is set only at the end, so it is what tells whether the rest counts.
    if (!ParseHex(text.substr(0, a), 8, volume) || !ParseHex(text.substr(a + 1, b - a - 1), 16, identity.Index) ||
        !ParseNumber(text.substr(b + 1, c - b - 1), identity.Size) || !ParseNumber(text.substr(c + 1), identity.Time))
        return false;
    identity.Volume = static_cast<uint32_t>(volume);
    identity.Known = true;
    return true;
}

std::string HexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // The byte must be unsigned: E9 as a signed char would be negative and c >> 4 would point
    // before the table.
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

bool BytesOfHex(const std::string& text, std::string& bytes) {
    // Two digits make a byte, so an odd length is refused, and so is anything above 4096 bytes.
    if (text.size() % 2 || text.size() > 2 * 4096) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        uint64_t value = 0;
        if (!ParseHex(text.substr(i, 2), 2, value)) return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

// Keeps the final backslash, which StagingFolderFor needs: C:\A\b.txt gives C:\A\.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A root keeps its backslash, because C: without one means the drive's current folder.
std::string WithoutFinalBackslash(const std::string& path) {
    return path.size() > 3 && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

bool IsRoot(const std::string& path) { return WithoutFinalBackslash(path).size() <= 3; }

// Below one of the folders the journal names, or (ancestor) a folder on the way to one.
bool Confined(const std::string& path, const TJournal& journal, bool ancestorToo) {
    for (const std::string* root : {&journal.Target, &journal.Group}) {
        if (root->empty()) continue;
        if (IsAtOrBelow(path, *root)) return true;
        // With the arguments swapped this accepts C:\Apps for the target C:\Apps\Editor, as a run
        // may have had to make the folders above its target too.
        if (ancestorToo && IsAtOrBelow(*root, path)) return true;
    }
    return false;
}

// A tab or a line end inside a name would split the record's line, so control characters are
// refused.
bool IsValueName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    for (unsigned char c : name)
        if (c < 32) return false;
    return true;
}

// Checks one record against the run's tag and folders; empty when it is sound.
std::string CheckRecord(const TJournalRecord& record, const TJournal& journal) {
    // These steps carry no file path and are settled here, before the path rules below.
    switch (record.Step) {
        case TJournalStep::RegistryKey:
            if (record.Path != "HKCU" && record.Path != "HKLM") return "not a hive: " + record.Path;
            if (record.Size != 0 && record.Size != 1) return "a registry key record that is not one";
            return {};
        case TJournalStep::RegistryValue:
            if (!IsValueName(record.Path)) return "not a value name: " + record.Path;
            return {};
        case TJournalStep::Committed:
            return {};
        default:
            break;
    }
    if (!IsPlainFullPath(record.Path)) return "not a plain full path: " + record.Path;
    // Only these two steps may name a folder above the target or the group.
    const bool folderLevel = record.Step == TJournalStep::FolderMade || record.Step == TJournalStep::FolderTimes;
    // A root can have its times recorded, but no run can have made one, so FolderMade refuses it.
    if (!Confined(record.Path, journal, folderLevel) ||
        (record.Step == TJournalStep::FolderMade && IsRoot(record.Path)))
        return "outside the target folder and the Start-menu group: " + record.Path;
    // The arguments are the other way round here: true when Path is the target or the group
    // itself, or lies above it. The remaining steps must stay strictly inside.
    if (!folderLevel && (IsAtOrBelow(journal.Target, record.Path) ||
                         (!journal.Group.empty() && IsAtOrBelow(journal.Group, record.Path))))
        return "the target folder or the group itself: " + record.Path;
    switch (record.Step) {
        case TJournalStep::StagingMade:
            // For C:\App\~vhe1.tmp and the tag vhe1 the folder is C:\App\, and adding the name
            // again must give the same path.
            if (record.Path != StagingFolderFor(FolderOf(record.Path), journal.Tag))
                return "not a staging folder of this run: " + record.Path;
            break;
        case TJournalStep::SetAside:
            if (record.Backup != BackupNameFor(record.Path, journal.Tag))
                return "not a backup name of this run: " + record.Backup;
            break;
        case TJournalStep::CopyKept:
            if (record.Backup != CopyNameFor(record.Path, journal.Tag))
                return "not a copy name of this run: " + record.Backup;
            break;
        default:
            break;
    }
    // The added ending can make a backup name longer than a path may be even though Path itself
    // was short enough.
    if (!record.Backup.empty() && !IsPlainFullPath(record.Backup)) return "not a plain full path: " + record.Backup;
    return {};
}

// One line's fields into a record; false when they do not make one.
bool ParseFields(const std::vector<std::string>& fields, TJournalRecord& record) {
    if (fields.empty() || !StepFromName(fields[0], record.Step)) return false;
    // A commit line is the bare word; one more field makes it invalid.
    if (record.Step == TJournalStep::Committed) return fields.size() == 1;
    if (fields.size() < 2) return false;
    record.Path = fields[1];
    switch (record.Step) {
        case TJournalStep::SetAside:
        case TJournalStep::CopyKept:
            if (fields.size() != 4) return false;
            record.Backup = fields[2];
            return ParseIdentity(fields[3], record.Identity);
        case TJournalStep::Placed:
            return fields.size() == 3 && ParseIdentity(fields[2], record.Identity);
        case TJournalStep::FolderTimes:
            return fields.size() == 3 && ParseNumber(fields[2], record.Size);
        case TJournalStep::RegistryKey:
            return fields.size() == 3 && ParseNumber(fields[2], record.Size);
        case TJournalStep::RegistryValue:
            if (fields.size() != 4) return false;
            // JournalRecordLine writes a negative Size as a dash. It comes back as -1, and the
            // data field must then be present and empty.
            if (fields[2] == "-") {
                record.Size = -1;
                return fields[3].empty();
            }
            // For this step Backup holds the decoded bytes and not a file name.
            return ParseNumber(fields[2], record.Size) && record.Size <= 0xFFFFFFFF && BytesOfHex(fields[3], record.Backup);
        default:
            // The steps left over, FolderMade, StagingMade and Written, have a path and nothing
            // more.
            return fields.size() == 2;
    }
}

}  // namespace

std::string JournalHeaderLine(const std::string& tag, const std::string& target, const std::string& group) {
    // The folders are told and checked against; whatever they hold must not break the line.
    auto shown = [](std::string text) {
        // A tab left in a folder name would make a sixth field. The question mark put in its place
        // is refused by IsPlainFullPath, so such a header is turned down by ParseJournal and not
        // misread.
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 32) c = '?';
        return text;
    };
    return std::string(kMagic) + "\t" + kVersion + "\t" + tag + "\t" + shown(target) + "\t" + shown(group) + "\r\n";
}

// The fields must match ParseFields in number and order. Unlike the header's folders, Path and
// Backup go in unchanged, so they must hold no tab or line end.
std::string JournalRecordLine(const TJournalRecord& record) {
    std::string line = StepName(record.Step);
    switch (record.Step) {
        case TJournalStep::Committed:
            break;
        case TJournalStep::SetAside:
        case TJournalStep::CopyKept:
            line += "\t" + record.Path + "\t" + record.Backup + "\t" + IdentityText(record.Identity);
            break;
        case TJournalStep::Placed:
            line += "\t" + record.Path + "\t" + IdentityText(record.Identity);
            break;
        case TJournalStep::FolderTimes:
        case TJournalStep::RegistryKey:
            line += "\t" + record.Path + "\t" + std::to_string(record.Size);
            break;
        case TJournalStep::RegistryValue:
            // The name Dir with Size 1 and the single byte A gives regvalue, Dir, 1 and 41. The
            // dash brings its own tab, so the line has four fields either way.
            line += "\t" + record.Path + "\t" + (record.Size < 0 ? "-\t" : std::to_string(record.Size) + "\t" + HexOf(record.Backup));
            break;
        default:
            line += "\t" + record.Path;
            break;
    }
    return line + "\r\n";
}

// ParseJournal ties this line to a Written record by comparing the paths exactly, so path must be
// spelt as it was in that record.
std::string JournalIdentityLine(const std::string& path, const TFileIdentity& identity) {
    return std::string(kWroteName) + "\t" + path + "\t" + IdentityText(identity) + "\r\n";
}

// After a refused record, Records is empty and Committed is false, but the tag and the folders of
// a sound first line remain, so a caller can still name them.
bool ParseJournal(const std::string& text, TJournal& journal, std::string& reason) {
    journal = TJournal{};
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        // A last line without its end is the record of a step never taken.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.empty()) {
        reason = "the journal has no complete first line";
        return false;
    }
    const std::vector<std::string> header = SplitTabs(lines[0]);
    if (header.size() != 5 || header[0] != kMagic || header[1] != kVersion || !IsTag(header[2])) {
        reason = "the first line is not that of a journal of this program";
        return false;
    }
    journal.Tag = header[2];
    journal.Target = header[3];
    journal.Group = header[4];
    // A root would make the whole drive the run's.
    if (!IsPlainFullPath(journal.Target) || IsRoot(journal.Target) ||
        (!journal.Group.empty() && (!IsPlainFullPath(journal.Group) || IsRoot(journal.Group)))) {
        reason = "the first line names no folder a run can have installed into";
        journal.Target.clear();
        journal.Group.clear();
        return false;
    }
    auto refuse = [&](size_t line, const std::string& problem) {
        reason = "line " + std::to_string(line + 1) + ": " + problem;
        journal.Records.clear();
        journal.Committed = false;
        return false;
    };
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitTabs(lines[i]);
        // A commit has to be the last complete line, whatever kind of line would follow.
        if (journal.Committed) return refuse(i, "a record after the commit record");
        if (!fields.empty() && fields[0] == kWroteName) {
            // The identity of a file written in place, for the Written record before it.
            TFileIdentity identity;
            if (fields.size() != 3 || !ParseIdentity(fields[2], identity)) return refuse(i, "a line that is not a record");
            // The search runs backwards, so a path written twice gets its identity on the newer
            // record. A record that already has one is not given a second.
            auto written = journal.Records.rbegin();
            while (written != journal.Records.rend() &&
                   !(written->Step == TJournalStep::Written && written->Path == fields[1]))
                ++written;
            if (written == journal.Records.rend() || written->Identity.Known)
                return refuse(i, "the identity of a file no record made: " + fields[1]);
            written->Identity = identity;
            continue;
        }
        TJournalRecord record;
        if (!ParseFields(fields, record)) return refuse(i, "a line that is not a record");
        const std::string problem = CheckRecord(record, journal);
        if (!problem.empty()) return refuse(i, problem);
        // The commit only sets the flag and is not stored, so Records holds nothing but steps.
        if (record.Step == TJournalStep::Committed) {
            journal.Committed = true;
            continue;
        }
        journal.Records.push_back(record);
    }
    return true;
}

// The time is padded to eight digits, so the tag splits one way only: process 1A4 and time 5 give
// vhe1A400000005.
std::string MakeJournalTag(uint32_t process, uint32_t time) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "vhe%X%08X", static_cast<unsigned>(process), static_cast<unsigned>(time));
    return tag;
}

// The ending is added to the full path, so the backup lies in the same folder and on the same
// volume as the file: C:\App\a.txt with the tag vhe1 gives C:\App\a.txt.~vhe1.bak.
std::string BackupNameFor(const std::string& path, const std::string& tag) { return path + ".~" + tag + ".bak"; }

std::string CopyNameFor(const std::string& path, const std::string& tag) { return path + ".~" + tag + ".old"; }

std::string StagingFolderFor(const std::string& folder, const std::string& tag) {
    return folder + "~" + tag + ".tmp";
}

bool IsPlainFullPath(const std::string& path) {
    // The lower limit also makes the reads of path[1] and path[2] below valid.
    if (path.size() < 3 || path.size() > kLongestPath) return false;
    size_t rest = 0;
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
                       path[2] == '\\';
    if (drive) {
        rest = 3;
    } else if (path.size() > 3 && path.compare(0, 2, "\\\\") == 0 && path[2] != '\\' && path[2] != '?' && path[2] != '.') {
        rest = 2;
    } else {
        return false;
    }
    size_t start = rest;
    // Runs one step past the end, so that a last part without a backslash behind it is checked as
    // well.
    for (size_t i = rest; i <= path.size(); ++i) {
        if (i < path.size()) {
            const unsigned char c = static_cast<unsigned char>(path[i]);
            if (c < 32) return false;
            switch (c) {
                // Past the drive letter a colon would name a stream inside a file, as in a.txt:b.
                // Forward slashes are refused because the code here parts folders at backslashes
                // only.
                case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '/':
                    return false;
                default:
                    break;
            }
            if (c != '\\') continue;
        }
        const std::string part = path.substr(start, i - start);
        // Either part would let the text lie below a folder while the path leads elsewhere:
        // C:\App\..\B starts with C:\App but means C:\B.
        if (part == "." || part == "..") return false;
        // The system drops a final dot or blank: "C:\\Varnel." is C:\\Varnel.
        if (!part.empty() && (part.back() == '.' || part.back() == ' ')) return false;
        // Only a trailing backslash may leave a part empty.
        if (part.empty() && i != path.size()) return false;
        start = i + 1;
    }
    return true;
}

// Compares text only and looks at nothing on disk. Case is ignored for the letters A to Z alone;
// other characters must match byte for byte.
bool IsAtOrBelow(const std::string& given, const std::string& folderGiven) {
    const std::string path = WithoutFinalBackslash(given);
    const std::string folder = WithoutFinalBackslash(folderGiven);
    if (folder.empty() || path.size() < folder.size()) return false;
    for (size_t i = 0; i < folder.size(); ++i) {
        char a = path[i], b = folder[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return path.size() == folder.size() || folder.back() == '\\' || path[folder.size()] == '\\';
}
