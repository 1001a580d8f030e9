#include "archiver/archiver_root.h"

#include <exception>

#include "archiver/archiver_exceptions.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/read_ahead_stream.h"
#include "platform/system.h"

TArchiverRoot::TArchiverRoot(TCreateKey, TComponent* owner)
    : TComponent(owner), FTickCounter(&platform::GetTickCount) {}

TArchiverRoot::~TArchiverRoot() { BeforeDestruction(); }

void TArchiverRoot::Initialize() {
    FMessages = CreateMessages();
    SetupHook();
    SetupCipher();
}

void TArchiverRoot::BeforeDestruction() noexcept {
    if (FDestructionDone) return;
    FDestructionDone = true;
    MarkDestroying();
    try {
        Close();
    } catch (...) {
        // Nothing can be reported from a destructor; the file is closed regardless.
    }
    DropArchiveStream();
    ForgetCryptKey();
    ClearFileList();
}

void TArchiverRoot::Loaded() {
    TComponent::Loaded();
    if (FMessages) FMessages->ReloadAutomatic();
}

// ---- Properties

void TArchiverRoot::SetBlockSize(int32_t value) {
    if (value != FBlockSize && value >= 1024) FBlockSize = value;
}

void TArchiverRoot::SetFileName(const std::string& value) {
    if (value == FFileName) return;
    Close();
    FFileName = value;
    SplitArchiveName();
}

TLanguage TArchiverRoot::Language() const { return FMessages ? FMessages->Language() : lgAutomatic; }

void TArchiverRoot::SetLanguage(TLanguage value) {
    if (FMessages && value != FMessages->Language()) FMessages->ChangeLanguage(value);
}

void TArchiverRoot::SetMessages(const TMessages* value) {
    if (FMessages) FMessages->Assign(value);
}

// ---- Open and close

void TArchiverRoot::Open() {
    if (IsArchiveFileOpen()) return;
    if (FIsOpen) {
        // Open without file: go back to the segment whose header is loaded.
        FFileName = SegmentFileName(FHeader.SegmentNumber);
        OpenArchiveFile();
        return;
    }
    FCurrentSegment = 1;
    BeforeOpen();
    if (FFileName.empty()) throw EArchiver(FMessages->FileNameNeeded);
    if (!platform::FileExists(FFileName))
        CreateArchive();
    else
        OpenArchiveFile();
    try {
        bool accept = true;
        if (OnAcceptArchive) OnAcceptArchive(this, FHeader, accept);
        if (!accept) throw EArchiver(FMessages->AcceptArchiveFailed);
        AfterHeaderRead();
        FIsOpen = true;
        AllocateBuffers();
        AfterOpen();
    } catch (...) {
        try {
            Close();
        } catch (...) {
            // The failure that stopped the opening is the one to report.
        }
        throw;
    }
}

void TArchiverRoot::EnsureOpen() {
    if (!FIsOpen)
        Open();
    else if (!IsArchiveFileOpen())
        OpenArchiveFile();
}

void TArchiverRoot::OpenArchiveFile() {
    CloseArchiveFile();
    ComputeStartOffset(FFileName);
    const uint32_t attributes = platform::GetFileAttributes(FFileName);
    FIsReadOnly = attributes == kInvalidFileAttributes || (attributes & faReadOnly) != 0;
    constexpr uint16_t kReadShared = fmOpenRead | fmShareDenyWrite;
    const uint16_t mode = FIsReadOnly ? kReadShared : GetOpenMode();
    FArchiveWritable = false;
    try {
        FArchiveStream = std::make_unique<TReadAheadFileStream>(FFileName, mode);
        FArchiveWritable = (mode & 0x3) != fmOpenRead;
    } catch (const EStreamError&) {
        if (FIsReadOnly) throw;
        FIsReadOnly = true;
        FArchiveStream = std::make_unique<TReadAheadFileStream>(FFileName, kReadShared);
    }
    ++FArchiveStreamSerial;
    try {
        LoadHeader();
        FFilesDone = 0;
    } catch (...) {
        DropArchiveStream();
        throw;
    }
}

void TArchiverRoot::DropArchiveStream() noexcept {
    if (!FArchiveStream) return;
    ArchiveStreamClosing();
    FArchiveStream.reset();
}

void TArchiverRoot::CloseArchiveFile() {
    if (!FArchiveStream) return;
    // Marking the archive read-only needs a file opened for writing; the readers open
    // theirs for reading only, and such a file is left as it is.
    if (FOptions.Contains(oCreateReadOnly) && (FHeader.Flags & hfReadOnly) == 0 && FArchiveWritable) {
        try {
            FHeader.Flags |= hfReadOnly;
            WriteHeader();
        } catch (...) {
            DropArchiveStream();
            throw;
        }
    }
    DropArchiveStream();
}

void TArchiverRoot::Close() {
    if (!FIsOpen) {
        CloseArchiveFile();
        return;
    }
    BeforeClose();
    // The component ends up closed and the key forgotten even when rewriting the
    // header fails; the failure is reported after that.
    std::exception_ptr failure;
    try {
        CloseArchiveFile();
    } catch (...) {
        failure = std::current_exception();
    }
    ForgetCryptKey();
    FIsOpen = false;
    AfterClose();
    if (failure) std::rethrow_exception(failure);
}

void TArchiverRoot::ForgetCryptKey() {
    // Overwrite the characters in place so the key does not linger in freed memory.
    volatile char* p = FCryptKey.data();
    for (size_t i = 0; i < FCryptKey.size(); ++i) p[i] = '\0';
    FCryptKey.clear();
}

// ---- Buffers and the file directory

void TArchiverRoot::AllocateBuffers() {
    FreeBuffers();
    // A corrupt header may state a negative block size; that makes empty buffers,
    // which the block reader refuses like any block that does not fit.
    const int32_t size = GetBufferSize();
    const size_t bytes = size > 0 ? static_cast<size_t>(size) : 0;
    FReadBuffer.resize(bytes);
    FOutputBuffer.resize(bytes);
}

void TArchiverRoot::FreeBuffers() {
    std::vector<uint8_t>().swap(FReadBuffer);
    std::vector<uint8_t>().swap(FOutputBuffer);
}

void TArchiverRoot::ClearFileList() {
    FFileList.clear();
    if (!Destroying() && OnClearFileList) OnClearFileList(this);
}

void TArchiverRoot::AddToFileList(const TFileEntry& entry) {
    if (FOptions.Contains(oMaintainFileDirectory)) FFileList.push_back(TFileObject{entry});
}

void TArchiverRoot::DisplayMessage(const std::string& text) {
    if (OnDisplayMessage) OnDisplayMessage(this, text);
}

void TArchiverRoot::AddToLog(const std::string& text) {
    if (OnAddToLog) OnAddToLog(this, text);
}

// ---- Virtual operations of the lifecycle

std::unique_ptr<TMessages> TArchiverRoot::CreateMessages() { return std::make_unique<TMessages>(); }

void TArchiverRoot::SetupHook() {}

void TArchiverRoot::SetupCipher() {}

int32_t TArchiverRoot::GetBufferSize() { return FHeader.BlockSize; }

void TArchiverRoot::BeforeOpen() {
    ClearFileList();
    FSavedFileName = FFileName;
    FSavedOptions = FOptions;
    if (OnBeforeOpen) OnBeforeOpen(this);
}

void TArchiverRoot::AfterOpen() {
    if (OnAfterOpen) OnAfterOpen(this);
}

void TArchiverRoot::BeforeClose() {
    if (OnBeforeClose) OnBeforeClose(this);
}

void TArchiverRoot::AfterClose() {
    if (FSavedOptions.Contains(oCreateSolidArchives)) {
        // The inner archive of a solid archive took the name and switches over; give
        // the user's back.
        FOptions = FSavedOptions;
        FFileName = FSavedFileName;
        SplitArchiveName();
    }
    ClearFileList();
    if (!Destroying() && OnAfterClose) OnAfterClose(this);
}

void TArchiverRoot::AfterHeaderUpdate() {
    if (OnAfterHeaderUpdate) OnAfterHeaderUpdate(this);
}

void TArchiverRoot::AfterHeaderRead() {}

void TArchiverRoot::CreateArchive() { throw EArchiver(FMessages->CanNotCreateArchive); }

uint16_t TArchiverRoot::GetOpenMode() { return fmOpenRead | fmShareExclusive; }

bool TArchiverRoot::CanProceed() { return true; }

bool TArchiverRoot::CheckSegmentEnd() { return false; }

void TArchiverRoot::OpenSolid() {}

void TArchiverRoot::CloseSolid() {}

bool TArchiverRoot::IsRemovableDrive(const std::string& drive) {
    return platform::GetDriveType(drive) == platform::DRIVE_TYPE_REMOVABLE;
}
