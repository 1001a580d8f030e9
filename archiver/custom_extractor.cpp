#include "archiver/custom_extractor.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "archiver/block_pipeline.h"
#include "archiver/damaged_archive.h"
#include "archiver/support/paths.h"
#include "archiver/support/windows_names.h"
#include "archiver/text_format.h"
#include "platform/file_view.h"
#include "platform/files.h"

namespace {

// The system ends every name at its first zero byte; what follows it is never seen.
std::string VisibleName(const std::string& storedName) { return storedName.substr(0, storedName.find('\0')); }

// A ".." folder anywhere in a stored name would put the file outside the destination
// folder. Windows takes '/' for a separator as well, and "C:..\x" climbs from the
// drive's current folder.
bool ClimbsOutOfFolder(const std::string& storedName) {
    const std::string visible = VisibleName(storedName);
    size_t start = 0;
    for (size_t i = 0; i <= visible.size(); ++i) {
        if (i == visible.size() || visible[i] == '\\' || visible[i] == '/' || visible[i] == ':') {
            if (visible.compare(start, i - start, "..") == 0 && i - start == 2) return true;
            start = i + 1;
        }
    }
    return false;
}

// Only a drive prefix "X:" may carry a colon. Anywhere else the destination rule
// replaces the name's first character by a drive letter and keeps the rest, so that
// "docs\x:y\a.txt" would land in "Cocs\x:y\", relative to the current folder of
// drive C: outside the destination folder. The rule reads the whole name, so a colon
// behind a zero byte counts too ("ok\0:x" becomes "Ck").
bool HasStrayColon(const std::string& storedName) {
    for (size_t i = 0; i < storedName.size(); ++i)
        if (storedName[i] == ':' && i != 1) return true;
    return false;
}

// Why a stored name may not be extracted at all, or empty when it may.
std::string RefusalReason(const std::string& storedName, const TExtrMessages& texts) {
    if (ClimbsOutOfFolder(storedName)) return texts.ClimbsOutOfFolder;
    if (HasStrayColon(storedName)) return texts.StrayColon;
    // On Windows a device name opens the device, and a name that ends in a dot or a
    // space reaches another file than the one named.
    if (!platform::kFileSystemAltersNames) return {};
    const TAlteredNamePart altered = FindAlteredStoredName(VisibleName(storedName));
    switch (altered.Kind) {
        case TAlteredName::EndsInDotOrSpace: return texts.EndsInDotOrSpace;
        case TAlteredName::ReservedDevice: return FormatText(texts.ReservedDeviceName, {altered.Part});
        case TAlteredName::None: break;
    }
    return {};
}

}  // namespace

TCustomExtractor::TCustomExtractor(TCreateKey key, TComponent* owner) : TArchiverRoot(key, owner) {}

TCustomExtractor::~TCustomExtractor() {
    BeforeDestruction();
    // Close has removed the solid stream's file already unless it failed half-way.
    RemoveSolidTempFile();
}

void TCustomExtractor::SetSFXGenerator(TCustomSFXGenerator* value) {
    if (value == FSFXGenerator) return;
    if (FSFXGenerator) {
        FSFXGenerator->RemoveFreeNotification(this);
        RemoveFreeNotification(FSFXGenerator);
    }
    FSFXGenerator = value;
    // So that Notification tells us when the generator goes away.
    if (FSFXGenerator) FSFXGenerator->FreeNotification(this);
}

void TCustomExtractor::Notification(TComponent* component, TOperation operation) {
    TArchiverRoot::Notification(component, operation);
    if (operation == TOperation::opRemove && component != nullptr &&
        component == static_cast<TComponent*>(FSFXGenerator))
        FSFXGenerator = nullptr;
}

std::unique_ptr<TMessages> TCustomExtractor::CreateMessages() { return std::make_unique<TExtrMessages>(); }

void TCustomExtractor::StartOperation() {
    if (FOperationLevel == 0) {
        FYesToAllOverwrite = false;
        // An operation that ended inside a file spread over segments left its parts
        // counted there; they belong to no entry of this one.
        FPartsPassedBytes = 0;
    }
    TArchiverRoot::StartOperation();
}

void TCustomExtractor::FinishOperation() {
    TArchiverRoot::FinishOperation();
    if (FOperationLevel == 0) {
        FPipeline.reset();
        FReadOnView.reset();
        FReadOnSerial = 0;
        FReadOnRunning = false;
        FDestFolder.reset();
        FDestFolderKey.clear();
    }
}

int32_t TCustomExtractor::GetBufferSize() {
    // A header that states an impossible block size gets no buffers rather than
    // gigabytes; every block of it is then refused as too large.
    if (FHeader.BlockSize <= 0 || FHeader.BlockSize > kLargestArchiveBlockSize) return 0;
    return TArchiverRoot::GetBufferSize();
}

uint16_t TCustomExtractor::GetOpenMode() { return fmOpenRead | fmShareDenyWrite; }

void TCustomExtractor::ComputeStartOffset(const std::string& fileName) {
    if (FSFXGenerator && IsExecutableFile(fileName)) {
        int32_t codeSize = 0;
        int32_t tagSize = 0;
        FSFXGenerator->GetSFXSizes(fileName, codeSize, tagSize);
        // 32-bit sum as the stored sizes are 32-bit; a sum that wraps reads as negative
        // and leaves the start offset alone.
        FSFXSize = static_cast<int32_t>(static_cast<uint32_t>(codeSize) + static_cast<uint32_t>(tagSize));
    }
    TArchiverRoot::ComputeStartOffset(fileName);
}

void TCustomExtractor::AfterOpen() {
    if (OnShowComment && !FHeader.Comment.empty()) OnShowComment(this, FHeader.Comment);
    OpenSolid();
    TArchiverRoot::AfterOpen();
    if (FOptions.Contains(oEnumerateAfterOpen) || FOptions.Contains(oMaintainFileDirectory)) {
        struct SecondHalf {
            TArchiverStates& state;
            explicit SecondHalf(TArchiverStates& s) : state(s) { state.Include(asSecondHalf); }
            ~SecondHalf() { state.Exclude(asSecondHalf); }
        } half(FState);
        EnumerateFiles();
    }
}

void TCustomExtractor::BeforeClose() {
    try {
        TArchiverRoot::BeforeClose();
    } catch (...) {
        // The temporary file goes whatever the handler did.
        try {
            CloseSolid();
        } catch (...) {
        }
        throw;
    }
    CloseSolid();
}

// ---- Operations

template <class Work>
void TCustomExtractor::RunExtractorOperation(TArchiverOperation kind, Work&& work) {
    struct OuterKind {
        TCustomExtractor& self;
        bool nested;
        TArchiverOperation kind;
        ~OuterKind() {
            if (nested) self.FOperation = kind;
        }
    } outer{*this, FOperationLevel > 0, FOperation};
    RunOperation(kind, std::forward<Work>(work));
}

template <class Body>
void TCustomExtractor::WalkEntries(Body&& body) {
    for (;;) {
        if (!AtSegmentEnd(FArchiveStream.get()))
            body();
        else if ((FHeader.Flags & hfLastSegment) != 0 || FOptions.Contains(oOpenSingleSegment))
            break;
        else
            CheckSegmentEnd();
    }
}

void TCustomExtractor::ExtractAll() {
    if (FExtractPath.empty()) throw EArchiver(Messages()->NeedExtractPath);
    RunExtractorOperation(opExtract, [this] {
        FTotalBytes = FArchiveTotal;
        // A listing that the opening ran has counted the archive once already.
        FProcessedBytes = 0;
        FFilesDone = 0;
        GoToFirstSegment();
        LoadCheckedHeader();
        WalkEntries([this] {
            ReadWalkRecord();
            const TFileEntry entry = FCurrentEntry;
            std::string dest = DestinationPath(entry);
            bool accept = true;
            if (OnExtractFile) OnExtractFile(this, entry, dest, accept);
            if (!accept) {
                SkipEntry(entry.EntryOffset);
            } else if (const std::string reason = RefusalReason(entry.Name, *Messages()); !reason.empty()) {
                RefuseEntry(entry, reason);
            } else {
                ExtractEntry(entry, AppendTrailingBackslash(dest) + ExtractFileName(entry.Name));
            }
        });
    });
}

void TCustomExtractor::EnumerateFiles() {
    RunExtractorOperation(opList, [this] {
        FTotalBytes = FArchiveTotal;
        FProcessedBytes = 0;
        GoToFirstSegment();
        LoadCheckedHeader();
        ClearFileList();
        DisplayMessage(Messages()->LoadingArchiveContnent);
        AddToLog(Messages()->LoadingArchiveContnent);
        WalkEntries([this] {
            ReadWalkRecord();
            AddToFileList(FCurrentEntry);
            SkipEntry(FCurrentEntry.EntryOffset);
            if (OnEnumeration && ((FCurrentEntry.Flags & efFolder) == 0 || FOptions.Contains(oShowEmptyFolders)))
                OnEnumeration(this, FCurrentEntry);
        });
    });
}

void TCustomExtractor::ExtractFileAt(uint16_t Segment, int32_t Offset, const std::string& DestFileName,
                                     int32_t Total) {
    RunExtractorOperation(opExtract, [&] {
        if (FTotalBytes == 0) FTotalBytes = Total;
        OpenSegment(Segment);
        // Any record of the segment may be asked for, wherever an earlier walk ended.
        FRecordStart = 0;
        SeekRecord(Offset);
        ReadWalkRecord();
        const TFileEntry entry = FCurrentEntry;
        ExtractEntry(entry, DestFileName);
    });
}

namespace {

// Where CheckAll sends the decoded bytes: counted, kept nowhere.
class TDiscardStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override {
        if (count > 0) end_ = std::max(end_, position_ + count);
        if (count > 0) position_ += count;
        return count < 0 ? 0 : count;
    }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_ : end_;
        position_ = std::max<int64_t>(0, base + offset);
        return position_;
    }

private:
    int64_t position_ = 0;
    int64_t end_ = 0;
};

}  // namespace

void TCustomExtractor::CheckAll() {
    RunExtractorOperation(opExtract, [this] {
        FTotalBytes = FArchiveTotal;
        GoToFirstSegment();
        LoadCheckedHeader();
        WalkEntries([this] {
            ReadWalkRecord();
            const TFileEntry entry = FCurrentEntry;
            if ((entry.Flags & efFolder) != 0) {
                SkipEntry(entry.EntryOffset);
                return;
            }
            DisplayMessage(FormatText(Messages()->CheckingFile, {ExtractFileName(entry.Name), entry.FileSizes.Size}));
            AddToLog(FormatText(Messages()->CheckingFile, {entry.Name, entry.FileSizes.Size}));
            const long double processedBefore = FProcessedBytes;
            std::exception_ptr failure;
            try {
                TDiscardStream sink;
                ReadFileData(sink);
                ++FFilesDone;
                CheckSegmentEnd();
            } catch (const EAbort&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) FailEntry(failure, processedBefore);
        });
    });
}
