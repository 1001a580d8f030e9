// TArchiverRoot: the base of every archive component. It owns the archive file and
// its header, the open/close lifecycle with its events, the message catalogue, the
// optional file directory, and the operation bracket with the services that run
// inside an operation (progress and timing, the error action, key entry, temporary
// names, folder creation). It reads no entries itself: descendants run their
// operations inside its bracket and call its services.
//
// Construction. The component's catalogue, hook and cipher come from virtual
// operations (CreateMessages, SetupHook, SetupCipher), and a C++ constructor cannot
// reach a descendant's override. Components are therefore made in two phases by
// one factory:
//
//     auto* extractor = TArchiverRoot::Create<TExtractor>(owner);
//
// Create runs the constructor chain (which only sets plain defaults), then, with the
// object complete, calls CreateMessages, SetupHook and SetupCipher through the vtable,
// so a descendant's overrides are the ones that run. Every descendant declares its
// constructor as
//
//     TMyArchiver(TCreateKey key, TComponent* owner) : TBase(key, owner) { ... }
//
// TCreateKey can only be made by Create, so no half-built component can exist. The
// owner destroys the component as with every TComponent; with no owner the caller
// deletes it (std::unique_ptr<T>(TArchiverRoot::Create<T>(nullptr)) is the usual
// form).
//
// Destruction. Close must run while the descendant parts of the object still exist,
// so that their BeforeClose, CloseSolid and AfterClose overrides take part. Every
// descendant that overrides anything Close reaches calls BeforeDestruction() as the
// first statement of its destructor. BeforeDestruction marks the component as
// destroying (so OnAfterClose and OnClearFileList stay silent), closes the archive and
// empties the file directory; it raises nothing and runs only once, so every level may
// call it and the most-derived one does the work. TArchiverRoot's own destructor calls
// it as well, for classes that override none of those operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "archiver/archiver_types.h"
#include "archiver/format.h"
#include "archiver/messages.h"
#include "archiver/support/dialogs.h"  // TMsgDlgType, TMsgDlgButtons
#include "platform/component.h"
#include "platform/stream.h"

class TArchiverRoot : public TComponent {
protected:
    // Proof that construction goes through Create (see the top of this file).
    class TCreateKey {
        TCreateKey() = default;
        friend class TArchiverRoot;
    };

public:
    // Events. Every handler gets the component as Sender; "var" parameters are
    // references the handler may change.
    using TNotifyHandler = std::function<void(TComponent* Sender)>;
    using TAcceptArchiveHandler = std::function<void(TComponent* Sender, const TArchiveHeader& Header, bool& Accept)>;
    using TWriteUserDataHandler = std::function<void(TComponent* Sender, TUserData& UserData)>;
    using TErrorHandler = std::function<void(TComponent* Sender, const std::exception& E, const TFileEntry& FileEntry,
                                             TErrorAction& ErrorAction)>;
    using TFileProgressHandler = std::function<void(TComponent* Sender, int32_t Percent)>;
    using TCryptKeyHandler = std::function<void(TComponent* Sender, std::string& Key)>;
    using TGetSignatureHandler = std::function<void(TComponent* Sender, int32_t& Signature)>;
    using TTextHandler = std::function<void(TComponent* Sender, const std::string& Text)>;
    using TShowTimingHandler =
        std::function<void(TComponent* Sender, TDateTime ElapsedTime, TDateTime RemainingTime)>;

    // Makes a component of class T, complete with its catalogue, hook and cipher.
    template <class T, class... Args>
    static T* Create(TComponent* owner, Args&&... args) {
        static_assert(std::is_base_of_v<TArchiverRoot, T>, "Create makes archive components only");
        std::unique_ptr<T> component(new T(TCreateKey{}, owner, std::forward<Args>(args)...));
        component->Initialize();
        return component.release();
    }

    TArchiverRoot(TCreateKey key, TComponent* owner);
    ~TArchiverRoot() override;

    const char* ClassName() const override { return "TArchiverRoot"; }

    // Opens the archive named by FileName; nothing happens when its file is open.
    void Open();
    // Closes the archive; harmless when nothing is open.
    void Close();

    // Published properties.
    int32_t BlockSize() const { return FBlockSize; }
    void SetBlockSize(int32_t value);
    TErrorAction ErrorAction() const { return FErrorAction; }
    void SetErrorAction(TErrorAction value) { FErrorAction = value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value);
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& value) { FFilter = value; }
    TLanguage Language() const;
    void SetLanguage(TLanguage value);
    TMessages* Messages() const { return FMessages.get(); }
    // Copies the given catalogue's texts into the component's own.
    void SetMessages(const TMessages* value);
    TOptions Options() const { return FOptions; }
    void SetOptions(TOptions value) { FOptions = value; }

    // What the component holds, for its users and tests.
    bool IsOpen() const { return FIsOpen; }
    bool IsArchiveFileOpen() const { return FArchiveStream != nullptr; }
    const TArchiveHeader& Header() const { return FHeader; }
    const TFileEntry& CurrentEntry() const { return FCurrentEntry; }
    const std::vector<TFileObject>& FileList() const { return FFileList; }
    int32_t Percent() const { return FPercent; }
    int32_t OperationLevel() const { return FOperationLevel; }
    TArchiverOperation Operation() const { return FOperation; }
    TArchiverStates State() const { return FState; }
    long double TotalBytes() const { return FTotalBytes; }
    long double ProcessedBytes() const { return FProcessedBytes; }
    long double ArchiveTotal() const { return FArchiveTotal; }
    long double Speed() const { return FSpeed; }
    int32_t FilesDone() const { return FFilesDone; }
    int32_t ElapsedMs() const { return FElapsedMs; }
    bool IsReadOnly() const { return FIsReadOnly; }
    bool IsSolid() const { return FIsSolid; }
    int32_t StartOffset() const { return FStartOffset; }
    int32_t SFXSize() const { return FSFXSize; }
    int32_t CurrentSegment() const { return FCurrentSegment; }
    const std::string& ArchiveDrive() const { return FArchiveDrive; }
    const std::string& ArchiveDir() const { return FArchiveDir; }
    const std::string& ArchiveBase() const { return FArchiveBase; }
    const std::string& ArchiveExt() const { return FArchiveExt; }

    TAcceptArchiveHandler OnAcceptArchive;
    TWriteUserDataHandler OnWriteUserData;
    TErrorHandler OnError;
    TFileProgressHandler OnFileProgress;
    TNotifyHandler OnFinishOperation;
    TNotifyHandler OnStartOperation;
    TCryptKeyHandler OnEnterCryptKey;
    TCryptKeyHandler OnRequestCryptKey;
    TNotifyHandler OnBeforeOpen;
    TNotifyHandler OnAfterOpen;
    TNotifyHandler OnBeforeClose;
    TNotifyHandler OnAfterClose;
    TGetSignatureHandler OnGetSignature;
    TNotifyHandler OnAfterHeaderUpdate;
    TTextHandler OnShowComment;
    TShowTimingHandler OnShowTiming;
    TTextHandler OnDisplayMessage;
    TNotifyHandler OnClearFileList;
    TTextHandler OnAddToLog;

protected:
    // ---- Virtual operations, in their design order.
    virtual std::unique_ptr<TMessages> CreateMessages();
    virtual int32_t GetSignature();
    virtual int32_t GetHeaderSize();
    virtual void WriteHeader();
    // Reads a header at the stream's position; false on a wrong signature.
    virtual bool ReadHeader(TStream& stream, TArchiveHeader& header);
    virtual void StartOperation();
    virtual void FinishOperation();
    virtual void SetupHook();
    virtual void SetupCipher();
    virtual void QueryCryptKey();
    virtual void QueryDecryptKey();
    virtual int32_t GetMinKeyLength();
    virtual int32_t GetBufferSize();
    virtual void BeforeOpen();
    virtual void AfterOpen();
    virtual void BeforeClose();
    virtual void AfterClose();
    virtual void AfterHeaderUpdate();
    virtual void AfterHeaderRead();
    virtual void CreateArchive();
    virtual uint16_t GetOpenMode();
    virtual bool CanProceed();
    virtual bool CheckSegmentEnd();
    virtual bool QueryDirectory(std::string& folder);
    virtual bool QueryText(const std::string& prompt, std::string& value);
    virtual int MessageDialog(const std::string& text, TMsgDlgType dialogType, TMsgDlgButtons buttons,
                              int32_t helpContext);
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
    virtual bool PasswordQuery(const std::string& caption, const std::string& prompt, std::string& value);
    virtual void ComputeStartOffset(const std::string& fileName);
    virtual void OpenSolid();
    virtual void CloseSolid();
    // The archive file is about to close: nothing may hold it open after it (a disk
    // of a split archive is taken out next).
    virtual void ArchiveStreamClosing() {}

    void Loaded() override;

    // ---- Lifecycle for descendants.
    // First statement of every descendant destructor that overrides anything Close
    // reaches; see the top of this file. Raises nothing; runs once.
    void BeforeDestruction() noexcept;
    // Opens the component when it is closed; reopens the archive file when only the
    // file was closed (after an abandoned segment change).
    void EnsureOpen();
    void OpenArchiveFile();
    void CloseArchiveFile();
    // Closes FArchiveStream, telling ArchiveStreamClosing first.
    void DropArchiveStream() noexcept;
    void AllocateBuffers();
    void FreeBuffers();
    void ClearFileList();
    void AddToFileList(const TFileEntry& entry);
    void DisplayMessage(const std::string& text);
    void AddToLog(const std::string& text);
    bool IsRemovableDrive(const std::string& drive);

    // ---- Format operations.
    // Reads and checks the header at ArchiveStart of the archive file.
    void LoadHeader();
    // The header of another file, without version check; never raises.
    bool ReadHeaderOf(const std::string& fileName, TArchiveHeader& header);
    // The next entry record; the segment is changed first when its data ends.
    void ReadEntry(TFileEntry& entry);
    void SplitArchiveName();
    // The name of segment number; it becomes the current segment.
    std::string SegmentFileName(uint16_t number);
    int32_t ArchiveStart() const;

    // ---- The operation bracket and its services.
    // Runs work as one operation of the given kind: Operation is set, the bracket
    // opened, the archive made open, and on every way out the bracket is closed and
    // Operation reset. The work sets TotalBytes and does the rest.
    template <class Work>
    void RunOperation(TArchiverOperation kind, Work&& work);
    void UpdateProgress();
    void UpdateArchiveTotal();
    void StartTimer();
    void UpdateTimer();
    void ShowTiming();
    // The error action for a failed entry: true means skip it and go on.
    bool HandleError(const std::exception& e);
    bool AskContinue(const std::exception& e);
    void EnsureKey();
    std::string MakeTempFileName();
    void CreateDirectoryPath(const std::string& path);
    // The millisecond counter the timing and temporary names read.
    uint32_t TickCount() const { return FTickCounter ? FTickCounter() : 0; }
    // Forgets the key, overwriting its characters first.
    void ForgetCryptKey();

    // ---- State. Descendants read and write these directly.
    TArchiveHeader FHeader;
    std::unique_ptr<TFileStream> FArchiveStream;
    // Counts the files FArchiveStream has been opened on, so that what belongs to one
    // opening is not taken for the next one's.
    uint64_t FArchiveStreamSerial = 0;
    long double FTotalBytes = 0;
    long double FProcessedBytes = 0;
    int32_t FPercent = 0;
    int32_t FOperationLevel = 0;
    std::vector<uint8_t> FReadBuffer;
    std::vector<uint8_t> FOutputBuffer;
    TFileEntry FCurrentEntry;
    int32_t FFilesDone = 0;
    TArchiverOperation FOperation = opNone;
    TArchiverStates FState;
    std::string FArchiveDrive;
    std::string FArchiveBase;
    std::string FArchiveDir;
    std::string FArchiveExt;
    long double FArchiveTotal = 0;
    bool FIsOpen = false;
    std::string FCryptKey;
    bool FIsReadOnly = false;
    // The open archive file was opened with write access.
    bool FArchiveWritable = false;
    int32_t FStartOffset = 0;
    std::string FSavedFileName;
    TOptions FSavedOptions;
    int32_t FCurrentSegment = 0;
    int32_t FSFXSize = 0;
    bool FIsSolid = false;
    bool FContinueYesToAll = false;
    std::vector<TFileObject> FFileList;
    long double FSpeed = 0;
    uint32_t FLastTick = 0;
    int32_t FElapsedMs = 0;

    // Property fields.
    int32_t FBlockSize = 65536;
    TErrorAction FErrorAction = eaAsk;
    std::string FFileName;
    std::string FFilter = "*.*";
    TOptions FOptions = kDefaultOptions;
    std::unique_ptr<TMessages> FMessages;

    // Where the millisecond counter comes from; tests put a clock of their own here.
    std::function<uint32_t()> FTickCounter;

private:
    // The second phase of construction, run by Create on the complete object.
    void Initialize();
    void FinishQuietly() noexcept;

    bool FDestructionDone = false;
};

template <class Work>
void TArchiverRoot::RunOperation(TArchiverOperation kind, Work&& work) {
    FOperation = kind;
    StartOperation();
    try {
        EnsureOpen();
        std::forward<Work>(work)();
    } catch (...) {
        // The work's failure is the one the caller hears of.
        FinishQuietly();
        throw;
    }
    FinishOperation();
    FOperation = opNone;
}
