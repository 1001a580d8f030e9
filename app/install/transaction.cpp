#include "app/install/transaction.h"

#include <windows.h>
#include <sddl.h>

#include "app/forms/trace.h"
#include "app/install/file_by_handle.h"
#include "app/install/journal_folder.h"
#include "app/install/system_error_text.h"

namespace {

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool Exists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The path as the system will take it: a relative target is relative to the
// current folder at this moment, as it is for the engine.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return path;
    return std::string(full, length);
}

std::string WithoutTrailingBackslash(std::string path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

// "C:\App\bin\" gives "C:\App", "C:\App" gives "C:\", and a bare "C:\" or a name without a
// backslash gives an empty string.
std::string ParentOf(const std::string& path) {
    const std::string trimmed = WithoutTrailingBackslash(path);
    const size_t slash = trimmed.find_last_of('\\');
    if (slash == std::string::npos || trimmed.size() <= 3) return {};
    // A drive's root keeps its backslash.
    return slash == 2 && trimmed[1] == ':' ? trimmed.substr(0, 3) : trimmed.substr(0, slash);
}

HANDLE OpenFolder(const std::string& folder, DWORD access) {
    return CreateFileA(folder.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A path as the system compares names: letters in one case.
std::string NameKey(const std::string& path) {
    std::string key = WithoutTrailingBackslash(path);
    if (!key.empty()) CharUpperBuffA(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

// Makes a folder; an elevated run's topmost new folder gets a descriptor that lets
// only administrators and SYSTEM change what is in it.
bool CreateFolder(const std::string& folder, bool protect) {
    if (!protect) return CreateDirectoryA(folder.c_str(), nullptr) != 0;
    return MakeFolderWith(folder, kInstalledFolderDescriptor);
}

}  // namespace

// A transaction dropped without an ending, as when an exception passes, is undone. Once the commit
// record is written the run can only go forward, so the clean-up is finished instead.
TInstallTransaction::~TInstallTransaction() {
    if (!active_) return;
    if (committed_)
        Commit();
    else
        RollBack();
}

void TInstallTransaction::Begin(const std::string& journalPath, const std::string& target, const std::string& group,
                                bool elevated) {
    tag_ = MakeJournalTag(GetCurrentProcessId(), GetTickCount());
    records_.clear();
    staging_.clear();
    volumes_.clear();
    notedFolders_.clear();
    whole_.clear();
    made_.clear();
    placed_.clear();
    pendingWrite_.clear();
    committed_ = false;
    flushes_ = 0;
    elevated_ = elevated;
    target_ = WithoutTrailingBackslash(FullPath(target));
    group_ = group.empty() ? std::string() : WithoutTrailingBackslash(FullPath(group));
    path_ = journalPath;
    if (journalPath.empty()) {
        active_ = true;
        Trace("journal none " + tag_);
        return;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (elevated)
        ConvertStringSecurityDescriptorToSecurityDescriptorA(kJournalFolderDescriptor, SDDL_REVISION_1, &descriptor,
                                                             nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // Never through anything that is there already: an unfinished run's journal is
    // dealt with at start-up, and a running one's must stay as it is. DELETE: the
    // journal goes through this handle, whatever its name has come to lead to.
    HANDLE handle = CreateFileA(journalPath.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, &attributes, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (descriptor) LocalFree(descriptor);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            throw EInstallStep("another installation of the product is running (its journal " + journalPath +
                               " is there)");
        throw EInstallStep("the installation journal " + journalPath + " cannot be made: " + SystemErrorText(error));
    }
    handle_ = handle;
    active_ = true;
    try {
        Write(JournalHeaderLine(tag_, target_, group_));
        Flush();
    } catch (const EInstallStep&) {
        std::vector<std::string> ignored;
        EndJournal(ignored);
        active_ = false;
        throw;
    }
    Trace("journal begin " + tag_);
}

void TInstallTransaction::Write(const std::string& line) {
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written != line.size())
        throw EInstallStep("the installation journal " + path_ + " cannot be written: " + LastErrorText());
    dirty_ = true;
}

void TInstallTransaction::Flush() {
    if (!handle_ || !dirty_) return;
    if (!FlushFileBuffers(static_cast<HANDLE>(handle_)))
        throw EInstallStep("the installation journal " + path_ + " cannot be written: " + LastErrorText());
    dirty_ = false;
    ++flushes_;
}

void TInstallTransaction::NoteWritten(void* written) {
    if (pendingWrite_.empty()) return;
    const std::string path = pendingWrite_;
    pendingWrite_.clear();
    TFileIdentity identity;
    TFileHandle opened;
    if (!written) {
        opened = OpenPlain(path, FILE_READ_ATTRIBUTES);
        if (!opened.Valid()) return;
        written = opened.Get();
    }
    if (!IdentityInFolder(written, path, identity)) return;
    for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
        if (record->Step == TJournalStep::Written && record->Path == path) {
            record->Identity = identity;
            break;
        }
    }
    if (handle_) Write(JournalIdentityLine(path, identity));
}

bool TInstallTransaction::IdentityInFolder(void* file, const std::string& path, TFileIdentity& identity) {
    const std::string folder = NameKey(ParentOf(path));
    auto known = volumes_.find(folder);
    if (known == volumes_.end()) {
        uint32_t volume = 0;
        if (!VolumeOf(file, volume)) return false;
        known = volumes_.emplace(folder, volume).first;
    }
    return IdentityOn(file, known->second, identity);
}

// The methods here, KeepCopy apart, make their change after this returns; a throw leaves records_
// without the step, which is then not carried out. Without flush, the line reaches the disk with a
// later flush at the latest.
void TInstallTransaction::Record(const TJournalRecord& record, bool flush) {
    if (!active_) throw EInstallStep("no installation journal is open");
    NoteWritten();
    // A path the journal could not give back whole, or one that recovery would
    // refuse, would make the run impossible to undo.
    if (record.Step != TJournalStep::RegistryKey && record.Step != TJournalStep::RegistryValue &&
        record.Step != TJournalStep::Committed) {
        for (const std::string* path : {&record.Path, &record.Backup}) {
            if (path->empty() && path == &record.Backup) continue;
            if (!IsPlainFullPath(*path)) throw EInstallStep("the installation cannot keep track of the path " + *path);
        }
        const bool below = IsAtOrBelow(record.Path, target_) || (!group_.empty() && IsAtOrBelow(record.Path, group_));
        const bool above = IsAtOrBelow(target_, record.Path) || (!group_.empty() && IsAtOrBelow(group_, record.Path));
        const bool folderLevel = record.Step == TJournalStep::FolderMade || record.Step == TJournalStep::FolderTimes;
        // With the target C:\Apps\Varnel, a folder step may name C:\Apps or C:\Apps\Varnel\img, as
        // folders above the target may have to be made. A file step may name only what lies below:
        // C:\Apps\Varnel itself is both below and above by these tests, so it is refused.
        if (!(folderLevel ? below || above : below && !above))
            throw EInstallStep("the installation keeps track only of what lies in its folders, not of " + record.Path);
    }
    if (handle_) {
        Write(JournalRecordLine(record));
        if (flush) Flush();
    }
    records_.push_back(record);
}

// Notes the folder's last-write time before the run changes what is in it. Only the first call for
// a folder gets through, since a later one would record a time the run itself caused; a folder
// missing at that first call is not noted afterwards either.
void TInstallTransaction::KeepFolderTimes(const std::string& given) {
    const std::string folder = WithoutTrailingBackslash(given);
    if (folder.empty() || !notedFolders_.insert(folder).second || !IsFolder(folder)) return;
    HANDLE handle = OpenFolder(folder, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return;
    FILETIME time;
    const bool known = GetFileTime(handle, nullptr, nullptr, &time) != 0;
    CloseHandle(handle);
    if (!known) return;
    // The two halves become one number: high 1 and low 5 give 4294967301. A value with the top bit
    // set would turn negative and is not recorded.
    const int64_t value = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    if (value < 0) return;
    // A folder out of the journal's reach keeps whatever date the system gives it.
    try {
        Record({TJournalStep::FolderTimes, folder, {}, value, {}}, false);
    } catch (const EInstallStep&) {
        if (!IsPlainFullPath(folder)) return;
        throw;
    }
}

void TInstallTransaction::MakeFolders(const std::string& given) {
    const std::string folder = FullPath(given);
    // Every file of a folder asks again; each level looked at is a path walked by the
    // system, and a folder that went since fails the engine's own walk.
    if (whole_.count(folder)) return;
    // Levels below a drive or below a network share's name.
    size_t first = folder.find('\\');
    if (folder.rfind("\\\\", 0) == 0) {
        const size_t server = folder.find('\\', 2);
        first = server == std::string::npos ? std::string::npos : folder.find('\\', server + 1);
    }
    if (first == std::string::npos) return;
    for (size_t i = first + 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '\\') continue;
        const std::string level = folder.substr(0, i);
        if (level.size() <= first + 1 || IsFolder(level)) continue;
        if (!MakeFolder(level)) throw EInstallStep("cannot make the folder " + level + ": " + LastErrorText());
    }
    whole_.insert(folder);
}

bool TInstallTransaction::MakeFolder(const std::string& given) {
    const std::string path = WithoutTrailingBackslash(FullPath(given));
    try {
        KeepFolderTimes(ParentOf(path));
        Record({TJournalStep::FolderMade, path, {}, 0, {}}, false);
    } catch (const EInstallStep& e) {
        SetLastError(ERROR_BAD_PATHNAME);
        Trace(std::string("folder not made: ") + e.what());
        return false;
    }
    // Only the topmost folder the run makes needs its own descriptor; the folders
    // below it inherit theirs.
    bool topmost = true;
    for (const TJournalRecord& record : records_)
        if (record.Step == TJournalStep::FolderMade && &record != &records_.back() &&
            IsAtOrBelow(path, record.Path))
            topmost = false;
    // The user's own Start-menu group stays the user's to change.
    const bool inGroup = !group_.empty() && IsAtOrBelow(path, group_);
    if (!CreateFolder(path, elevated_ && topmost && !inGroup)) return false;
    made_.insert(NameKey(path));
    return true;
}

bool TInstallTransaction::Fresh(const std::string& given) const {
    const std::string key = NameKey(FullPath(given));
    const size_t slash = key.find_last_of('\\');
    return slash != std::string::npos && made_.count(key.substr(0, slash)) && !placed_.count(key);
}

// Makes a staging folder once and hands the same one back afterwards, with a closing backslash so
// that a file name can follow directly. It is remembered only after it was made.
std::string TInstallTransaction::Staging(const std::string& folder) {
    const auto known = staging_.find(folder);
    if (known != staging_.end()) return known->second;
    const std::string staging = StagingFolderFor(FullPath(folder), tag_);
    KeepFolderTimes(FullPath(folder));
    // The run's own folder: a name already taken (a folder, a file, a link) is not.
    if (Exists(staging)) throw EInstallStep("the name " + staging + " for the new files is taken");
    Record({TJournalStep::StagingMade, staging, {}, 0, {}}, false);
    if (!CreateDirectoryA(staging.c_str(), nullptr))
        throw EInstallStep("the folder " + staging + " for the new files cannot be made: " + LastErrorText());
    return staging_[folder] = staging + "\\";
}

void TInstallTransaction::Place(const std::string& staged, const std::string& given, bool foundMissing) {
    const std::string dest = FullPath(given);
    KeepFolderTimes(ParentOf(dest));
    TFileHandle earlier;
    std::string backup;
    if (!foundMissing && Exists(dest)) {
        if (IsFolder(dest)) throw EInstallStep("a folder is in the way of the file " + dest);
        backup = BackupNameFor(dest, tag_);
        if (Exists(backup)) throw EInstallStep("the backup name " + backup + " is taken");
        earlier = OpenPlain(dest, DELETE | FILE_READ_ATTRIBUTES);
        TFileIdentity identity;
        if (!earlier.Valid() || !IdentityOf(earlier.Get(), identity))
            throw EInstallStep("the file " + dest + " cannot be replaced: it is not a plain file (" + LastErrorText() +
                               ")");
        Record({TJournalStep::SetAside, dest, backup, 0, identity}, true);
        if (!RenameByHandle(earlier.Get(), backup, false))
            throw EInstallStep("the file " + dest + " cannot be replaced: " + LastErrorText());
    }
    TFileIdentity identity;
    {
        TFileHandle file = OpenPlain(staged, DELETE | FILE_READ_ATTRIBUTES);
        if (!file.Valid() || !IdentityInFolder(file.Get(), staged, identity))
            throw EInstallStep("the new file " + staged + " cannot be opened: " + LastErrorText());
        Record({TJournalStep::Placed, dest, {}, 0, identity}, false);
        if (RenameByHandle(file.Get(), dest, false)) {
            placed_.insert(NameKey(dest));
            return;
        }
    }
    const std::string reason = LastErrorText();
    // The earlier file goes back at once: a user who lets the run go on keeps it.
    if (earlier.Valid()) RenameByHandle(earlier.Get(), dest, false);
    throw EInstallStep("the file " + dest + " cannot be put in place: " + reason);
}

// Unlike in Place, a file that cannot be moved is no failure here: the result is false and the
// file keeps its name.
bool TInstallTransaction::SetAside(const std::string& given) {
    const std::string path = FullPath(given);
    const std::string backup = BackupNameFor(path, tag_);
    try {
        KeepFolderTimes(ParentOf(path));
        if (Exists(backup)) return false;
        TFileHandle file = OpenPlain(path, DELETE | FILE_READ_ATTRIBUTES);
        TFileIdentity identity;
        if (!file.Valid() || !IdentityOf(file.Get(), identity)) return false;
        Record({TJournalStep::SetAside, path, backup, 0, identity}, true);
        return RenameByHandle(file.Get(), backup, false);
    } catch (const EInstallStep& e) {
        // A name the journal cannot hold (an over-long backup name) leaves the file.
        Trace(std::string("not set aside: ") + e.what());
        if (!IsPlainFullPath(path) || !IsPlainFullPath(backup)) return false;
        throw;
    }
}

bool TInstallTransaction::WillWrite(const std::string& given, bool fresh) {
    const std::string path = FullPath(given);
    if (!IsPlainFullPath(path) || (!fresh && Exists(path))) return false;
    KeepFolderTimes(ParentOf(path));
    try {
        Record({TJournalStep::Written, path, {}, 0, {}}, false);
    } catch (const EInstallStep&) {
        return false;
    }
    pendingWrite_ = path;
    placed_.insert(NameKey(path));
    return true;
}

// Leaves the original in place, where SetAside moves it. The copy comes before its record, because
// the record holds the copy's identity; the record is flushed before the caller goes on.
void TInstallTransaction::KeepCopy(const std::string& given) {
    const std::string path = FullPath(given);
    const std::string backup = CopyNameFor(path, tag_);
    KeepFolderTimes(ParentOf(path));
    NoteWritten();
    if (!IsPlainFullPath(backup)) throw EInstallStep("the installation cannot keep track of the path " + backup);
    // A new file, or nothing: a name already taken is not the run's, and the step
    // stops before anything is recorded. The copy keeps the dates and attributes.
    if (!CopyFileA(path.c_str(), backup.c_str(), TRUE))
        throw EInstallStep("a copy of " + path + " cannot be kept: " + LastErrorText());
    TFileIdentity identity;
    if (!IdentityOfPath(backup, identity)) {
        const std::string reason = LastErrorText();
        TFileHandle copy = OpenPlain(backup, DELETE | FILE_WRITE_ATTRIBUTES);
        if (copy.Valid()) DeleteByHandle(copy.Get());
        throw EInstallStep("a copy of " + path + " cannot be kept: " + reason);
    }
    Record({TJournalStep::CopyKept, path, backup, 0, identity}, true);
}

// The key's record carries 1 or 0 for whether the key existed. A key with three values makes four
// records and a single flush, done before control returns to the caller.
void TInstallTransaction::KeepRegistration(const std::string& hive, bool existed, const std::vector<TKeptValue>& values) {
    Record({TJournalStep::RegistryKey, hive, {}, existed ? 1 : 0, {}}, false);
    for (const TKeptValue& value : values) Record({TJournalStep::RegistryValue, value.Name, value.Data, value.Type, {}}, false);
    Flush();
}

// From here the run counts as installed: committed_ turns RollBack into Commit. It is set after
// the flush, so a failed write leaves a run that can still be undone.
void TInstallTransaction::WriteCommitRecord() {
    if (!active_) throw EInstallStep("no installation journal is open");
    if (committed_) return;
    NoteWritten();
    if (handle_) {
        Write(JournalRecordLine({TJournalStep::Committed, {}, {}, 0, {}}));
        Flush();
    }
    committed_ = true;
}

// Leftovers that cannot be removed do not undo the installation, so they are returned as problems.
// The journal goes last: without it, an interrupted clean-up would leave files behind that nothing
// names.
std::vector<std::string> TInstallTransaction::Commit() {
    WriteCommitRecord();
    TJournal journal;
    journal.Tag = tag_;
    journal.Target = target_;
    journal.Group = group_;
    journal.Records = records_;
    std::vector<std::string> problems = CleanUpJournal(journal);
    EndJournal(problems);
    active_ = false;
    Trace("journal commit " + tag_ + " flushes=" + std::to_string(flushes_));
    return problems;
}

std::vector<std::string> TInstallTransaction::RollBack() {
    if (committed_) return Commit();
    std::vector<std::string> problems;
    try {
        // A failed write here does not hinder the undo: NoteWritten puts the identity into
        // records_ before it writes, and UndoJournal is given those records.
        NoteWritten();
    } catch (const EInstallStep&) {
    }
    TJournal journal;
    journal.Tag = tag_;
    journal.Target = target_;
    journal.Group = group_;
    journal.Records = records_;
    problems = UndoJournal(journal);
    EndJournal(problems);
    active_ = false;
    Trace("journal rollback " + tag_ + " problems=" + std::to_string(problems.size()));
    records_.clear();
    return problems;
}

void TInstallTransaction::EndJournal(std::vector<std::string>& problems) {
    if (!handle_) return;
    // Through the journal's own handle: its name may lead elsewhere by now.
    FILE_DISPOSITION_INFO disposition{TRUE};
    // This only marks the file, which goes when the handle is closed; it needs the DELETE access
    // Begin asked for. The handle is closed even when the marking fails.
    if (!SetFileInformationByHandle(static_cast<HANDLE>(handle_), FileDispositionInfo, &disposition,
                                    sizeof disposition))
        problems.push_back(path_ + ": the installation journal cannot be deleted: " + LastErrorText());
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}
