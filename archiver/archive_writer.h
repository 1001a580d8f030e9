// The archive writer: packs files and folders into an archive that every reader of
// the format accepts - compressed, optionally enciphered, split into segment files,
// solid, or appended to a self-extracting stub.
//
// Everything the format cannot hold is refused before the first byte is written, and
// the archive is written under temporary names beside the target that only take the
// target's names once everything succeeded: a failure never leaves a half-written
// archive behind, nor damages an archive that was there before.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archiver/format.h"
#include "platform/exceptions.h"

// A request the writer cannot carry out; the text says what and why.
class EArchiveWriter : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EArchiveWriter"; }
};

// A segment size too small for one block; FittingBlockSize is the largest block size
// (whole KiB) with which it would fit, 0 when none does.
class ESegmentTooSmall : public EArchiveWriter {
public:
    ESegmentTooSmall(const std::string& text, int32_t fittingBlockSize)
        : EArchiveWriter(text), FittingBlockSize(fittingBlockSize) {}
    const char* ClassName() const noexcept override { return "ESegmentTooSmall"; }
    int32_t FittingBlockSize;
};

// Inputs that cannot be stored, each named with its reason (one line each in the
// text, Problems holds them apart); nothing is written.
class EUnstorableInputs : public EArchiveWriter {
public:
    explicit EUnstorableInputs(std::vector<std::string> problems);
    const char* ClassName() const noexcept override { return "EUnstorableInputs"; }
    std::vector<std::string> Problems;
};

constexpr int32_t kMinBlockSize = 1024;
constexpr int32_t kMaxBlockSize = kLargestBlockSize;
constexpr int32_t kDefaultBlockSize = 65536;
constexpr int kDefaultLevel = 6;

struct TWriterOptions {
    int32_t BlockSize = kDefaultBlockSize;  // kMinBlockSize .. kMaxBlockSize
    int Level = kDefaultLevel;              // zlib level 0 (store) .. 9
    // Non-empty: every file is enciphered under this key text (8 to 65 characters,
    // none of them zero, as the reader's cipher takes it).
    std::string Key;
    bool KeepKey = false;      // hfKeepKey: the reader keeps the key between operations
    std::string Comment;
    // Largest size of one segment file in bytes (the stub included for segment 1);
    // 0 writes one file.
    int64_t SegmentSize = 0;
    bool Solid = false;
    // A Windows executable to put in front of the archive; empty for none.
    std::string SfxStub;
    // 0 chooses a random archive id.
    int32_t ArchiveId = 0;
    // Threads that compress; 0 takes one per processor. The archive is the same
    // whatever the number.
    int Threads = 0;
    // Patterns of files and folders to pass over (CollectInputs, writer_inputs.h).
    std::vector<std::string> Exclude;
};

// Bytes of input processed so far and the total expected; the total may grow once
// the size of a solid archive's content is known.
using TWriterProgress = std::function<void(int64_t done, int64_t total)>;

struct TWriterResult {
    std::vector<std::string> SegmentFiles;  // the files written, segment 1 first
    int32_t FileCount = 0;                  // entries: files and folders
    int64_t Size = 0;                       // bytes of the files packed
    int64_t StoredSize = 0;                 // bytes of records' data blocks
    // Files that could be run where they came from: the format keeps no such bit,
    // so they come out of the archive as plain files.
    int32_t ExecutablesStored = 0;
};

// Packs the given files and folders (Windows-style paths) into ArchiveName. A folder
// contributes its contents, stored relative to it; a file is stored under its own
// name. Raises EArchiveWriter for what cannot be written, the stream errors of the
// platform for failing reads and writes.
TWriterResult WriteArchive(const std::string& archiveName, const std::vector<std::string>& inputs,
                           const TWriterOptions& options, const TWriterProgress& progress = {});

// The characters and names that a Windows file system cannot store; a stored name
// (components separated by '\', no drive) passes only when every component does.
// Returns an empty text for a good name, else the reason.
std::string CheckStoredName(const std::string& storedName);
