/*
 * Packs files and folders into one archive, whole or in segments. WriteArchive checks the options,
 * collects the items and makes sure a segment can hold the largest block. WriteItems then feeds
 * blocks to the parallel encoder, and WriteOldest takes them back in the order of submission and
 * passes them to the segment writer, whose Commit ends the work. A solid archive takes this path
 * twice: first into a temporary file without compression, then with that file as the only item.
 * One TProgress counts the bytes of both passes.
 */
#include "archiver/archive_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <random>

#include "archiver/block_encoder.h"
#include "archiver/format.h"
#include "archiver/parallel_encoder.h"
#include "archiver/segment_writer.h"
#include "archiver/sfx_stub.h"
#include "archiver/support/datetime.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "archiver/writer_files.h"
#include "archiver/writer_inputs.h"
#include "archiver/writer_segment_names.h"
#include "crypto/blowfish.h"
#include "crypto/secure_wipe.h"
#include "platform/files.h"
#include "platform/source_node.h"
#include "platform/stream.h"

namespace {

// The one entry of a solid archive; readers unpack it under a name of their own.
const char* const kSolidStreamName = "solid.arc";
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

void CheckOptions(const std::string& archiveName, const TWriterOptions& o) {
    if (o.BlockSize < kMinBlockSize || o.BlockSize > kMaxBlockSize)
        throw EArchiveWriter("The block size must lie between 1024 and 67108864 bytes");
    if (o.Level < 0 || o.Level > 9) throw EArchiveWriter("The compression level must lie between 0 and 9");
    // An empty key means an archive without encryption, so the limits on length apply only to a
    // key that was given.
    if (!o.Key.empty()) {
        // A reader's cipher silently drops a key of another length and then deciphers
        // with no key at all: such an archive would open with any key whatever.
        if (o.Key.size() < TBlowFish::MinKeyLength || o.Key.size() > TBlowFish::MaxKeyLength)
            throw EArchiveWriter("The key must be 8 to 65 characters long");
        if (o.Key.find('\0') != std::string::npos) throw EArchiveWriter("The key must not contain a zero character");
    }
    if (o.SegmentSize < 0) throw EArchiveWriter("The segment size must not be negative");
    if (!o.SfxStub.empty() && !IsExecutableFile(archiveName))
        throw EArchiveWriter("A self-extracting archive must be named with the extension .exe, else readers do not "
                             "look for it behind the stub: " + platform::ShownPath(archiveName));
    if (!o.SfxStub.empty() && SamePath(o.SfxStub, archiveName))
        throw EArchiveWriter("The stub cannot be the archive itself: " + platform::ShownPath(archiveName));
}

// Draws again on 0, because 0 in the options asks for a random id and so cannot be an id itself.
int32_t RandomArchiveId() {
    std::random_device device;
    int32_t id = 0;
    while (id == 0) id = static_cast<int32_t>(device());
    return id;
}

// A file or folder that is this archive, one of its segments, or one of the writer's
// own temporary files beside them: never packed into the archive.
class TArchiveOwnFiles {
public:
    explicit TArchiveOwnFiles(const std::string& archiveName) : archive_(archiveName) {
        const std::string second = WriterSegmentName(archiveName, 2);  // ...\base-002.mmm
        // Cuts off the seven characters of "002.mmm", which leaves "...\base-" as the common start
        // of the numbered segments.
        segmentPrefix_ = second.substr(0, second.size() - 7);
    }
    bool operator()(const std::string& path) const {
        if (SamePath(path, archive_)) return true;
        // The length is compared first, so that a path no longer than the prefix is turned away
        // before anything is cut from it.
        if (path.size() <= segmentPrefix_.size() || !SamePath(path.substr(0, segmentPrefix_.size()), segmentPrefix_))
            return false;
        const std::string rest = path.substr(segmentPrefix_.size());
        // What follows the prefix must be at least three digits and the extension: "002.mmm" and
        // "1000.mmm" match, while "12.mmm" is too short and "01a.mmm" fails the digit test below.
        if (rest.size() < 7 || !SamePath(rest.substr(rest.size() - 4), ".mmm")) return false;
        return std::all_of(rest.begin(), rest.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
    }

private:
    std::string archive_;
    std::string segmentPrefix_;
};

// Holds the caller's function by reference, so that function must outlive this object.
struct TProgress {
    const TWriterProgress& Report;
    int64_t Done = 0;
    int64_t Total = 0;
    void Add(int64_t bytes) {
        Done += bytes;
        // The total passed on is never below the bytes done, even when Total was estimated too
        // low.
        if (Report) Report(Done, std::max(Done, Total));
    }
};

// The size of the smallest segment that holds a header, the item's record and the
// item's largest block, so that every block finds room behind a continuation record.
int64_t SegmentNeed(const TArchiveHeader& header, const TWriterItem& item, int32_t blockSize, bool encrypted) {
    int64_t need = HeaderSize(header) + kEntryFixedSize + static_cast<int64_t>(item.StoredName.size());
    // Folders and empty files have no block. A file shorter than the block size needs room only
    // for its own bytes: 300 bytes at a block size of 65536 count as a block of 300.
    if (!item.Folder && item.Size > 0)
        need += TBlockEncoder::MaxBlockBytes(std::min(blockSize, item.Size), encrypted);
    return need;
}

void CheckSegmentSize(const TWriterOptions& o, const TArchiveHeader& header, int64_t prefix,
                      const std::vector<TWriterItem>& items, bool encrypted) {
    if (o.SegmentSize <= 0) return;
    // Finds the most demanding item for a given block size, starting from a bare header so that an
    // empty list still has a need. The block size is a parameter because the search below tries
    // others; only the first call asks for the description.
    const auto needFor = [&](int32_t blockSize, std::string* what) {
        int64_t need = HeaderSize(header);
        if (what) *what = "a header";
        for (const auto& item : items) {
            const int64_t n = SegmentNeed(header, item, blockSize, encrypted);
            if (n > need) {
                need = n;
                if (what) *what = "a header, the record of " + item.StoredName + " and one block";
            }
        }
        return need;
    };
    // The stub's size is added for every item, not just those in segment 1, since the check does
    // not know which item will land there. The second condition applies to the segment without its
    // stub.
    const auto fits = [&](int64_t need) { return o.SegmentSize >= need + prefix && kMaxPosition >= need; };
    std::string what;
    const int64_t need = needFor(o.BlockSize, &what);
    if (fits(need)) return;

    std::string text = "The segment size " + std::to_string(o.SegmentSize) + " is too small: a segment must hold " +
                       what + ", at least " + std::to_string(need) + " bytes";
    if (prefix > 0) text += " (" + std::to_string(need + prefix) + " for the first, which holds the stub)";
    // Smaller blocks are what a publisher can change short of larger media: offer the
    // largest block size that fits, in whole KiB.
    int32_t fitting = 0;
    if (fits(needFor(kMinBlockSize, nullptr))) {
        // Halves the range until low and high are neighbours; this relies on the need never
        // shrinking as blocks grow. From 1024 and 65536 the first size tried is 33280. The
        // configured size may serve as high because it has just failed the check above.
        int32_t low = kMinBlockSize, high = o.BlockSize;  // low fits, high does not
        while (high - low > 1) {
            const int32_t middle = low + (high - low) / 2;
            (fits(needFor(middle, nullptr)) ? low : high) = middle;
        }
        // Rounds down to whole KiB: 5000 becomes 4096. As low is at least 1024, the result cannot
        // drop to 0, which stands for no fitting size.
        fitting = low - low % 1024;
        text += "; with a block size of " + std::to_string(fitting) + " bytes it fits";
    } else {
        text += "; even with the smallest block size, " + std::to_string(kMinBlockSize) +
                " bytes, a segment must hold at least " + std::to_string(needFor(kMinBlockSize, nullptr) + prefix) +
                " bytes";
    }
    throw ESegmentTooSmall(text, fitting);
}

TFileEntry EntryFor(const TWriterItem& item, bool encrypted) {
    TFileEntry entry;
    entry.Name = item.StoredName;
    entry.FileDate = item.Date;
    entry.Attributes = item.Attributes;
    // A folder has no content to encipher, so it carries only the folder flag even in an encrypted
    // archive.
    entry.Flags = item.Folder ? efFolder : (encrypted ? efEncrypted : 0);
    entry.FileSizes.Size = item.Folder ? 0 : item.Size;
    return entry;
}

// Writes the oldest encoded block in its place: the file's record before its first
// block, the end of the file after its last.
void WriteOldest(TSegmentWriter& out, const std::vector<TWriterItem>& items, TParallelEncoder& encoder,
                 TProgress& progress) {
    const TParallelEncoder::TBlock block = encoder.TakeOldest();
    const TWriterItem& item = items[block.Tag.Item];
    // Folders and empty files come through the encoder as a tag without data, and are written as a
    // record alone.
    if (!block.Tag.Encode) {
        out.WriteEmptyEntry(EntryFor(item, encoder.Encrypted()));
        return;
    }
    if (block.Tag.First) out.BeginFile(EntryFor(item, encoder.Encrypted()), block.Length);
    out.WriteBlock(block.Bytes, block.Length, block.Tag.Plain);
    // Progress counts the input bytes of the block, not its encoded length, so that it adds up to
    // the total of the item sizes.
    progress.Add(block.Tag.Plain);
    if (block.Tag.Last) out.EndFile();
}

void WriteItems(TSegmentWriter& out, const std::vector<TWriterItem>& items, TParallelEncoder& encoder,
                int32_t blockSize, TProgress& progress) {
    for (size_t index = 0; index < items.size(); ++index) {
        const TWriterItem& item = items[index];
        TParallelEncoder::TTag tag;
        tag.Item = index;
        if (item.Folder || item.Size == 0) {
            // Even an item without data takes a place in the queue, which keeps its record in
            // order behind the blocks still waiting.
            if (encoder.Full()) WriteOldest(out, items, encoder, progress);
            tag.Encode = false;
            encoder.Submit(tag);
            continue;
        }
        // Other programs may not write to the file while it is read. It can still have changed
        // since its size was collected, hence the check of each read.
        TFileStream in(item.SourcePath, fmOpenRead | fmShareDenyWrite);
        int32_t remaining = item.Size;
        tag.First = true;
        while (remaining > 0) {
            // A place must be free before NextInput is asked for a buffer and Submit is called.
            if (encoder.Full()) WriteOldest(out, items, encoder, progress);
            // With blocks of 65536, a file of 150000 bytes gives 65536, 65536 and 18928. The first
            // carries First, the third Last; a file that fits in one block carries both.
            tag.Plain = std::min(remaining, blockSize);
            if (in.Read(encoder.NextInput(), tag.Plain) != tag.Plain)
                throw EArchiveWriter(platform::ShownPath(item.SourcePath) + " became shorter while it was being packed");
            remaining -= tag.Plain;
            tag.Last = remaining == 0;
            encoder.Submit(tag);
            tag.First = false;
        }
    }
    while (!encoder.Empty()) WriteOldest(out, items, encoder, progress);
}

TArchiveHeader HeaderTemplate(const TWriterOptions& o, int32_t archiveId, uint8_t flags, const std::string& comment) {
    TArchiveHeader h;
    h.Signature = kArchiveSignature;
    h.Version = kHighestVersion;
    h.ArchiveId = archiveId;
    h.BlockSize = o.BlockSize;
    h.Flags = flags;
    h.Comment = comment;
    return h;
}

// Packs the items into one plain file, created exclusively, for a solid archive.
void WriteSolidContent(const std::string& fileName, const std::vector<TWriterItem>& items, const TWriterOptions& o,
                       int32_t archiveId, TProgress& progress) {
    TSegmentSettings settings;
    // Whatever the segment number, the name is the same: the content is one file, and no segment
    // limit is set.
    settings.SegmentName = [&](uint16_t) { return fileName; };
    settings.Header = HeaderTemplate(o, archiveId, 0, "");
    settings.DirectFile = fileName;
    settings.OverflowMessage =
        "The content of a solid archive must stay below 2 GiB; write the files as an ordinary archive";
    TSegmentWriter out(settings);
    // Stored: the outer archive compresses the content as one stream.
    TParallelEncoder encoder(o.BlockSize, 0, "", 1);
    WriteItems(out, items, encoder, o.BlockSize, progress);
    out.Commit();
}

}  // namespace

TWriterResult WriteArchive(const std::string& archiveName, const std::vector<std::string>& inputs,
                           const TWriterOptions& options, const TWriterProgress& progress) {
    CheckOptions(archiveName, options);
    const TArchiveOwnFiles ownFiles(archiveName);
    for (const auto& input : inputs)
        if (ownFiles(input)) throw EArchiveWriter("The archive cannot hold itself: " + platform::ShownPath(input));
    std::vector<TWriterItem> items = CollectInputs(inputs, ownFiles, options.Exclude);
    // Counted now, because a solid archive later replaces the items with its single content file.
    const auto executables =
        static_cast<int32_t>(std::count_if(items.begin(), items.end(), [](const auto& i) { return i.Executable; }));

    std::unique_ptr<TSfxStub> stub;
    if (!options.SfxStub.empty()) stub = std::make_unique<TSfxStub>(options.SfxStub);
    const int64_t prefix = stub ? stub->Size() : 0;
    const bool encrypted = !options.Key.empty();
    const int32_t archiveId = options.ArchiveId != 0 ? options.ArchiveId : RandomArchiveId();
    uint8_t flags = 0;
    if (options.KeepKey) flags |= hfKeepKey;
    if (options.Solid) flags |= hfSolid;
    const TArchiveHeader header = HeaderTemplate(options, archiveId, flags, options.Comment);

    int64_t inputBytes = 0;
    for (const auto& item : items) inputBytes += item.Size;
    TProgress done{progress};
    // A solid archive reads its input twice, once into the content file and once from it. The size
    // of that file is not known yet, so the input size stands in for it.
    done.Total = options.Solid ? 2 * inputBytes : inputBytes;

    std::unique_ptr<TWriterTempFile> solid;
    if (options.Solid) {
        // The record of the solid content is all the outer archive holds.
        TWriterItem probe;
        probe.StoredName = kSolidStreamName;
        // The content file will hold at least a header, so this is a lower bound for its size.
        // Checking with it refuses a hopeless segment size before all the input is copied to the
        // temporary folder.
        probe.Size = static_cast<int32_t>(std::min<int64_t>(kMaxPosition, HeaderSize(header)));
        CheckSegmentSize(options, header, prefix, {probe}, encrypted);
        solid = std::make_unique<TWriterTempFile>(GetTempDirectory(), "~Archiv-solid-", ".tmp");
        // Closed so that WriteSolidContent can write the file by its name. The object itself lives
        // to the end of the function, as the second pass reads from the file.
        solid->Close();
        WriteSolidContent(solid->Name(), items, options, archiveId, done);

        TWriterItem content;
        content.SourcePath = solid->Name();
        content.StoredName = kSolidStreamName;
        content.Size = GetFileSizeByName(solid->Name());
        content.Date = GetFileDateTime(solid->Name());
        content.Attributes = faArchive;
        items.assign(1, content);
        // Replaces the estimate: 1000 input bytes that gave a content file of 1100 make a total of
        // 2100, of which 1000 are already done.
        done.Total = inputBytes + content.Size;
    }
    // For a solid archive this is the second check, now with the real size of the content, which
    // may need a larger block than the probe did.
    CheckSegmentSize(options, header, prefix, items, encrypted);

    TSegmentSettings settings;
    settings.SegmentName = [&](uint16_t n) { return WriterSegmentName(archiveName, n); };
    settings.SegmentLimit = options.SegmentSize;
    settings.Header = header;
    settings.PrefixSize = prefix;
    // The stub is captured by reference; it is declared before the segment writer and so outlives
    // it.
    if (stub) settings.WritePrefix = [&](TStream& out) { stub->Write(out); };
    settings.OverflowMessage =
        "The archive would reach 2 GiB, more than one archive file can hold; split it into segments";

    // The options are constant, so a copy is made that can be wiped once the encoder is
    // constructed. The caller's own key text stays as it is.
    std::string key = options.Key;
    TParallelEncoder encoder(options.BlockSize, options.Level, key,
                             options.Threads > 0 ? options.Threads : TParallelEncoder::DefaultThreads());
    crypto::SecureWipe(key);
    TSegmentWriter out(settings);
    WriteItems(out, items, encoder, options.BlockSize, done);
    TWriterResult result;
    result.SegmentFiles = out.Commit();
    result.FileCount = out.Totals().Archive.FileCount;
    result.Size = static_cast<int64_t>(out.Totals().Archive.Size);
    result.StoredSize = static_cast<int64_t>(out.Totals().Archive.StoredSize);
    result.ExecutablesStored = executables;
    return result;
}
