#include "app/install/journal_records.h"

#include <cstdio>

namespace {

constexpr char kMagic[] = "varnel-setup-journal";
constexpr char kVersion[] = "1";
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
    }
    return "?";
}

bool StepFromName(const std::string& name, TJournalStep& step) {
    for (TJournalStep candidate : {TJournalStep::FolderMade, TJournalStep::StagingMade, TJournalStep::SetAside,
                                   TJournalStep::Placed, TJournalStep::Written, TJournalStep::CopyKept,
                                   TJournalStep::FolderTimes}) {
        if (name == StepName(candidate)) {
            step = candidate;
            return true;
        }
    }
    return false;
}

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

bool IsTag(const std::string& tag) {
    if (tag.size() < 4 || tag.size() > 20 || tag.compare(0, 3, "vhe") != 0) return false;
    for (size_t i = 3; i < tag.size(); ++i) {
        const char c = tag[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

bool ParseSize(const std::string& text, int64_t& size) {
    if (text.empty() || text.size() > 18) return false;
    size = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + (c - '0');
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Checks one record against the run's tag; empty when it is sound.
std::string CheckRecord(const TJournalRecord& record, const std::string& tag) {
    if (!IsPlainFullPath(record.Path)) return "not a plain full path: " + record.Path;
    switch (record.Step) {
        case TJournalStep::StagingMade:
            if (record.Path != StagingFolderFor(FolderOf(record.Path), tag))
                return "not a staging folder of this run: " + record.Path;
            break;
        case TJournalStep::SetAside:
            if (record.Backup != BackupNameFor(record.Path, tag))
                return "not a backup name of this run: " + record.Backup;
            break;
        case TJournalStep::CopyKept:
            if (record.Backup != CopyNameFor(record.Path, tag)) return "not a copy name of this run: " + record.Backup;
            break;
        default:
            break;
    }
    return {};
}

}  // namespace

std::string JournalHeaderLine(const std::string& tag, const std::string& target) {
    // The target is only told, never acted on; whatever it holds must not break the line.
    std::string shown = target;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32) c = '?';
    return std::string(kMagic) + "\t" + kVersion + "\t" + tag + "\t" + shown + "\r\n";
}

std::string JournalRecordLine(const TJournalRecord& record) {
    std::string line = StepName(record.Step);
    line += "\t" + record.Path;
    if (record.Step == TJournalStep::SetAside || record.Step == TJournalStep::CopyKept) line += "\t" + record.Backup;
    if (record.Step == TJournalStep::Placed || record.Step == TJournalStep::FolderTimes)
        line += "\t" + std::to_string(record.Size);
    return line + "\r\n";
}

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
    if (header.size() != 4 || header[0] != kMagic || header[1] != kVersion || !IsTag(header[2])) {
        reason = "the first line is not that of a journal of this program";
        return false;
    }
    journal.Tag = header[2];
    journal.Target = header[3];
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitTabs(lines[i]);
        TJournalRecord record;
        bool sound = !fields.empty() && StepFromName(fields[0], record.Step);
        if (sound) {
            record.Path = fields.size() > 1 ? fields[1] : std::string();
            switch (record.Step) {
                case TJournalStep::SetAside:
                case TJournalStep::CopyKept:
                    sound = fields.size() == 3;
                    if (sound) record.Backup = fields[2];
                    break;
                case TJournalStep::Placed:
                case TJournalStep::FolderTimes:
                    sound = fields.size() == 3 && ParseSize(fields[2], record.Size);
                    break;
                default:
                    sound = fields.size() == 2;
                    break;
            }
        }
        std::string problem = sound ? CheckRecord(record, journal.Tag) : "a line that is not a record";
        if (!problem.empty()) {
            reason = "line " + std::to_string(i + 1) + ": " + problem;
            journal.Records.clear();
            return false;
        }
        journal.Records.push_back(record);
    }
    return true;
}

std::string MakeJournalTag(uint32_t process, uint32_t time) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "vhe%X%08X", static_cast<unsigned>(process), static_cast<unsigned>(time));
    return tag;
}

std::string BackupNameFor(const std::string& path, const std::string& tag) { return path + ".~" + tag + ".bak"; }

std::string CopyNameFor(const std::string& path, const std::string& tag) { return path + ".~" + tag + ".old"; }

std::string StagingFolderFor(const std::string& folder, const std::string& tag) {
    return folder + "~" + tag + ".tmp";
}

bool IsPlainFullPath(const std::string& path) {
    if (path.size() < 4 || path.size() > kLongestPath) return false;
    size_t rest = 0;
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
                       path[2] == '\\';
    if (drive) {
        rest = 3;
    } else if (path.compare(0, 2, "\\\\") == 0 && path[2] != '\\' && path[2] != '?' && path[2] != '.') {
        rest = 2;
    } else {
        return false;
    }
    size_t start = rest;
    for (size_t i = rest; i <= path.size(); ++i) {
        if (i < path.size()) {
            const unsigned char c = static_cast<unsigned char>(path[i]);
            if (c < 32) return false;
            switch (c) {
                case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '/':
                    return false;
                default:
                    break;
            }
            if (c != '\\') continue;
        }
        const std::string part = path.substr(start, i - start);
        if (part == "." || part == "..") return false;
        // Only a trailing backslash may leave a part empty.
        if (part.empty() && i != path.size()) return false;
        start = i + 1;
    }
    return true;
}
