// What the extractor's tests share: a TExtractor that opens its insides, archives
// built block by block from known bytes (so that a test knows where every record and
// block lies and can damage exactly one), drive letters and the temporary folder
// pointed at test folders, and a recorder that answers the engine's dialogs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archiver/extractor.h"
#include "platform/dialogs.h"

namespace fixtures {

class TExtractorProbe : public TExtractor {
public:
    TExtractorProbe(TCreateKey key, TComponent* owner) : TExtractor(key, owner) {}

    static std::unique_ptr<TExtractorProbe> Make() {
        return std::unique_ptr<TExtractorProbe>(Create<TExtractorProbe>(nullptr));
    }

    using TCustomExtractor::DestinationPath;
    using TArchiverRoot::FArchiveStream;
    using TArchiverRoot::FOptions;
    using TArchiverRoot::FReadBuffer;
    using TArchiverRoot::FTickCounter;
    using TCustomExtractor::FBlocksReadOn;
    using TCustomExtractor::FReadOnWaits;

    // False decodes every block on the calling thread, as without a worker.
    bool DecodeAheadAllowed = true;

protected:
    bool CanDecodeAhead() const override { return DecodeAheadAllowed && TExtractor::CanDecodeAhead(); }
};

// One entry of a hand-built archive.
struct TBuildEntry {
    std::string Name;
    std::vector<uint8_t> Data;
    bool Folder = false;
    double Date = 43832.5;  // 2020-01-02 12:00:00
    int32_t Attributes = 0x20;
};

struct TBuildOptions {
    int32_t BlockSize = 1024;
    int Level = 6;  // 0 stores every block
    std::string Key;  // any length: the cipher's own key rule applies
    std::string Comment;
    int32_t ArchiveId = 0x5EED1234;
};

// Where things lie in a built archive, from the start of the file.
struct TBuiltEntry {
    int64_t Record = 0;
    std::vector<int64_t> Blocks;  // block heads
};

struct TBuiltArchive {
    std::vector<uint8_t> Bytes;
    std::vector<TBuiltEntry> Entries;
};

// A one-segment archive, blocks made by the writer's block encoder.
TBuiltArchive BuildArchive(const std::vector<TBuildEntry>& entries, const TBuildOptions& options = {});

void PutI32(std::vector<uint8_t>& bytes, int64_t at, int32_t value);
int32_t GetI32(const std::vector<uint8_t>& bytes, int64_t at);
// Puts bytes into a file at a position (the file keeps its size otherwise).
void PatchFile(const std::string& fileName, int64_t at, const std::vector<uint8_t>& bytes);
void PatchFileI32(const std::string& fileName, int64_t at, int32_t value);
void PatchFileExtended(const std::string& fileName, int64_t at, double value);

std::string ReadText(const std::string& fileName);
std::vector<uint8_t> Bytes(const std::string& text);

// A drive letter standing for a test folder. POSIX maps the letter; Windows cannot,
// and Mapped() says so.
class TMappedDrive {
public:
    TMappedDrive(char letter, const std::string& nativeRoot, bool removable = false, bool ready = true);
    ~TMappedDrive();
    TMappedDrive(const TMappedDrive&) = delete;
    TMappedDrive& operator=(const TMappedDrive&) = delete;
    bool Mapped() const { return mapped_; }

private:
    char letter_;
    bool mapped_;
};

// The system's temporary folder pointed at a test folder for one scope.
class TTempFolderScope {
public:
    explicit TTempFolderScope(const std::string& windowsPath);
    ~TTempFolderScope();
    TTempFolderScope(const TTempFolderScope&) = delete;
    TTempFolderScope& operator=(const TTempFolderScope&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> saved_;  // name, value ("\x01" for unset)
};

// Records every dialog the engine shows and answers it: from the queue of answers
// while it lasts, then with the fallback (Cancel / closed by default).
class TDialogRecorder {
public:
    struct TSeen {
        platform::DialogKind Kind;
        std::string Text;  // message text, input prompt, overwrite existing name, continue error text
        std::string Value;  // input queries: the proposed value
        std::string Name;   // overwrite: the new name; continue: the entry name
    };

    TDialogRecorder();
    ~TDialogRecorder();
    TDialogRecorder(const TDialogRecorder&) = delete;
    TDialogRecorder& operator=(const TDialogRecorder&) = delete;

    void Answer(int result, const std::string& value = "") { answers_.push_back({result, value}); }
    platform::DialogAnswer Fallback{platform::idClosed, ""};

    const std::vector<TSeen>& Seen() const { return seen_; }
    int Count(platform::DialogKind kind) const;

private:
    std::deque<platform::DialogAnswer> answers_;
    std::vector<TSeen> seen_;
    platform::DialogHook previous_;
};

// Every file below a folder (names relative, folders end in '\'), sorted.
std::vector<std::string> ListTree(const std::string& folder);

}  // namespace fixtures
