// TCustomExtractor: turns an opened archive into files on disk. It walks the entry
// records, decides per entry by the restore action whether an existing file is
// replaced, maps stored names to destination paths, decodes each file's blocks
// through two overridable hooks (inflation and decipherment), follows a split
// archive from one segment file to the next (asking for disks and files that are not
// where their names say), and unpacks a solid archive into a temporary file while it
// is open. TExtractor (extractor.h) binds the block hooks to zlib and Blowfish.
//
// Construction goes through TArchiverRoot::Create<T>(owner), as for every archive
// component (see archiver_root.h).
//
// Damaged archives. A record or block that would make the reader leave its buffers,
// walk backwards or never get to the end is refused with EArchiver, its text naming
// the entry ("Damaged archive: ..."). Inside an entry the refusal goes through the
// error action like any other failure of that entry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archiver/archiver_exceptions.h"
#include "archiver/archiver_root.h"
#include "archiver/sfx_generator.h"
#include "platform/destination.h"
#include "platform/exit_cleanup.h"

// What happens to an entry whose destination file exists (or does not).
enum TRestoreAction : uint8_t { raOverwrite, raSkip, raUpdate, raAsk, raExistingOnly, raUpdateExisting };

// The largest BlockSize a header may state: the largest a writer makes. Anything above
// is damage, and is refused before a buffer is sized from it.
constexpr int32_t kLargestArchiveBlockSize = kLargestBlockSize;

class TBlockPipeline;
class TFileView;

class TCustomExtractor : public TArchiverRoot {
public:
    using TEnumerationHandler = std::function<void(TComponent* Sender, const TFileEntry& FileEntry)>;
    using TExtractFileHandler =
        std::function<void(TComponent* Sender, const TFileEntry& FileEntry, std::string& DestPath, bool& Accept)>;
    using TFileExtractedHandler =
        std::function<void(TComponent* Sender, const TFileEntry& FileEntry, const std::string& DestPath)>;
    using TFileCompleteHandler = std::function<void(TComponent* Sender, const TFileEntry& FileEntry, TFileStream& File)>;
    // DestSize comes in as the room at DestBlock; on true it is the number of bytes made.
    using TUncompressBlockHandler = std::function<bool(TComponent* Sender, uint8_t* DestBlock, int32_t& DestSize,
                                                       const uint8_t* SrcBlock, int32_t SrcSize)>;
    // DestSize comes in equal to SrcSize; on return it is the number of plain bytes.
    using TDecryptBlockHandler = std::function<void(TComponent* Sender, uint8_t* DestBlock, const uint8_t* SrcBlock,
                                                    int32_t& DestSize, int32_t SrcSize)>;
    using TInsertDiskHandler = std::function<void(TComponent* Sender, int32_t Segment, std::string& Drive)>;
    using TInsertLastDiskHandler = std::function<void(TComponent* Sender, std::string& Drive)>;
    using TLocateSegmentHandler = std::function<void(TComponent* Sender, int32_t Segment, std::string& FileName)>;
    using TLocateLastSegmentHandler = std::function<void(TComponent* Sender, std::string& Path)>;

    TCustomExtractor(TCreateKey key, TComponent* owner);
    ~TCustomExtractor() override;

    const char* ClassName() const override { return "TCustomExtractor"; }

    // Extracts every entry of the archive named by FileName below ExtractPath. Opens
    // the archive when needed and leaves it open.
    void ExtractAll();
    // Walks every entry without extracting: fires OnEnumeration and fills the file
    // directory under oMaintainFileDirectory.
    void EnumerateFiles();
    // Extracts the one entry whose record lies at Offset in segment Segment into
    // DestFileName; Total is the byte total for progress when none is set yet.
    void ExtractFileAt(uint16_t Segment, int32_t Offset, const std::string& DestFileName, int32_t Total);
    // Reads, deciphers, checks and inflates every block of every file as ExtractAll
    // would, and writes nothing: a failing file goes through the error action like a
    // failed extraction. Announces each file with the catalogue's CheckingFile.
    void CheckAll();

    // Published properties.
    const std::string& ExtractPath() const { return FExtractPath; }
    void SetExtractPath(const std::string& value) { FExtractPath = value; }
    // The extractor's catalogue; assigning copies another catalogue's texts into it.
    TExtrMessages* Messages() const { return static_cast<TExtrMessages*>(TArchiverRoot::Messages()); }
    void SetMessages(const TMessages* value) { TArchiverRoot::SetMessages(value); }
    TRestoreAction RestoreAction() const { return FRestoreAction; }
    void SetRestoreAction(TRestoreAction value) { FRestoreAction = value; }
    // Cleared when the generator goes away.
    TCustomSFXGenerator* SFXGenerator() const { return FSFXGenerator; }
    void SetSFXGenerator(TCustomSFXGenerator* value);

    // The user answered "Yes to All" to the overwrite question in this operation.
    bool YesToAllOverwrite() const { return FYesToAllOverwrite; }

    TEnumerationHandler OnEnumeration;
    TExtractFileHandler OnExtractFile;
    TFileExtractedHandler OnFileExtracted;
    // The entry's file complete under its name and still open, just before it is
    // closed and OnFileExtracted comes: a handler may ask the system about the very
    // file written (its identity) without opening it by name again. Not for the
    // files of a solid archive.
    TFileCompleteHandler OnFileComplete;
    TUncompressBlockHandler OnUncompressBlock;
    TDecryptBlockHandler OnDecryptBlock;
    TInsertDiskHandler OnInsertDisk;
    TInsertLastDiskHandler OnInsertLastDisk;
    TLocateSegmentHandler OnLocateSegment;
    TLocateLastSegmentHandler OnLocateLastSegment;
    TNotifyHandler OnSegmentChanged;

protected:
    // ---- Block hooks: the event when assigned, else a plain copy / nothing.
    virtual bool UncompressBlock(uint8_t* DestBlock, int32_t& DestSize, const uint8_t* SrcBlock, int32_t SrcSize);
    virtual void DecryptBlock(uint8_t* DestBlock, const uint8_t* SrcBlock, int32_t& DestSize, int32_t SrcSize);

    // Whether the block hooks may run on a worker thread, ahead of the writes: only
    // where they are known to share nothing with the caller and no event replaces them.
    virtual bool CanDecodeAhead() const { return false; }
    // What UncompressBlock does without its event, as a function that shares nothing
    // with the extractor, for the worker that reads on across entries; null when the
    // hooks cannot go there.
    using TBlockInflater = bool (*)(uint8_t* DestBlock, int32_t& DestSize, const uint8_t* SrcBlock, int32_t SrcSize);
    virtual TBlockInflater AheadInflater() const { return nullptr; }

    // ---- Overrides of the container.
    void Notification(TComponent* component, TOperation operation) override;
    std::unique_ptr<TMessages> CreateMessages() override;
    void StartOperation() override;
    void FinishOperation() override;
    int32_t GetBufferSize() override;
    void AfterOpen() override;
    void BeforeClose() override;
    void AfterHeaderRead() override;
    uint16_t GetOpenMode() override;
    bool CheckSegmentEnd() override;
    void ComputeStartOffset(const std::string& fileName) override;
    void OpenSolid() override;
    void CloseSolid() override;
    void ArchiveStreamClosing() override;

    // ---- Per-entry steps.
    // Applies the restore action and, when the entry is to be extracted, writes it.
    void ExtractEntry(const TFileEntry& FileEntry, const std::string& DestFileName);
    // The destination folder of an entry.
    std::string DestinationPath(const TFileEntry& FileEntry);
    // The overwrite question; Cancel raises the silent abort.
    bool ConfirmOverwrite(const std::string& DestFileName);
    // Passes over the entry whose record lies at Offset in the open segment.
    void SkipEntry(int32_t Offset);
    // Decodes the blocks of CurrentEntry into Dest, following the file into later
    // segments.
    void ReadFileData(TStream& Dest);

    // ---- The steps of one block, shared by decoding here and on the worker thread.
    struct TBlockHead {
        int32_t Stored = 0;
        bool Compressed = false;
        uint32_t Check = 0;
    };
    // Reads a block's head and its stored bytes into in (capacity bytes).
    void ReadBlock(uint8_t* in, size_t capacity, TBlockHead& head);
    // Deciphers the block in place when the entry is enciphered; the plain length.
    int32_t DecipherBlock(uint8_t* in, int32_t stored);
    // Compares the check value (BlockChecksum of the plain bytes, not complemented)
    // and inflates into out; data and length are then what the file receives.
    void FinishBlock(const TBlockHead& head, uint32_t value, uint8_t* in, int32_t size, uint8_t* out, size_t outSize,
                     const uint8_t*& data, int32_t& length);

    // ---- Segments.
    // The stream stands at or beyond the end of the open segment's data.
    bool AtSegmentEnd(TStream* stream);
    void OpenSegment(uint16_t number);
    void GoToFirstSegment();
    void FindLastSegment();
    bool IsSegmentOfArchive(const std::string& fileName, TArchiveHeader& header);
    bool IsLastSegmentOfArchive(const std::string& fileName);
    void CheckNextSegmentEntry(const TFileEntry& previous, const TFileEntry& next);
    void AskInsertDisk(uint16_t number);
    void AskLocateSegment(uint16_t number);
    void AskInsertLastDisk();
    void AskLocateLastSegment(uint16_t number);

    // Refuses a header that would size the buffers absurdly or hold no room for itself.
    void CheckLoadedHeader();
    // Blocks whose decoded bytes came from the worker reading on across entries.
    int64_t FBlocksReadOn = 0;
    // The caller waits for the worker to reach each block rather than decoding the
    // ones it has not reached yet itself: the tests' way to see the worker's part.
    bool FReadOnWaits = false;
    // The name of the entry being worked on, for the texts of damaged archives.
    std::string EntryLabel() const;

private:
    // Runs one operation of the given kind. When it runs inside another one (a
    // listing or a solid unpacking during an opening), the outer kind comes back
    // afterwards, so that the outer operation still asks for its keys.
    template <class Work>
    void RunExtractorOperation(TArchiverOperation kind, Work&& work);
    // The entry loop shared by extracting and listing.
    template <class Body>
    void WalkEntries(Body&& body);
    // Reads the record at the stream's position into CurrentEntry and notes where it
    // lies, so that a later skip cannot send the walk backwards.
    void ReadWalkRecord();
    // Places the stream at the record at Offset of the open segment, refusing places
    // outside the segment's data or before the record last read.
    void SeekRecord(int32_t offset);
    void LoadCheckedHeader();
    // The failure of one entry: the error action decides between passing it over
    // (with ProcessedBytes as if it had been passed over) and stopping.
    void FailEntry(std::exception_ptr failure, long double processedBefore);
    // An entry that may not be written where it would go: through the error action,
    // the text naming the entry and the reason.
    std::string RefusalText(const TFileEntry& entry, const std::string& reason) const;
    void RefuseEntry(const TFileEntry& entry, const std::string& reason);
    bool IsSolidTarget(const std::string& fileName) const;
    void ClaimSolidTempFile();
    void RemoveSolidTempFile() noexcept;
    // Whether the blocks of the current part go through the worker thread.
    bool DecodeAhead() const;
    // The blocks of the current part from the worker, up to the part's end or the
    // segment's, written and counted here.
    void ReadAhead(TStream& Dest, int64_t& sum);
    // The worker, made for blocks of capacity bytes.
    TBlockPipeline& Pipeline(size_t capacity);
    // Whether the block buffers are small enough for blocks in flight.
    bool FitsAhead() const;
    // Writes one block's bytes and counts it, with its progress event.
    void DeliverBlock(TStream& Dest, const uint8_t* data, int32_t length, int32_t stored, int64_t& sum);

    // ---- Reading on across entries, where the port can read the archive at positions
    // of its own: the worker walks the records and blocks after the caller's position
    // through a view of the archive file and decodes the blocks of plain entries.
    // The caller still reads every record and block head itself; it takes a block's
    // decoded bytes only when the worker read the same head at the same place.
    // Whether reading on can serve the current entry.
    bool CanReadOn() const;
    // Parts of fewer stored bytes are decoded by the caller: handing one over costs
    // about what decoding it does.
    static constexpr int64_t kReadOnSmallPart = 512;
    // The decoded block at the archive stream's position, its head read and its stored
    // bytes passed over; false when the worker has none there (nothing is read then).
    // partLeft: the stored bytes of the current part from that position on.
    bool TakeReadOn(int64_t partLeft, TBlockHead& head, const uint8_t*& data, int32_t& length);
    void StartReadOn(int64_t at, int64_t partLeft);
    // The worker's place in the archive; its own while a run lasts.
    struct TReadOnCursor {
        int64_t Position = 0;
        int64_t PartLeft = 0;   // stored bytes of the part being read
        int64_t DataEnd = 0;    // the end of the segment's data
        int64_t StoppedAt = 0;  // where the run ended
    };

    std::string FExtractPath;
    TRestoreAction FRestoreAction = raAsk;
    TCustomSFXGenerator* FSFXGenerator = nullptr;
    bool FYesToAllOverwrite = false;

    // Position of the record read last in the open segment.
    int64_t FRecordStart = 0;
    // Stored bytes of the parts of the entry being read that lay in segments already
    // left behind.
    long double FPartsPassedBytes = 0;

    // The solid stream's temporary file: its name while the archive is open, and the
    // stream that claimed it until the entry step has written it.
    std::string FSolidTempName;
    std::unique_ptr<TFileStream> FSolidClaim;
    // Removes that file also when a signal ends the process.
    std::unique_ptr<platform::TRemoveAtAbnormalExit> FSolidCleanup;

    // The view the worker reads on through, of the archive file opened FReadOnSerial;
    // it outlives the worker's runs (declared before FPipeline, which stops them).
    std::unique_ptr<TFileView> FReadOnView;
    uint64_t FReadOnSerial = 0;
    bool FReadOnRunning = false;
    int64_t FReadOnLastAt = 0;
    TBlockInflater FReadOnInflater = nullptr;
    int32_t FReadOnRoom = 0;
    TReadOnCursor FReadOnCursor;
    // The worker that decodes ahead; it lives for the outermost operation.
    std::unique_ptr<TBlockPipeline> FPipeline;

    // The folder the last file went to, held open for the next file of the same
    // folder, so that the walk down from the target is not repeated for each file.
    // Held folders cannot be swapped for links under the run; released with the
    // outermost operation.
    platform::TDestinationFolder* DestinationFolder(const std::string& folderPath, bool create,
                                                    platform::TWalkFailure& failure);
    std::unique_ptr<platform::TDestinationFolder> FDestFolder;
    std::string FDestFolderKey;
};
