// One entry: the restore action, the overwrite question, the destination path, and
// passing an entry over.
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "archiver/custom_extractor.h"
#include "archiver/damaged_archive.h"
#include "archiver/support/datetime.h"
#include "archiver/support/dialogs.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "archiver/text_format.h"
#include "platform/destination.h"
#include "platform/files.h"

namespace {

// Sets a state flag for one scope.
class TStateFlag {
public:
    TStateFlag(TArchiverStates& state, TArchiverState flag) : state_(state), flag_(flag) { state_.Include(flag_); }
    ~TStateFlag() { state_.Exclude(flag_); }
    TStateFlag(const TStateFlag&) = delete;
    TStateFlag& operator=(const TStateFlag&) = delete;

private:
    TArchiverStates& state_;
    TArchiverState flag_;
};

}  // namespace

namespace {

TDateTime NodeDate(const platform::TNodeInfo& node) {
    TDateTime date = 0;
    if (!node.HasDate || !DosDateTimeToDateTime(node.DosDateTime, date)) return 0;
    return date;
}

// Something other than a plain file or a link stands at the name: it is never opened,
// and nothing replaces it.
std::string NodeRefusal(const platform::TNodeInfo& node, const std::string& fileName, const TExtrMessages& texts) {
    if (node.Kind == platform::TNodeKind::Special) return FormatText(texts.IsASpecialFile, {fileName});
    if (node.Kind == platform::TNodeKind::Folder) return FormatText(texts.IsAFolder, {fileName});
    return {};
}

// The file being written. A file that replaces something is written under a
// temporary name and renamed over it when complete; a new file is written at its own
// name. Either way nothing is left under the name when it fails.
class TDestinationFile {
public:
    TDestinationFile(platform::TDestinationFolder& folder, const std::string& name, bool isNew, uint32_t attributes)
        : folder_(folder), name_(name) {
        if (isNew) stream_ = folder_.CreateInPlace(name, attributes);
        inPlace_ = stream_ != nullptr;
        if (!inPlace_) stream_ = folder_.CreateTemporary(name, tempName_);
    }
    ~TDestinationFile() {
        if (inPlace_ && !committed_) folder_.RemoveInPlace(name_, *stream_);
        stream_.reset();
        if (!tempName_.empty()) folder_.Remove(tempName_);
    }
    TDestinationFile(const TDestinationFile&) = delete;
    TDestinationFile& operator=(const TDestinationFile&) = delete;

    TFileStream& Stream() { return *stream_; }
    // A file written at its own name has its permissions already.
    bool InPlace() const { return inPlace_; }
    // Gives the file its name, replacing what stood there; it stays open until Close.
    void Commit() {
        committed_ = true;
        if (inPlace_) return;
        std::string reason;
        // Renamed while it is still open: on Windows through its own handle.
        if (!folder_.Replace(*stream_, tempName_, name_, reason)) {
            const std::string shown = stream_->FileName();
            stream_.reset();
            throw EFCreateError(shown + ": " + reason);
        }
        tempName_.clear();
    }
    void Close() { stream_.reset(); }

private:
    platform::TDestinationFolder& folder_;
    std::string name_;
    std::string tempName_;
    bool inPlace_ = false;
    bool committed_ = false;
    std::unique_ptr<TFileStream> stream_;
};

void CopyStream(TStream& from, TStream& to, std::vector<uint8_t>& buffer) {
    if (buffer.empty()) buffer.resize(65536);
    for (;;) {
        const int32_t n = from.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (n <= 0) break;
        to.WriteBuffer(buffer.data(), n);
    }
}

}  // namespace

void TCustomExtractor::ExtractEntry(const TFileEntry& FileEntry, const std::string& DestFileName) {
    // A copy: CurrentEntry becomes the continuation record when the file goes on in
    // the next segment.
    const TFileEntry entry = FileEntry;
    FPartsPassedBytes = 0;
    TExtrMessages& texts = *Messages();
    // The solid stream's temporary file is ours, claimed a moment ago: it counts as
    // not there, so no restore action asks about it.
    const bool solidTarget = IsSolidTarget(DestFileName);
    const bool folderEntry = (entry.Flags & efFolder) != 0;
    const std::string folderPath = ExtractFilePath(DestFileName);
    const std::string name = ExtractFileName(DestFileName);

    // What stands at the name now, seen without following any link below the target
    // folder: it decides the restore action, and nothing is created yet.
    platform::TNodeInfo existing;
    bool looked = false;
    // A link below the target on the way to the folder. Nothing is written through
    // it, but the restore action decides first: an entry it passes over is no write.
    std::string linkOnTheWay;
    if (!solidTarget && !folderPath.empty()) {
        platform::TWalkFailure blocked;
        platform::TDestinationFolder* folder = DestinationFolder(folderPath, false, blocked);
        if (folder) {
            existing = folder->Inspect(name);
            looked = true;
        } else if (blocked.Block == platform::TWalkBlock::Link) {
            linkOnTheWay = blocked.Blocker;
            // Seen through the link only to decide; the node at the name itself is
            // still not followed.
            if (!name.empty()) existing = platform::InspectNode(DestFileName);
        }
    }
    const bool exists = existing.Kind == platform::TNodeKind::File || existing.Kind == platform::TNodeKind::Link ||
                        existing.Kind == platform::TNodeKind::Special;
    // Asking about what cannot be written would be a question whose Yes is refused:
    // a FIFO or device at the name, or a link on the way, is refused without one.
    if (FRestoreAction == raAsk && existing.Kind == platform::TNodeKind::Special && linkOnTheWay.empty()) {
        RefuseEntry(entry, NodeRefusal(existing, DestFileName, texts));
        return;
    }

    bool extract = true;
    switch (FRestoreAction) {
        case raOverwrite: extract = true; break;
        case raSkip: extract = !exists; break;
        // The date of what stands at the name itself: a link's own.
        case raUpdate: extract = !exists || NodeDate(existing) < entry.FileDate; break;
        case raExistingOnly: extract = exists; break;
        case raUpdateExisting: extract = exists && NodeDate(existing) < entry.FileDate; break;
        case raAsk:
        default:
            // Whatever the user took time over is looked at again before it is written.
            looked = looked && !exists;
            extract = !exists || !linkOnTheWay.empty() || ConfirmOverwrite(DestFileName);
            break;
    }
    if (!extract) {
        SkipEntry(entry.EntryOffset);
        return;
    }
    if (!linkOnTheWay.empty()) {
        // A folder entry whose folder is there already, through the link, asks for no
        // write: it ends as a folder entry that made its folder does.
        if (folderEntry && DirectoryExists(folderPath)) return;
        RefuseEntry(entry, FormatText(texts.IsALink, {linkOnTheWay}));
        return;
    }

    if (FState.Contains(asFirstHalf)) {
        DisplayMessage(texts.UncompressingSolidArchive);
        AddToLog(texts.UncompressingSolidArchive);
    } else {
        DisplayMessage(FormatText(texts.ExtractingFile, {ExtractFileName(DestFileName), entry.FileSizes.Size}));
        AddToLog(FormatText(texts.ExtractingFile, {DestFileName, entry.FileSizes.Size}));
    }

    const long double processedBefore = FProcessedBytes;
    std::exception_ptr failure;
    try {
        if (solidTarget) {
            CreateDirectoryPath(folderPath);
            std::unique_ptr<TFileStream> out = std::move(FSolidClaim);
            ReadFileData(*out);
            ++FFilesDone;
            // A date the system cannot take is left as the system has it.
            out->SetLastWriteDos(DateTimeToDosDateTime(entry.FileDate));
            out.reset();
            platform::SetFileAttributes(DestFileName, static_cast<uint32_t>(entry.Attributes));
        } else {
            // An empty folder part raises the catalogue's text.
            if (folderPath.empty()) CreateDirectoryPath(folderPath);
            platform::TWalkFailure blocked;
            platform::TDestinationFolder* folder = DestinationFolder(folderPath, true, blocked);
            if (!folder) {
                if (blocked.Block == platform::TWalkBlock::Link)
                    throw EArchiver(RefusalText(entry, FormatText(texts.IsALink, {blocked.Blocker})));
                // A folder that cannot be made is no failure of its own: the folder
                // entry ends without an event, and a file that needs the folder fails.
                if (folderEntry) return;
                if (blocked.Block == platform::TWalkBlock::NotFolder)
                    throw EArchiver(RefusalText(entry, FormatText(texts.IsNotAFolder, {blocked.Blocker})));
                throw EArchiver(FormatText(texts.CannotCreateFolder, {blocked.Blocker, blocked.Reason}));
            }
            if (folderEntry) return;

            // Looked at again when the folder may have changed while the user was asked,
            // or was not there to look in. What appears at the name after this is never
            // written through: a new file is created exclusively, a replacement renamed
            // over the name.
            if (!looked) existing = folder->Inspect(name);
            if (const std::string refusal = NodeRefusal(existing, DestFileName, texts); !refusal.empty())
                throw EArchiver(RefusalText(entry, refusal));
            const bool keepContents = existing.Kind != platform::TNodeKind::Missing &&
                                      (entry.PartOffset != 0 || FOptions.Contains(oOpenSingleSegment));
            // A file that replaces another is written aside and renamed over it only
            // when complete: a failure leaves the old file as it was, and the other
            // names of a hard-linked file keep their content.
            TDestinationFile destFile(*folder, name, existing.Kind == platform::TNodeKind::Missing && !keepContents,
                                      static_cast<uint32_t>(entry.Attributes));
            if (keepContents) {
                // The parts already extracted are carried over into the new file.
                auto earlier = folder->OpenRegularForReading(name);
                if (!earlier)
                    throw EArchiver(RefusalText(entry, FormatText(texts.IsNotARegularFile, {DestFileName})));
                std::vector<uint8_t> buffer;
                CopyStream(*earlier, destFile.Stream(), buffer);
            }
            ReadFileData(destFile.Stream());
            destFile.Stream().SetLastWriteDos(DateTimeToDosDateTime(entry.FileDate));
            if (!destFile.InPlace())
                folder->SetFinalAttributes(destFile.Stream(), static_cast<uint32_t>(entry.Attributes), existing);
            destFile.Commit();
            if (OnFileComplete) OnFileComplete(this, entry, destFile.Stream());
            destFile.Close();
            // Counted once it is in place: a file that could not take its name is passed over.
            ++FFilesDone;
        }
        if (OnFileExtracted) OnFileExtracted(this, entry, folderPath);
        CheckSegmentEnd();
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) FailEntry(failure, processedBefore);
}

std::string TCustomExtractor::RefusalText(const TFileEntry& entry, const std::string& reason) const {
    return FormatText(Messages()->RefusedEntry, {Quoted(entry.Name), reason});
}

void TCustomExtractor::RefuseEntry(const TFileEntry& entry, const std::string& reason) {
    // Nothing of the entry was read: the bytes go back to where they stood before it.
    FPartsPassedBytes = 0;
    FailEntry(std::make_exception_ptr(EArchiver(RefusalText(entry, reason))), FProcessedBytes);
}

void TCustomExtractor::FailEntry(std::exception_ptr failure, long double processedBefore) {
    bool goOn = false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        goOn = HandleError(e);
    }
    if (!goOn) {
        // The user or the handler has seen the failure already.
        if (FErrorAction == eaAsk || OnError) throw EAbort();
        std::rethrow_exception(failure);
    }
    // The parts read in earlier segments count as passed over, like the rest.
    FProcessedBytes = processedBefore + FPartsPassedBytes;
    FPartsPassedBytes = 0;
    SkipEntry(FCurrentEntry.EntryOffset);
}

platform::TDestinationFolder* TCustomExtractor::DestinationFolder(const std::string& folderPath, bool create,
                                                                  platform::TWalkFailure& failure) {
    failure = platform::TWalkFailure{};
    std::string key = FExtractPath;
    key += '\0';
    key += folderPath;
    if (FDestFolder && key == FDestFolderKey) return FDestFolder.get();
    FDestFolder.reset();
    FDestFolderKey.clear();
    FDestFolder = platform::TDestinationFolder::Open(FExtractPath, folderPath, create, failure);
    if (FDestFolder) FDestFolderKey = std::move(key);
    return FDestFolder.get();
}

std::string TCustomExtractor::DestinationPath(const TFileEntry& FileEntry) {
    if (!FOptions.Contains(oRestorePath)) return FExtractPath;
    const std::string folder = ExtractFilePath(FileEntry.Name);
    const size_t colon = folder.find(':');
    if (colon == std::string::npos) return AppendTrailingBackslash(FExtractPath) + folder;
    // A stored drive: back to it when it exists, else onto the drive of ExtractPath,
    // else onto C:.
    if (colon == 1 && DirectoryExists(folder.substr(0, 1) + ":\\")) return folder;
    if (FExtractPath.size() >= 2 && FExtractPath[1] == ':' && DirectoryExists(FExtractPath.substr(0, 1) + ":\\"))
        return FExtractPath.substr(0, 1) + folder.substr(1);
    return "C" + folder.substr(1);
}

bool TCustomExtractor::ConfirmOverwrite(const std::string& DestFileName) {
    if (FYesToAllOverwrite) return true;
    UpdateTimer();
    // The size and date of what stands at the name itself: a link is not followed, and
    // nothing is opened to learn them.
    const platform::TNodeInfo node = platform::InspectNode(DestFileName);
    const int32_t size = node.Kind == platform::TNodeKind::Missing ? 0
                         : node.Size > INT32_MAX                   ? INT32_MAX
                                                                   : static_cast<int32_t>(node.Size);
    const int answer = QueryOverwrite(ShortenPath(DestFileName, 50), ShortenPath(FCurrentEntry.Name, 50), size,
                                      FCurrentEntry.FileSizes.Size, NodeDate(node), FCurrentEntry.FileDate);
    StartTimer();
    if (answer == qrCancel) throw EAbort();
    FYesToAllOverwrite = answer == qrYesToAll;
    return answer == qrYes || FYesToAllOverwrite;
}

void TCustomExtractor::SkipEntry(int32_t Offset) {
    {
        TStateFlag skipping(FState, asSkippingEntry);
        SeekRecord(Offset);
        ReadWalkRecord();
        for (;;) {
            const int32_t stored = FCurrentEntry.PartSizes.StoredSize;
            if (stored < 0)
                RaiseDamagedArchive("the part of " + EntryLabel() + " in segment " +
                                    std::to_string(FHeader.SegmentNumber) + " states " + std::to_string(stored) +
                                    " stored bytes");
            FArchiveStream->Seek(stored, SeekOrigin::Current);
            FProcessedBytes += stored;
            UpdateProgress();
            if ((FCurrentEntry.Flags & efLastPart) != 0 || FOptions.Contains(oOpenSingleSegment)) break;
            const uint16_t firstSegment = FCurrentEntry.FirstSegment;
            const int32_t entryOffset = FCurrentEntry.EntryOffset;
            // The next part can only be at the start of the next segment; a part that
            // ends anywhere else would be skipped by the same amount for ever.
            if (!CheckSegmentEnd()) {
                if ((FHeader.Flags & hfLastSegment) != 0)
                    RaiseDamagedArchive(EntryLabel() + " is not complete in the last segment " +
                                        std::to_string(FHeader.SegmentNumber));
                RaiseDamagedArchive("the part of " + EntryLabel() + " in segment " +
                                    std::to_string(FHeader.SegmentNumber) + " ends at offset " +
                                    std::to_string(FArchiveStream->Position() - ArchiveStart()) +
                                    ", not at the end of the segment's data at " +
                                    std::to_string(FHeader.SegmentSize));
            }
            FCurrentEntry.FirstSegment = firstSegment;
            FCurrentEntry.EntryOffset = entryOffset;
        }
        ++FFilesDone;
    }
    CheckSegmentEnd();
}

void TCustomExtractor::SeekRecord(int32_t offset) {
    if (!FArchiveStream) throw EReadError();
    if (offset < GetHeaderSize() || offset >= FHeader.SegmentSize)
        RaiseDamagedArchive("the record of " + EntryLabel() + " is said to lie at offset " + std::to_string(offset) +
                            ", outside the data of segment " + std::to_string(FHeader.SegmentNumber) + " (" +
                            std::to_string(GetHeaderSize()) + " to " + std::to_string(FHeader.SegmentSize) + ")");
    const int64_t position = static_cast<int64_t>(ArchiveStart()) + offset;
    if (position < FRecordStart)
        RaiseDamagedArchive("the record of " + EntryLabel() + " is said to lie at offset " + std::to_string(offset) +
                            ", before the record read last at offset " +
                            std::to_string(FRecordStart - ArchiveStart()) + ": the walk would go backwards");
    FArchiveStream->SetPosition(position);
}

void TCustomExtractor::ReadWalkRecord() {
    ReadEntry(FCurrentEntry);
    FRecordStart = FArchiveStream->Position() - EntryRecordSize(FCurrentEntry);
}

std::string TCustomExtractor::EntryLabel() const { return Quoted(FCurrentEntry.Name); }
