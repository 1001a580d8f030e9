/*
 * Builds archives in memory with known offsets, patches bytes in files, and changes process-wide
 * settings for the length of a scope. BuildArchive lays out the entry records and their encoded
 * blocks first and puts the header in front last, since the header holds the totals. The scope
 * classes set a drive letter, environment variables or the dialog hook in their constructors and
 * undo this in their destructors, so nested ones of a kind must end in reverse order.
 */
#include "support/extractor_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archiver/block_encoder.h"
#include "archiver/format.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "support/archive_bytes.h"

namespace fixtures {

TBuiltArchive BuildArchive(const std::vector<TBuildEntry>& entries, const TBuildOptions& options) {
    TBuiltArchive built;
    TBlockEncoder encoder(options.BlockSize, options.Level, options.Key);
    std::vector<uint8_t> body;
    // Record offsets are absolute, so the header's length is needed before the header exists; it
    // must equal the length HeaderBytes returns below. A five-character comment puts the first
    // record at 278.
    const int64_t headerSize = 273 + static_cast<int64_t>(options.Comment.size());
    int64_t storedTotal = 0;
    double sizeTotal = 0;
    for (const auto& item : entries) {
        TBuiltEntry where;
        where.Record = headerSize + static_cast<int64_t>(body.size());
        std::vector<uint8_t> blocks;
        // 2500 bytes with a block size of 1024 give pieces of 1024, 1024 and 452. Empty data gives
        // no blocks, and BlockSize must be above zero for the loop to advance.
        for (size_t at = 0; at < item.Data.size(); at += static_cast<size_t>(options.BlockSize)) {
            const int32_t piece =
                static_cast<int32_t>(std::min<size_t>(options.BlockSize, item.Data.size() - at));
            int32_t blockBytes = 0;
            const uint8_t* block = encoder.Encode(item.Data.data() + at, piece, blockBytes);
            where.Blocks.push_back(static_cast<int64_t>(blocks.size()));
            blocks.insert(blocks.end(), block, block + blockBytes);
        }
        TEntryFixture e;
        e.Name = item.Name;
        e.FileDate = item.Date;
        e.Attributes = item.Attributes;
        e.FirstSegment = 1;
        e.EntryOffset = static_cast<int32_t>(where.Record);
        // A folder is not marked encrypted even when the encoder has a key. Each entry lies whole
        // in the one segment, hence efLastPart.
        e.Flags = static_cast<uint8_t>(efLastPart | (item.Folder ? efFolder : 0) |
                                       (!item.Folder && encoder.Encrypted() ? efEncrypted : 0));
        e.FileSize = static_cast<int32_t>(item.Data.size());
        e.FileStoredSize = static_cast<int32_t>(blocks.size());
        e.PartSize = e.FileSize;
        e.PartStoredSize = static_cast<int32_t>(blocks.size());
        const auto record = EntryBytes(e);
        const int64_t blockStart = where.Record + static_cast<int64_t>(record.size());
        // Until here the offsets count from the entry's first block, because the record's length
        // is known only once EntryBytes has run. With a record of 60 bytes at 273, block offset 0
        // becomes 333.
        for (auto& b : where.Blocks) b += blockStart;
        body.insert(body.end(), record.begin(), record.end());
        body.insert(body.end(), blocks.begin(), blocks.end());
        storedTotal += static_cast<int64_t>(blocks.size());
        sizeTotal += static_cast<double>(item.Data.size());
        built.Entries.push_back(std::move(where));
    }
    THeaderFixture h;
    h.ArchiveId = options.ArchiveId;
    h.BlockSize = options.BlockSize;
    h.SegmentSize = static_cast<int32_t>(headerSize + static_cast<int64_t>(body.size()));
    h.SegmentNumber = 1;
    h.Flags = hfLastSegment;
    h.ArchiveInfoFileCount = h.SegmentInfoFileCount = static_cast<int32_t>(entries.size());
    h.ArchiveInfoSize = h.SegmentInfoSize = sizeTotal;
    h.ArchiveInfoStoredSize = h.SegmentInfoStoredSize = static_cast<double>(storedTotal);
    h.Comment = options.Comment;
    built.Bytes = HeaderBytes(h);
    built.Bytes.insert(built.Bytes.end(), body.begin(), body.end());
    return built;
}

// Lowest byte first: 0x5EED1234 is stored as 34 12 ED 5E. at() throws where a byte falls outside
// the vector, rather than writing past the end.
void PutI32(std::vector<uint8_t>& bytes, int64_t at, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.at(static_cast<size_t>(at + i)) = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetI32(const std::vector<uint8_t>& bytes, int64_t at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(bytes.at(static_cast<size_t>(at + i))) << (8 * i);
    return static_cast<int32_t>(u);
}

void PatchFile(const std::string& fileName, int64_t at, const std::vector<uint8_t>& bytes) {
    TFileStream file(fileName, fmOpenReadWrite | fmShareDenyNone);
    file.SetPosition(at);
    file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void PatchFileI32(const std::string& fileName, int64_t at, int32_t value) {
    std::vector<uint8_t> bytes(4);
    PutI32(bytes, 0, value);
    PatchFile(fileName, at, bytes);
}

void PatchFileExtended(const std::string& fileName, int64_t at, double value) {
    TByteWriter w;
    w.Ext(value);
    PatchFile(fileName, at, w.Bytes);
}

std::string ReadText(const std::string& fileName) {
    const auto bytes = ReadFileBytes(fileName);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TMappedDrive::TMappedDrive(char letter, const std::string& nativeRoot, bool removable, bool ready)
    : letter_(letter) {
#ifdef _WIN32
    (void)nativeRoot;
    (void)removable;
    (void)ready;
    mapped_ = false;
#else
    platform::MapDrive(letter, nativeRoot, removable, ready);
    mapped_ = true;
#endif
}

TMappedDrive::~TMappedDrive() {
    if (mapped_) platform::UnmapDrive(letter_);
}

namespace {

// Marks a variable that did not exist, so that restoring removes it instead of setting it to some
// text.
const char* const kUnset = "\x01";

void SetVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    // The C runtime passes the change on to the process environment that
    // GetTempPathA reads.
    _putenv_s(name.c_str(), value == kUnset ? "" : value.c_str());
#else
    if (value == kUnset)
        unsetenv(name.c_str());
    else
        setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace

TTempFolderScope::TTempFolderScope(const std::string& windowsPath) {
#ifdef _WIN32
    const std::vector<std::string> names = {"TMP", "TEMP"};
    const std::string value = windowsPath;
#else
    const std::vector<std::string> names = {"TMPDIR"};
    const std::string value = platform::ToNativePath(windowsPath);
#endif
    for (const auto& name : names) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before SetVariable runs, since changing the environment may
        // invalidate the pointer getenv returned.
        saved_.emplace_back(name, old ? old : kUnset);
        SetVariable(name, value);
    }
}

TTempFolderScope::~TTempFolderScope() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetVariable(it->first, it->second);
}

// The hook captures this, so the recorder must stay at its address until the destructor puts the
// previous hook back. The previous hook is kept just for that and is not called meanwhile.
TDialogRecorder::TDialogRecorder() {
    previous_ = platform::SetDialogHook([this](const platform::DialogRequest& request) {
        TSeen seen{request.Kind, "", request.Value, ""};
        switch (request.Kind) {
            case platform::DialogKind::MessageBox: seen.Text = request.MessageBox->Text; break;
            case platform::DialogKind::InputQuery: seen.Text = request.Input->Prompt; break;
            case platform::DialogKind::Overwrite:
                seen.Text = request.Overwrite->ExistingName;
                seen.Name = request.Overwrite->NewName;
                break;
            case platform::DialogKind::Continue:
                seen.Text = request.Continue->ErrorText;
                seen.Name = request.Continue->EntryName;
                break;
        }
        seen_.push_back(seen);
        // With one queued answer and two dialogs, the first takes the queued one and the second
        // gets Fallback, read at that moment, so a test may change it between dialogs.
        if (answers_.empty()) return Fallback;
        platform::DialogAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

TDialogRecorder::~TDialogRecorder() { platform::SetDialogHook(std::move(previous_)); }

int TDialogRecorder::Count(platform::DialogKind kind) const {
    return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const TSeen& s) { return s.Kind == kind; }));
}

namespace {

// Reads the whole folder before descending, so its search is closed by the time the recursion
// opens the next. Names are appended directly, so folder must end in a backslash, and so must
// prefix unless it is empty.
void ListInto(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
    std::vector<platform::TSearchRec> found;
    {
        platform::FileSearch search(folder + "*", faAnyFile);
        platform::TSearchRec rec;
        while (search.Next(rec))
            if (rec.Name != "." && rec.Name != "..") found.push_back(rec);
    }
    for (const auto& rec : found) {
        if (rec.Attr & faDirectory) {
            out.push_back(prefix + rec.Name + "\\");
            ListInto(folder + rec.Name + "\\", prefix + rec.Name + "\\", out);
        } else {
            out.push_back(prefix + rec.Name);
        }
    }
}

}  // namespace

std::vector<std::string> ListTree(const std::string& folder) {
    std::vector<std::string> out;
    ListInto(folder, "", out);
    // Sorts the full relative names by byte, which makes the result independent of the order the
    // file system reports: "a.txt" comes before "a\", as '.' is below '\'.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace fixtures
