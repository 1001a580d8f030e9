#include "archiver/writer_inputs.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <map>

#include "archiver/archive_writer.h"
#include "archiver/support/datetime.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace {

// The attribute bits that mean something to the extracted file; the others (compressed,
// sparse, offline, ...) describe the source volume, not the file.
constexpr uint32_t kFileAttributeMask = faReadOnly | faHidden | faSysFile | faArchive;

std::string FoldCase(std::string text) {
    for (auto& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

class Collector {
public:
    Collector(const std::function<bool(const std::string&)>& skip) : skip_(skip) {}

    void AddInput(const std::string& input) {
        std::string path = input;
        while (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
        const uint32_t attr = platform::GetFileAttributes(path);
        if (attr == kInvalidFileAttributes) throw EArchiveWriter("Cannot find " + input);
        if (attr & faDirectory)
            AddFolderContents(path, "");
        else if (!skip_ || !skip_(path))
            AddFile(path, ExtractFileName(path));
    }

    std::vector<TWriterItem> Take() { return std::move(items_); }

private:
    void AddFolderContents(const std::string& folder, const std::string& prefix) {
        std::vector<platform::TSearchRec> found;
        {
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
            if (skip_ && skip_(path)) continue;
            holdsSomething = true;
            const std::string stored = prefix + rec.Name;
            // Checked before descending, so that a loop of links ends at the name limit.
            Check(stored + ((rec.Attr & faDirectory) ? "\\" : ""), path);
            if (rec.Attr & faDirectory)
                AddFolderContents(path, stored + "\\");
            else
                AddFile(path, stored);
        }
        if (!holdsSomething && !prefix.empty()) AddFolder(folder, prefix);
    }

    void AddFolder(const std::string& path, const std::string& stored) {
        Check(stored, path);
        TWriterItem item;
        item.SourcePath = path;
        item.StoredName = stored;
        item.Folder = true;
        item.Date = GetFileDateTime(path);
        const uint32_t attr = platform::GetFileAttributes(path);
        item.Attributes = static_cast<int32_t>(faDirectory | (attr == kInvalidFileAttributes ? 0 : attr & kFileAttributeMask));
        Add(std::move(item));
    }

    void AddFile(const std::string& path, const std::string& stored) {
        Check(stored, path);
        TWriterItem item;
        item.SourcePath = path;
        item.StoredName = stored;
        std::unique_ptr<TFileStream> file;
        try {
            file = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyNone);
        } catch (const Exception& e) {
            throw EArchiveWriter("Cannot read " + path + ": " + e.Message());
        }
        const int64_t size = file->Size();
        if (size > std::numeric_limits<int32_t>::max())
            throw EArchiveWriter("Cannot store " + path + ": it is 2 GiB or larger, and an archive holds files below 2 GiB");
        item.Size = static_cast<int32_t>(size);
        uint32_t dos = 0;
        TDateTime date = 0;
        if (file->GetLastWriteDos(dos) && DosDateTimeToDateTime(dos, date)) item.Date = date;
        const uint32_t attr = platform::GetFileAttributes(path);
        item.Attributes = static_cast<int32_t>(attr == kInvalidFileAttributes ? faArchive : attr & kFileAttributeMask);
        Add(std::move(item));
    }

    void Check(const std::string& stored, const std::string& path) {
        const std::string reason = CheckStoredName(stored);
        if (!reason.empty()) throw EArchiveWriter("Cannot store " + path + " as " + stored + ": " + reason);
    }

    void Add(TWriterItem item) {
        // Windows folds the case of names: a second file would overwrite the first.
        const auto [at, added] = names_.emplace(FoldCase(item.StoredName), item.SourcePath);
        if (!added)
            throw EArchiveWriter("Two inputs would be stored under the same name " + item.StoredName + ": " +
                                 at->second + " and " + item.SourcePath +
                                 " (Windows does not tell names apart by case); rename one of them");
        items_.push_back(std::move(item));
    }

    const std::function<bool(const std::string&)>& skip_;
    std::vector<TWriterItem> items_;
    std::map<std::string, std::string> names_;  // folded stored name -> source path
};

}  // namespace

bool SamePath(const std::string& a, const std::string& b) { return FoldCase(a) == FoldCase(b); }

std::vector<TWriterItem> CollectInputs(const std::vector<std::string>& inputs,
                                       const std::function<bool(const std::string&)>& skip) {
    Collector collector(skip);
    for (const auto& input : inputs) collector.AddInput(input);
    return collector.Take();
}
