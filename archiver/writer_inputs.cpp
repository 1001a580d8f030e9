/*
 * Turns the caller's paths into the list of items to store, or into one exception naming what
 * stands in the way. CollectInputs passes each input to a Collector in turn and then calls Take
 * once. Folders are walked recursively, and what is found goes through Storable and Check to
 * AddFile or AddFolder, which both end in Add. A failure on the way is noted by Problem and the
 * walk goes on, so one run reports problems from all inputs. Add keeps items_ and names_ in step,
 * so that no two items share a case-folded name.
 */
#include "archiver/writer_inputs.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "archiver/archive_writer.h"
#include "archiver/support/datetime.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "platform/files.h"
#include "platform/source_node.h"
#include "platform/stream.h"

namespace {

// The attribute bits that mean something to the extracted file; the others (compressed,
// sparse, offline, ...) describe the source volume, not the file.
constexpr uint32_t kFileAttributeMask = faReadOnly | faHidden | faSysFile | faArchive;

// A whole tree that cannot be read lists its first problems; the rest only counts.
constexpr size_t kProblemsNamed = 20;

// Only the ASCII letters a to z change; every other byte stays as it is, so the result does not
// depend on the locale.
std::string FoldCase(std::string text) {
    for (auto& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string Shown(const std::string& path) { return platform::ShownPath(path); }

// '*' and '?' within one name: neither matches the separator.
bool Wildcard(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') {
        while (pattern[1] == '*') ++pattern;
        // Tries the rest of the pattern at each tail of the text, the empty one included, before
        // testing for the end of the name. For "a*c" on "abbc" the star is tried with "bbc", "bc"
        // and "c", and the last one matches.
        for (const char* rest = text;; ++rest) {
            if (Wildcard(pattern + 1, rest)) return true;
            if (*rest == '\0' || *rest == '\\') return false;
        }
    }
    // The pattern still wants a character here, so a text that has ended cannot match. This also
    // keeps the recursion from stepping past the terminator.
    if (*text == '\0') return false;
    if (*pattern == '?') return *text != '\\' && Wildcard(pattern + 1, text + 1);
    // Bytes are compared as they are: unlike SamePath, a pattern tells upper from lower case.
    return *pattern == *text && Wildcard(pattern + 1, text + 1);
}

std::string WithBackslashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

class Collector {
public:
    Collector(const std::function<bool(const std::string&)>& skip, const std::vector<std::string>& exclude)
        : skip_(skip) {
        // Trailing separators go, so "build/" becomes "build" and is matched against last names,
        // while "out/tmp/" becomes "out\tmp" and is matched against whole stored names. Empty
        // patterns are dropped, since one would match an empty name.
        for (const auto& pattern : exclude) {
            std::string p = WithBackslashes(pattern);
            while (p.size() > 1 && p.back() == '\\') p.pop_back();
            if (!p.empty()) exclude_.push_back(std::move(p));
        }
    }

    void AddInput(const std::string& input) {
        // "C:\data\" becomes "C:\data", so that the last name can be taken from it. "C:\" keeps
        // its backslash, because without it the path would no longer mean the root of the drive.
        std::string path = input;
        while (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
        // Tested before the path is looked at, so an excluded input that does not exist is no
        // problem.
        if (Excluded(ExtractFileName(path))) return;
        const platform::TSourceNode node = platform::InspectSource(path);
        // A link whose target is missing passes this test and is named by Storable, which can tell
        // where it leads.
        if (node.Kind == platform::TNodeKind::Missing && !node.IsLink) {
            Problem("Cannot find " + Shown(path) + ": " + node.Reason);
            return;
        }
        if (!Storable(path, node)) return;
        // The empty prefix makes stored names relative to the input folder, whose own name is not
        // stored. skip is asked about a file given as input and about everything found in a
        // folder, but not about the input folder itself.
        if (node.Kind == platform::TNodeKind::Folder) {
            std::vector<std::pair<uint64_t, uint64_t>> within;
            AddFolderContents(path, "", node, within);
        } else if (!skip_ || !skip_(path)) {
            AddFile(path, ExtractFileName(path), node);
        }
    }

    // All or nothing: a single problem withholds the whole list. With 23 problems the exception
    // carries 21 lines, 20 with reasons and one saying "... and 3 more inputs". The items are
    // moved out, so this is called once, at the end.
    std::vector<TWriterItem> Take() {
        if (!problems_.empty()) {
            if (unnamed_ > 0)
                problems_.push_back("... and " + std::to_string(unnamed_) + " more " +
                                    (unnamed_ == 1 ? "input" : "inputs") + " that cannot be stored");
            throw EUnstorableInputs(std::move(problems_));
        }
        return std::move(items_);
    }

private:
    void Problem(std::string text) {
        if (problems_.size() < kProblemsNamed)
            problems_.push_back(std::move(text));
        else
            ++unnamed_;
    }

    bool Excluded(const std::string& stored) const {
        return std::any_of(exclude_.begin(), exclude_.end(),
                           [&](const std::string& pattern) { return MatchesExclude(pattern, stored); });
    }

    // What a path leads to is something the archive can hold. A link is followed: the
    // archive stores what it leads to, and one that leads nowhere is named.
    bool Storable(const std::string& path, const platform::TSourceNode& node) {
        if (node.Kind == platform::TNodeKind::Missing) {
            Problem("Cannot store " + Shown(path) + ": it is a link to " + node.LinkTarget +
                    ", which cannot be followed: " + node.Reason);
            return false;
        }
        if (node.Kind == platform::TNodeKind::Special) {
            Problem("Cannot store " + Shown(path) +
                    ": it is not a regular file but a FIFO, socket or device, and is not read");
            return false;
        }
        return true;
    }

    // prefix is empty for an input folder and otherwise ends in '\', so names are built by plain
    // joining: "sub\" and "a.txt" give "sub\a.txt". within holds the ids of the folders from the
    // input down to the parent of this one.
    void AddFolderContents(const std::string& folder, const std::string& prefix, const platform::TSourceNode& node,
                           std::vector<std::pair<uint64_t, uint64_t>>& within) {
        // A link that leads back to a folder it lies in would be walked until names
        // grow too long for the format.
        const std::pair<uint64_t, uint64_t> id{node.Volume, node.Index};
        // An id of two zeros is not compared, or unrelated folders that both report it would look
        // like a loop.
        if (id != std::pair<uint64_t, uint64_t>{0, 0}) {
            // Only the folders above this one are searched. Two links side by side to the same
            // folder are therefore both walked, and its files are stored under each name.
            if (std::find(within.begin(), within.end(), id) != within.end()) {
                Problem("Cannot store " + Shown(folder) + ": it is a link to " + node.LinkTarget +
                        ", which leads back to a folder it lies in");
                return;
            }
        }
        // A folder that cannot be listed would otherwise go in as an empty one.
        if (const std::string reason = platform::ReadFailureReason(folder); !reason.empty()) {
            Problem("Cannot read the folder " + Shown(folder) + ": " + reason);
            return;
        }
        // Pushed after the last early return, so it is paired with the pop_back after the loop.
        within.push_back(id);
        std::vector<platform::TSearchRec> found;
        {
            // The inner block ends the search before the walk descends, so no search stays open
            // per level of depth.
            platform::FileSearch search(AppendTrailingBackslash(folder) + "*", faAnyFile);
            platform::TSearchRec rec;
            while (search.Next(rec))
                if (rec.Name != "." && rec.Name != "..") found.push_back(rec);
        }
        // The same tree always makes the same archive.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
        bool holdsSomething = false;
        for (const auto& rec : found) {
            const std::string path = AppendTrailingBackslash(folder) + rec.Name;
            const std::string stored = prefix + rec.Name;
            // Leaving out a folder leaves out everything below it, as the walk does not enter it.
            if ((skip_ && skip_(path)) || Excluded(stored)) continue;
            // Set before the checks that can fail, so a folder whose entries cannot be stored is
            // not taken for an empty one. If skip or the patterns leave out every entry, the
            // folder does go in as empty.
            holdsSomething = true;
            const platform::TSourceNode child = platform::InspectSource(path);
            if (!Storable(path, child)) continue;
            const bool isFolder = child.Kind == platform::TNodeKind::Folder;
            // Checked before descending, so that no walk goes on below a name that
            // cannot be stored.
            if (!Check(stored + (isFolder ? "\\" : ""), path)) continue;
            if (isFolder)
                AddFolderContents(path, stored + "\\", child, within);
            else
                AddFile(path, stored, child);
        }
        within.pop_back();
        // A folder with contents gets no item of its own, its files' names imply it. An empty
        // input folder adds nothing, as it has no stored name.
        if (!holdsSomething && !prefix.empty()) AddFolder(folder, prefix);
    }

    void AddFolder(const std::string& path, const std::string& stored) {
        if (!Check(stored, path)) return;
        TWriterItem item;
        item.SourcePath = path;
        item.StoredName = stored;
        item.Folder = true;
        item.Date = GetFileDateTime(path);
        // The failure value is tested for before masking, so that it is not read as attribute
        // bits.
        const uint32_t attr = platform::GetFileAttributes(path);
        item.Attributes = static_cast<int32_t>(faDirectory | (attr == kInvalidFileAttributes ? 0 : attr & kFileAttributeMask));
        Add(std::move(item));
    }

    void AddFile(const std::string& path, const std::string& stored, const platform::TSourceNode& node) {
        if (!Check(stored, path)) return;
        TWriterItem item;
        item.SourcePath = path;
        item.StoredName = stored;
        item.Executable = node.Executable;
        std::unique_ptr<TFileStream> file;
        try {
            // Opening the file proves now that it can be read, before anything is written. It is
            // closed again on return; only its size and time are taken from it.
            file = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyNone);
        } catch (const Exception& e) {
            std::string reason = platform::ReadFailureReason(path);
            if (reason.empty()) reason = "another program holds it";
            Problem("Cannot read " + Shown(path) + ": " + reason);
            return;
        }
        const int64_t size = file->Size();
        // Guards the cast below: 2147483647 bytes still fit, 2147483648 do not.
        if (size > std::numeric_limits<int32_t>::max()) {
            Problem("Cannot store " + Shown(path) + ": it is 2 GiB or larger, and an archive holds files below 2 GiB");
            return;
        }
        item.Size = static_cast<int32_t>(size);
        uint32_t dos = 0;
        TDateTime date = 0;
        // Date stays 0 if the time cannot be read or does not convert.
        if (file->GetLastWriteDos(dos) && DosDateTimeToDateTime(dos, date)) item.Date = date;
        const uint32_t attr = platform::GetFileAttributes(path);
        item.Attributes = static_cast<int32_t>(attr == kInvalidFileAttributes ? faArchive : attr & kFileAttributeMask);
        Add(std::move(item));
    }

    bool Check(const std::string& stored, const std::string& path) {
        const std::string reason = CheckStoredName(stored);
        if (reason.empty()) return true;
        Problem("Cannot store " + Shown(path) + " as " + stored + ": " + reason);
        return false;
    }

    // emplace keeps the entry already there, so a third input of the same name is reported against
    // the first. "C:\a\Read.txt" and "D:\READ.TXT" share the key "READ.TXT" and get the remark
    // about case; "C:\a\x.txt" and "D:\x.txt" do not.
    void Add(TWriterItem item) {
        // Windows folds the case of names: a second file would overwrite the first.
        const auto [at, added] = names_.emplace(FoldCase(item.StoredName), item.SourcePath);
        if (!added) {
            const bool byCase = ExtractFileName(at->second) != ExtractFileName(item.SourcePath);
            Problem("Two inputs would be stored under the same name " + item.StoredName + ": " + Shown(at->second) +
                    " and " + Shown(item.SourcePath) +
                    (byCase ? " (Windows does not tell names apart by case)" : "") + "; rename one of them");
            return;
        }
        items_.push_back(std::move(item));
    }

    // A reference, so the function must outlive the Collector. It may be an empty function, hence
    // the test before each call.
    const std::function<bool(const std::string&)>& skip_;
    std::vector<std::string> exclude_;
    std::vector<TWriterItem> items_;
    std::map<std::string, std::string> names_;  // folded stored name -> source path
    std::vector<std::string> problems_;
    size_t unnamed_ = 0;
};

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

// The base is initialised before the member, so the message is joined before problems is moved
// from.
EUnstorableInputs::EUnstorableInputs(std::vector<std::string> problems)
    : EArchiveWriter(JoinLines(problems)), Problems(std::move(problems)) {}

// "*.tmp" matches "a\b.tmp" by its last name. "a\*.tmp" matches it as a whole, but not
// "a\c\b.tmp", because '*' stops at the separator. Only the pattern's slashes are converted;
// storedName must already use '\'.
bool MatchesExclude(const std::string& pattern, const std::string& storedName) {
    const std::string p = WithBackslashes(pattern);
    const bool whole = p.find('\\') != std::string::npos;
    return Wildcard(p.c_str(), (whole ? storedName : ExtractFileName(storedName)).c_str());
}

bool SamePath(const std::string& a, const std::string& b) { return FoldCase(a) == FoldCase(b); }

std::vector<TWriterItem> CollectInputs(const std::vector<std::string>& inputs,
                                       const std::function<bool(const std::string&)>& skip,
                                       const std::vector<std::string>& exclude) {
    Collector collector(skip, exclude);
    for (const auto& input : inputs) collector.AddInput(input);
    return collector.Take();
}
