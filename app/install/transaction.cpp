#include "app/install/transaction.h"

#include <windows.h>
#include <shlobj.h>

#include "app/forms/trace.h"
#include "app/install/system_error_text.h"

namespace {

constexpr char kJournalFolder[] = "Varnel HTML Editor Setup";
constexpr char kJournalName[] = "setup.journal";

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool Exists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file of its own: not a folder, and not a link or junction that would lead a
// deletion somewhere else.
bool IsPlainFile(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool IsPlainFolder(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

int64_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Read-only marks stop a deletion or a replacing rename.
bool DeletePlainFile(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) != 0;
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

// Deletes the files of a staging folder of ours, then the folder.
bool RemoveStaging(const std::string& folder, std::vector<std::string>& problems) {
    if (!Exists(folder)) return true;
    if (!IsPlainFolder(folder)) {
        problems.push_back(folder + ": not a folder of this installation");
        return false;
    }
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            if (IsPlainFile(path) && !DeletePlainFile(path)) problems.push_back(path + ": " + LastErrorText());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    if (!RemoveDirectoryA(folder.c_str())) {
        problems.push_back(folder + ": " + LastErrorText());
        return false;
    }
    return true;
}

std::string ParentOf(const std::string& path) {
    const std::string trimmed = WithoutTrailingBackslash(path);
    const size_t slash = trimmed.find_last_of('\\');
    if (slash == std::string::npos) return {};
    // A drive's root keeps its backslash.
    return slash == 2 && trimmed[1] == ':' ? trimmed.substr(0, 3) : trimmed.substr(0, slash);
}

HANDLE OpenFolder(const std::string& folder, DWORD access) {
    return CreateFileA(folder.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

void UndoRecord(const TJournalRecord& record, std::vector<std::string>& problems) {
    switch (record.Step) {
        case TJournalStep::FolderTimes: {
            if (!IsPlainFolder(record.Path)) return;
            HANDLE folder = OpenFolder(record.Path, FILE_WRITE_ATTRIBUTES);
            if (folder == INVALID_HANDLE_VALUE) return;
            FILETIME time;
            time.dwLowDateTime = static_cast<DWORD>(record.Size);
            time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(record.Size) >> 32);
            SetFileTime(folder, nullptr, nullptr, &time);
            CloseHandle(folder);
            return;
        }
        case TJournalStep::CopyKept:
            if (!IsPlainFile(record.Backup)) return;
            if (Exists(record.Path) && !IsPlainFile(record.Path)) {
                problems.push_back(record.Path + ": not a file; its earlier content is in " + record.Backup);
                return;
            }
            SetFileAttributesA(record.Path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!MoveFileExA(record.Backup.c_str(), record.Path.c_str(), MOVEFILE_REPLACE_EXISTING))
                problems.push_back(record.Path + ": " + LastErrorText() + "; its earlier content is in " + record.Backup);
            return;
        case TJournalStep::Written:
            if (IsPlainFile(record.Path) && !DeletePlainFile(record.Path))
                problems.push_back(record.Path + ": " + LastErrorText());
            return;
        case TJournalStep::Placed:
            if (!Exists(record.Path)) return;
            // Only what this run put there goes; anything else stays and is named.
            if (!IsPlainFile(record.Path) || SizeOf(record.Path) != record.Size) {
                problems.push_back(record.Path + ": changed since it was installed; left as it is");
                return;
            }
            if (!DeletePlainFile(record.Path)) problems.push_back(record.Path + ": " + LastErrorText());
            return;
        case TJournalStep::SetAside:
            if (!Exists(record.Backup)) return;
            if (Exists(record.Path)) {
                problems.push_back(record.Path + ": in the way of the earlier file, which is in " + record.Backup);
                return;
            }
            // A rename keeps the dates and attributes.
            if (!MoveFileA(record.Backup.c_str(), record.Path.c_str()))
                problems.push_back(record.Path + ": " + LastErrorText() + "; the earlier file is in " + record.Backup);
            return;
        case TJournalStep::StagingMade:
            RemoveStaging(WithoutTrailingBackslash(record.Path), problems);
            return;
        case TJournalStep::FolderMade: {
            const std::string folder = WithoutTrailingBackslash(record.Path);
            if (!Exists(folder)) return;
            if (!IsPlainFolder(folder) || !RemoveDirectoryA(folder.c_str()))
                problems.push_back(folder + ": not empty; left in place");
            return;
        }
    }
}

class THandle {
public:
    explicit THandle(HANDLE handle) : handle_(handle) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() {
        if (valid()) {
            const DWORD error = GetLastError();
            CloseHandle(handle_);
            SetLastError(error);
        }
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

std::string JournalPath() {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0])
        return {};
    return std::string(folder) + "\\" + kJournalFolder + "\\" + kJournalName;
}

TInstallTransaction::~TInstallTransaction() {
    if (Active()) RollBack();
}

void TInstallTransaction::Begin(const std::string& journalPath, const std::string& target) {
    if (journalPath.empty()) throw EInstallStep("the installation journal has no place: no local application data folder");
    const size_t slash = journalPath.find_last_of('\\');
    if (slash != std::string::npos) CreateDirectoryA(journalPath.substr(0, slash).c_str(), nullptr);
    // Never through anything that is there already: an unfinished run's journal is
    // rolled back at start-up, and a running one's must stay as it is.
    HANDLE handle = CreateFileA(journalPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            throw EInstallStep("another installation of the product is running (its journal " + journalPath +
                               " is there)");
        throw EInstallStep("the installation journal " + journalPath + " cannot be made: " + SystemErrorText(error));
    }
    handle_ = handle;
    path_ = journalPath;
    tag_ = MakeJournalTag(GetCurrentProcessId(), GetTickCount());
    records_.clear();
    staging_.clear();
    notedFolders_.clear();
    const std::string header = JournalHeaderLine(tag_, target);
    DWORD written = 0;
    if (!WriteFile(handle_, header.data(), static_cast<DWORD>(header.size()), &written, nullptr) ||
        written != header.size() || !FlushFileBuffers(handle_)) {
        const std::string reason = LastErrorText();
        Close();
        DeleteFileA(path_.c_str());
        throw EInstallStep("the installation journal " + journalPath + " cannot be written: " + reason);
    }
    Trace("journal begin " + tag_);
}

void TInstallTransaction::Record(const TJournalRecord& record) {
    if (!Active()) throw EInstallStep("no installation journal is open");
    // A path the journal could not give back whole would make the run impossible
    // to undo.
    for (const std::string* path : {&record.Path, &record.Backup}) {
        if (path->empty() && path == &record.Backup) continue;
        if (!IsPlainFullPath(*path)) throw EInstallStep("the installation cannot keep track of the path " + *path);
    }
    const std::string line = JournalRecordLine(record);
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written != line.size() || !FlushFileBuffers(static_cast<HANDLE>(handle_))) {
        throw EInstallStep("the installation journal " + path_ + " cannot be written: " + LastErrorText());
    }
    records_.push_back(record);
}

void TInstallTransaction::KeepFolderTimes(const std::string& given) {
    const std::string folder = WithoutTrailingBackslash(given);
    if (folder.empty() || !notedFolders_.insert(folder).second || !IsPlainFolder(folder)) return;
    HANDLE handle = OpenFolder(folder, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return;
    FILETIME time;
    const bool known = GetFileTime(handle, nullptr, nullptr, &time) != 0;
    CloseHandle(handle);
    if (!known) return;
    const int64_t value = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    if (value >= 0) Record({TJournalStep::FolderTimes, folder, {}, value});
}

void TInstallTransaction::MakeFolders(const std::string& given) {
    const std::string folder = FullPath(given);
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
        if (!MakeFolder(level))
            throw EInstallStep("cannot make the folder " + level + ": " + LastErrorText());
    }
}

bool TInstallTransaction::MakeFolder(const std::string& folder) {
    const std::string path = WithoutTrailingBackslash(FullPath(folder));
    KeepFolderTimes(ParentOf(path));
    Record({TJournalStep::FolderMade, path, {}, 0});
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

std::string TInstallTransaction::Staging(const std::string& folder) {
    const auto known = staging_.find(folder);
    if (known != staging_.end()) return known->second;
    const std::string staging = StagingFolderFor(FullPath(folder), tag_);
    KeepFolderTimes(FullPath(folder));
    Record({TJournalStep::StagingMade, staging, {}, 0});
    if (!CreateDirectoryA(staging.c_str(), nullptr))
        throw EInstallStep("the folder " + staging + " for the new files cannot be made: " + LastErrorText());
    return staging_[folder] = staging + "\\";
}

void TInstallTransaction::Place(const std::string& staged, const std::string& given, int64_t size) {
    const std::string dest = FullPath(given);
    KeepFolderTimes(ParentOf(dest));
    std::string backup;
    if (Exists(dest)) {
        if (IsFolder(dest)) throw EInstallStep("a folder is in the way of the file " + dest);
        backup = BackupNameFor(dest, tag_);
        Record({TJournalStep::SetAside, dest, backup, 0});
        if (!MoveFileA(dest.c_str(), backup.c_str()))
            throw EInstallStep("the file " + dest + " cannot be replaced: " + LastErrorText());
    }
    Record({TJournalStep::Placed, dest, {}, size});
    if (!MoveFileA(staged.c_str(), dest.c_str())) {
        const std::string reason = LastErrorText();
        // The earlier file goes back at once: a user who lets the run go on keeps it.
        if (!backup.empty()) MoveFileA(backup.c_str(), dest.c_str());
        throw EInstallStep("the file " + dest + " cannot be put in place: " + reason);
    }
}

bool TInstallTransaction::SetAside(const std::string& given) {
    const std::string path = FullPath(given);
    const std::string backup = BackupNameFor(path, tag_);
    KeepFolderTimes(ParentOf(path));
    Record({TJournalStep::SetAside, path, backup, 0});
    return MoveFileA(path.c_str(), backup.c_str()) != 0;
}

bool TInstallTransaction::WillWrite(const std::string& given) {
    const std::string path = FullPath(given);
    if (!IsPlainFullPath(path)) return false;
    KeepFolderTimes(ParentOf(path));
    Record({TJournalStep::Written, path, {}, 0});
    return true;
}

void TInstallTransaction::KeepCopy(const std::string& given) {
    const std::string path = FullPath(given);
    const std::string backup = CopyNameFor(path, tag_);
    KeepFolderTimes(ParentOf(path));
    Record({TJournalStep::CopyKept, path, backup, 0});
    // The copy keeps the file's dates and attributes; it never replaces anything.
    if (!CopyFileA(path.c_str(), backup.c_str(), TRUE))
        throw EInstallStep("a copy of " + path + " cannot be kept: " + LastErrorText());
}

std::vector<std::string> TInstallTransaction::Commit() {
    std::vector<std::string> problems;
    for (const TJournalRecord& record : records_) {
        switch (record.Step) {
            case TJournalStep::SetAside:
            case TJournalStep::CopyKept:
                if (IsPlainFile(record.Backup) && !DeletePlainFile(record.Backup))
                    problems.push_back(record.Backup + ": " + LastErrorText());
                break;
            case TJournalStep::StagingMade:
                RemoveStaging(record.Path, problems);
                break;
            default:
                break;
        }
    }
    Close();
    DeleteFileA(path_.c_str());
    const size_t slash = path_.find_last_of('\\');
    if (slash != std::string::npos) RemoveDirectoryA(path_.substr(0, slash).c_str());
    Trace("journal commit " + tag_);
    return problems;
}

std::vector<std::string> TInstallTransaction::RollBack() {
    TJournal journal;
    journal.Tag = tag_;
    journal.Records = records_;
    std::vector<std::string> problems = UndoJournal(journal);
    Close();
    DeleteFileA(path_.c_str());
    const size_t slash = path_.find_last_of('\\');
    if (slash != std::string::npos) RemoveDirectoryA(path_.substr(0, slash).c_str());
    Trace("journal rollback " + tag_ + " problems=" + std::to_string(problems.size()));
    records_.clear();
    return problems;
}

void TInstallTransaction::Close() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

std::vector<std::string> UndoJournal(const TJournal& journal) {
    std::vector<std::string> problems;
    for (auto record = journal.Records.rbegin(); record != journal.Records.rend(); ++record)
        UndoRecord(*record, problems);
    return problems;
}

TUnfinishedReport RollBackUnfinishedRun(const std::string& journalPath) {
    TUnfinishedReport report;
    if (journalPath.empty() || !Exists(journalPath)) return report;
    if (!IsPlainFile(journalPath)) {
        report.Found = TUnfinishedRun::Damaged;
        report.Problems.push_back(journalPath + " is not a plain file");
        return report;
    }
    std::string text;
    {
        // A running installation holds its journal open for writing, and then this
        // open is refused: its journal is not ours to undo.
        THandle file(CreateFileA(journalPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            report.Found = GetLastError() == ERROR_SHARING_VIOLATION ? TUnfinishedRun::Running : TUnfinishedRun::Damaged;
            report.Problems.push_back(journalPath + ": " + LastErrorText());
            return report;
        }
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 64 * 1024 * 1024) {
            report.Found = TUnfinishedRun::Damaged;
            report.Problems.push_back(journalPath + ": too large for a journal");
            return report;
        }
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!text.empty() && (!ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) ||
                              read != text.size())) {
            report.Found = TUnfinishedRun::Damaged;
            report.Problems.push_back(journalPath + ": " + LastErrorText());
            return report;
        }
    }
    // Not even its first line is whole: the run died before its first step.
    if (text.find("\r\n") == std::string::npos) {
        DeleteFileA(journalPath.c_str());
        report.Found = TUnfinishedRun::RolledBack;
        return report;
    }
    TJournal journal;
    std::string reason;
    if (!ParseJournal(text, journal, reason)) {
        // Kept for whoever looks into it, under a name no run will take for its own.
        report.Found = TUnfinishedRun::Damaged;
        report.Problems.push_back(journalPath + ": " + reason);
        MoveFileExA(journalPath.c_str(), (journalPath + ".damaged").c_str(), MOVEFILE_REPLACE_EXISTING);
        return report;
    }
    report.Found = TUnfinishedRun::RolledBack;
    report.Target = journal.Target;
    report.Problems = UndoJournal(journal);
    DeleteFileA(journalPath.c_str());
    const size_t slash = journalPath.find_last_of('\\');
    if (slash != std::string::npos) RemoveDirectoryA(journalPath.substr(0, slash).c_str());
    Trace("journal recovered " + journal.Tag + " problems=" + std::to_string(report.Problems.size()));
    return report;
}
