#include "app/install/extraction.h"

#include <exception>
#include <utility>

#include "app/install/embedded_payload.h"
#include "app/install/transaction.h"
#include "archiver/extractor.h"
#include "archiver/support/dialogs.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "platform/files.h"
#include "platform/stream.h"

TExtractor* CreateWizardExtractor(TComponent* owner, std::function<void(TComponent*, int)> progress) {
    TExtractor* extractor = CreateReleaseExtractor(owner);
    extractor->SetBlockSize(65536);
    extractor->SetErrorAction(eaAsk);
    extractor->SetFilter("*.*");
    extractor->SetLanguage(lgAutomatic);
    extractor->SetOptions(TOptions{oStoreEmptyFolders, oCompress, oEraseNewDisk, oConfirmFileDeletion,
                                   oRecurseFolders, oRestorePath, oSecureAccess});
    extractor->SetRestoreAction(raAsk);
    extractor->OnFileProgress = [progress = std::move(progress)](TComponent* sender, int32_t percent) {
        progress(sender, percent);
    };
    // As once stored settings are read: the catalogue settles on the system language,
    // English filling what that language leaves unset.
    extractor->Messages()->ReloadAutomatic();
    return extractor;
}

namespace {

std::string SizeText(int64_t size) { return std::to_string(size) + " bytes"; }

// What the engine refuses to extract at all ("..", a colon past the drive), and names
// no file system takes (control characters): such an entry gets no folders and no
// staging here, and is left to the engine, which writes nothing for it.
bool EngineRefuses(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (static_cast<unsigned char>(name[i]) < 32) return true;
        if (name[i] == ':' && i != 1) return true;
    }
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("\\/", start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// Overwrites key characters before the text goes.
void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = '\0';
    text.clear();
}

// The first line of the key file (up to CR or LF) into key; false with the reason
// when the file cannot be read or the line is empty. Only the file's name ever goes
// into a reason.
bool ReadKeyFile(const std::string& path, std::string& key, std::string& reason) {
    std::string bytes;
    try {
        TFileStream file(path, fmOpenRead | fmShareDenyWrite);
        bytes.resize(static_cast<size_t>(file.Size()));
        if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    } catch (const std::exception& e) {
        Wipe(bytes);
        reason = "the key file \"" + path + "\" cannot be read: " + e.what();
        return false;
    }
    const size_t end = bytes.find_first_of("\r\n");
    key.assign(bytes, 0, end == std::string::npos ? bytes.size() : end);
    Wipe(bytes);
    if (key.empty()) {
        reason = "the first line of the key file \"" + path + "\" is empty";
        return false;
    }
    return true;
}

// What the extraction's events learn, and the events themselves for one ExtractAll.
class TExtractionWatch {
public:
    TExtractionWatch(TExtractor& extractor, const TExtractionJob& job) : extractor_(extractor), job_(job) {
        extractor_.OnAcceptArchive = [this](TComponent*, const TArchiveHeader&, bool&) { recognised_ = true; };
        extractor_.OnExtractFile = [this](TComponent*, const TFileEntry& entry, std::string& dest, bool& accept) {
            ExtractFile(entry, dest, accept);
        };
        extractor_.OnFileComplete = [this](TComponent*, const TFileEntry&, TFileStream& file) {
            // The identity of the file the engine wrote, through its own handle: no
            // second open by name.
            if (inPlace_) job_.Transaction->Written(file.SystemHandle());
        };
        extractor_.OnFileExtracted = [this](TComponent*, const TFileEntry& entry, const std::string& folder) {
            FileExtracted(entry, folder);
        };
        extractor_.OnError = [this](TComponent*, const std::exception& e, const TFileEntry&, TErrorAction& action) {
            Error(e, action);
        };
        if (job_.KeyFile || job_.Unattended)
            extractor_.OnRequestCryptKey = [this](TComponent*, std::string& key) { RequestKey(key); };
        else if (job_.KeyMemory)
            extractor_.OnRequestCryptKey = [this](TComponent*, std::string& key) { AskKeyOnce(key); };
        if (job_.Unattended) {
            extractor_.OnLocateSegment = [this](TComponent*, int32_t segment, std::string& name) {
                MissingSegment("segment " + std::to_string(segment) + " of the archive is missing: \"" + name +
                               "\" is not there or is not that segment");
            };
            extractor_.OnInsertDisk = [this](TComponent*, int32_t segment, std::string& drive) {
                MissingSegment("segment " + std::to_string(segment) + " of the archive is not on drive " + drive);
            };
            extractor_.OnLocateLastSegment = [this](TComponent*, std::string& name) {
                MissingSegment("the last segment of the archive is missing: \"" + name +
                               "\" is not there or is not the last segment");
            };
            extractor_.OnInsertLastDisk = [this](TComponent*, std::string& drive) {
                MissingSegment("the last segment of the archive is not on drive " + drive);
            };
        }
    }

    ~TExtractionWatch() {
        extractor_.OnAcceptArchive = nullptr;
        extractor_.OnExtractFile = nullptr;
        extractor_.OnFileComplete = nullptr;
        extractor_.OnFileExtracted = nullptr;
        extractor_.OnError = nullptr;
        extractor_.OnRequestCryptKey = nullptr;
        extractor_.OnLocateSegment = nullptr;
        extractor_.OnInsertDisk = nullptr;
        extractor_.OnLocateLastSegment = nullptr;
        extractor_.OnInsertLastDisk = nullptr;
    }

    // The entry before the next one, or the last: neither written nor failed means
    // that it was passed over.
    void SettleEntry() {
        if (!pending_) return;
        Note((pending_->Existed ? "Kept: " : "Passed over: ") + pending_->Path + " (" + SizeText(pending_->Size) +
             ")");
        pending_.reset();
    }

    // Why the extraction failed when an exception left it.
    TRunOutcome FailureFor(const std::exception_ptr& error) const {
        if (failure_) return *failure_;
        try {
            std::rethrow_exception(error);
        } catch (const EAbort&) {
            return {TExitCode::Cancelled, "cancelled in a dialog of the archive engine"};
        } catch (const std::exception& e) {
            if (!recognised_)
                return {TExitCode::CouldNotStart, "the archive \"" + job_.ArchivePath + "\" cannot be opened: " + e.what()};
            return {TExitCode::CopyFailed, e.what()};
        } catch (...) {
        }
        return {TExitCode::CopyFailed, "unknown error"};
    }

    // A failed file the user chose to pass over still makes the run a failed one.
    const std::optional<TRunOutcome>& Failure() const { return failure_; }

private:
    struct TPending {
        std::string Path;
        int64_t Size = 0;
        bool Existed = false;
    };
    struct TStaged {
        std::string Staged;
        std::string Dest;
        bool Existed = false;
    };

    void Note(const std::string& line) const {
        if (job_.Note) job_.Note(line);
    }

    void Record(TExitCode code, const std::string& reason) {
        if (!failure_) failure_ = TRunOutcome{code, reason};
    }

    void ExtractFile(const TFileEntry& entry, std::string& dest, bool& accept) {
        SettleEntry();
        staged_.reset();
        inPlace_ = false;
        TInstallTransaction* transaction = job_.Transaction;
        const bool refused = EngineRefuses(entry.Name);
        if (transaction && refused) return;
        // The archive lies beside setup.exe, where anybody may have put it: a stored
        // drive letter does not take a file out of the target folder (the engine's own
        // rule would put it back on that drive).
        if (!refused && HasDrive(entry.Name) && extractor_.Options().Contains(oRestorePath))
            dest = AppendTrailingBackslash(job_.TargetFolder) + StoredFoldersWithoutDrive(entry.Name);
        const std::string folder = AppendTrailingBackslash(dest);
        if ((entry.Flags & efFolder) != 0) {
            if (transaction) transaction->MakeFolders(folder);
            return;
        }
        const std::string path = folder + ExtractFileName(entry.Name);
        // In a folder the run made, only what the run put there can be there.
        const bool existed = !(transaction && transaction->Fresh(path)) && platform::FileExists(path);
        if (job_.Unattended && existed && !job_.Overwrite) {
            accept = false;
            Note("Kept: " + path + " (" + SizeText(entry.FileSizes.Size) + ")");
            return;
        }
        if (transaction && existed && !job_.Overwrite && !ConfirmOverwrite(entry, path)) {
            accept = false;
            pending_ = TPending{path, entry.FileSizes.Size, existed};
            return;
        }
        if (job_.Checks && !refused) {
            // What is replaced gives its room back.
            const std::optional<int64_t> replaced =
                existed ? std::optional<int64_t>(GetFileSizeByName(path)) : std::nullopt;
            if (const auto& refusal = job_.Checks->Check(path, entry.FileSizes.Size, replaced)) {
                accept = false;
                Record(TExitCode::TargetFailed, refusal->LogText);
                throw EAbort();
            }
        }
        if (transaction) transaction->MakeFolders(folder);
        pending_ = TPending{path, entry.FileSizes.Size, existed};
        if (!transaction) return;
        // A new name in a folder the run made: the engine writes the file under a name of
        // its own beside it and gives it its name only when it is complete, so nothing
        // half written ever stands there; the journal notes it first. Asked again here:
        // the first file of a new folder finds it made only now.
        if (!existed && transaction->Fresh(path) && transaction->WillWrite(path, true)) {
            inPlace_ = true;
            return;
        }
        dest = transaction->Staging(folder);
        staged_ = TStaged{dest + ExtractFileName(entry.Name), path, existed};
    }

    // The engine's overwrite question, as the engine asks it for the file in place.
    bool ConfirmOverwrite(const TFileEntry& entry, const std::string& path) {
        if (yesToAll_) return true;
        const int answer = QueryOverwrite(ShortenPath(path, 50), ShortenPath(entry.Name, 50), GetFileSizeByName(path),
                                          entry.FileSizes.Size, GetFileDateTime(path), entry.FileDate);
        if (answer == qrCancel) throw EAbort();
        yesToAll_ = answer == qrYesToAll;
        return answer == qrYes || yesToAll_;
    }

    void FileExtracted(const TFileEntry& entry, const std::string& folder) {
        // The inner archive of a solid one, unpacked into a temporary file.
        if (extractor_.State().Contains(asFirstHalf)) return;
        std::string path = folder + ExtractFileName(entry.Name);
        if (staged_) {
            // Complete, checked and closed: now it may take its place.
            const TStaged staged = *staged_;
            staged_.reset();
            job_.Transaction->Place(staged.Staged, staged.Dest, !staged.Existed);
            path = staged.Dest;
        } else if (inPlace_) {
            inPlace_ = false;
            job_.Transaction->Written();
        }
        Note("Written: " + path + " (" + SizeText(entry.FileSizes.Size) + ")");
        pending_.reset();
    }

    void Error(const std::exception& e, TErrorAction& action) {
        const bool wrongKey = dynamic_cast<const EArchiverBadKey*>(&e) != nullptr;
        Record(wrongKey ? TExitCode::KeyMissing : TExitCode::CopyFailed,
               wrongKey ? std::string("wrong key: ") + e.what() : std::string(e.what()));
        const TFileEntry& entry = extractor_.CurrentEntry();
        const std::string path = pending_ ? pending_->Path : entry.Name;
        Note("Failed: " + path + " (" + SizeText(entry.FileSizes.Size) + "): " + e.what());
        pending_.reset();
        if (job_.Unattended) action = eaAbort;
    }

    void RequestKey(std::string& key) {
        std::string reason;
        if (!job_.KeyFile) {
            reason = "the archive is enciphered and no key file was given (/KEYFILE)";
        } else if (ReadKeyFile(*job_.KeyFile, key, reason)) {
            Note("Key read from the key file \"" + *job_.KeyFile + "\"");
            return;
        }
        Record(TExitCode::KeyMissing, reason);
        throw EAbort();
    }

    // The engine's key question, asked once for the whole run: the first request of
    // the next operation gets the key typed before; any later one asks again, as
    // the engine does when a key left it empty.
    void AskKeyOnce(std::string& key) {
        std::string& memory = *job_.KeyMemory;
        if (!memory.empty() && !keyGiven_) {
            keyGiven_ = true;
            key = memory;
            return;
        }
        keyGiven_ = true;
        TMessages& texts = *extractor_.Messages();
        if (!QueryPassword(texts.SystemMessage, texts.EnterDecryptKey, key)) throw EAbort();
        Wipe(memory);
        memory = key;
    }

    [[noreturn]] void MissingSegment(const std::string& reason) {
        Record(TExitCode::CopyFailed, reason);
        throw EAbort();
    }

    TExtractor& extractor_;
    const TExtractionJob& job_;
    bool recognised_ = false;
    std::optional<TPending> pending_;
    std::optional<TStaged> staged_;
    // The entry's file is written in place, noted in the journal beforehand.
    bool inPlace_ = false;
    bool yesToAll_ = false;
    bool keyGiven_ = false;
    std::optional<TRunOutcome> failure_;
};

}  // namespace

TExtractionResult ExtractInto(TExtractor& extractor, const TExtractionJob& job, TRunOutcome& failure) {
    // Unattended, an existing file is kept by OnExtractFile; raSkip would keep it too,
    // so no question can ever come up. Through a transaction the engine writes into
    // staging folders, where nothing exists, and the question is asked beforehand.
    extractor.SetRestoreAction(job.Overwrite || job.Transaction ? raOverwrite : job.Unattended ? raSkip : raAsk);
    extractor.SetExtractPath(job.TargetFolder);
    extractor.SetFileName(job.ArchivePath);
    TExtractionWatch watch(extractor, job);
    try {
        extractor.ExtractAll();
    } catch (...) {
        watch.SettleEntry();
        failure = watch.FailureFor(std::current_exception());
        throw;
    }
    watch.SettleEntry();
    TExtractionResult result;
    result.Failure = watch.Failure();
    result.ArchiveSize = extractor.Header().ArchiveInfo.Size;
    return result;
}

std::optional<std::vector<TPlannedFile>> SurveyArchiveIfFree(const TExtractionJob& job) {
    TComponent owner(nullptr);
    TExtractor* survey = TArchiverRoot::Create<TExtractor>(&owner);
    // Never another segment: one that is not at hand would be asked for.
    survey->SetOptions(TOptions{oOpenSingleSegment, oRecurseFolders, oRestorePath});
    survey->SetExtractPath(job.TargetFolder);
    // No dialog of the engine either: whatever would ask gives up the survey.
    survey->SetErrorAction(eaAbort);
    survey->OnRequestCryptKey = [](TComponent*, std::string&) { throw EAbort(); };
    survey->OnAcceptArchive = [](TComponent*, const TArchiveHeader& header, bool& accept) {
        // A solid archive would be unpacked by the opening itself.
        accept = header.SegmentNumber == 1 && (header.Flags & hfLastSegment) != 0 && (header.Flags & hfSolid) == 0;
    };
    std::vector<TPlannedFile> files;
    const std::string target = AppendTrailingBackslash(job.TargetFolder);
    survey->OnEnumeration = [&files, &target](TComponent*, const TFileEntry& entry) {
        if ((entry.Flags & efFolder) != 0 || EngineRefuses(entry.Name)) return;
        // Stored drives stay below the target, as in the copy.
        files.push_back(
            {target + StoredFoldersWithoutDrive(entry.Name) + ExtractFileName(entry.Name), entry.FileSizes.Size});
    };
    try {
        survey->SetFileName(job.ArchivePath);
        survey->EnumerateFiles();
    } catch (...) {
        return std::nullopt;
    }
    return files;
}
