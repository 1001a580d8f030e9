// One entry: the restore action, the overwrite question, the destination path, and
// passing an entry over.
#include <exception>
#include <memory>

#include "archiver/custom_extractor.h"
#include "archiver/damaged_archive.h"
#include "archiver/support/datetime.h"
#include "archiver/support/dialogs.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "archiver/text_format.h"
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

void TCustomExtractor::ExtractEntry(const TFileEntry& FileEntry, const std::string& DestFileName) {
    // A copy: CurrentEntry becomes the continuation record when the file goes on in
    // the next segment.
    const TFileEntry entry = FileEntry;
    // The solid stream's temporary file is ours, claimed a moment ago: it counts as
    // not there, so no restore action asks about it.
    const bool solidTarget = IsSolidTarget(DestFileName);
    const bool exists = !solidTarget && platform::FileExists(DestFileName);

    bool extract = true;
    switch (FRestoreAction) {
        case raOverwrite: extract = true; break;
        case raSkip: extract = !exists; break;
        case raUpdate: extract = !exists || GetFileDateTime(DestFileName) < entry.FileDate; break;
        case raExistingOnly: extract = exists; break;
        case raUpdateExisting: extract = exists && GetFileDateTime(DestFileName) < entry.FileDate; break;
        case raAsk:
        default: extract = !exists || ConfirmOverwrite(DestFileName); break;
    }
    if (!extract) {
        SkipEntry(entry.EntryOffset);
        return;
    }

    TExtrMessages& texts = *Messages();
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
        CreateDirectoryPath(ExtractFilePath(DestFileName));
        if ((entry.Flags & efFolder) != 0) return;

        std::unique_ptr<TFileStream> out;
        if (solidTarget) {
            out = std::move(FSolidClaim);
        } else {
            const bool keepContents = exists && (entry.PartOffset != 0 || FOptions.Contains(oOpenSingleSegment));
            // Read-only, hidden and system marks would stop the file from being written.
            const uint32_t attributes = platform::GetFileAttributes(DestFileName);
            if (attributes != kInvalidFileAttributes)
                platform::SetFileAttributes(DestFileName, attributes & (faDirectory | faVolumeID));
            const uint16_t mode = keepContents ? uint16_t{fmOpenReadWrite | fmShareDenyWrite} : uint16_t{fmCreate};
            out = std::make_unique<TFileStream>(DestFileName, mode);
        }
        ReadFileData(*out);
        ++FFilesDone;
        // A date the system cannot take is left as the system has it.
        out->SetLastWriteDos(DateTimeToDosDateTime(entry.FileDate));
        out.reset();
        platform::SetFileAttributes(DestFileName, static_cast<uint32_t>(entry.Attributes));
        if (OnFileExtracted) OnFileExtracted(this, entry, ExtractFilePath(DestFileName));
        CheckSegmentEnd();
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) FailEntry(failure, processedBefore);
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
    FProcessedBytes = processedBefore;
    SkipEntry(FCurrentEntry.EntryOffset);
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
    const int answer =
        QueryOverwrite(ShortenPath(DestFileName, 50), ShortenPath(FCurrentEntry.Name, 50),
                       GetFileSizeByName(DestFileName), FCurrentEntry.FileSizes.Size, GetFileDateTime(DestFileName),
                       FCurrentEntry.FileDate);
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
