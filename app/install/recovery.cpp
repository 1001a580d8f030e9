#include "app/install/recovery.h"

#include <windows.h>

#include "app/forms/trace.h"
#include "app/install/journal_folder.h"
#include "app/install/system_error_text.h"
#include "app/install/transaction.h"

namespace {

constexpr LONGLONG kLargestJournal = 64 * 1024 * 1024;

TUnfinishedReport Damaged(TUnfinishedReport& report, const std::string& problem) {
    report.Found = TUnfinishedRun::Damaged;
    report.Problems.push_back(report.Path + ": " + problem);
    // Kept for whoever looks into it, under a name no run will take for its own,
    // renamed through the handle that was checked: whatever its name leads to now
    // is not touched.
    if (report.Handle.Valid()) {
        const std::string aside = report.Path + ".damaged";
        if (RenameByHandle(report.Handle.Get(), aside, true))
            report.Problems.push_back("set aside as " + aside);
        else
            report.Problems.push_back("cannot be set aside: " + LastErrorText());
    }
    report.Handle.Close();
    return std::move(report);
}

// Whether the open file is the one its name names, not one a link leads to: some
// systems follow a link to a file even when asked not to, and then every action
// through the handle would land on the file the link leads to.
bool OpenedAsNamed(HANDLE file, const std::string& path) {
    char final[MAX_PATH + 16] = {};
    const DWORD length = GetFinalPathNameByHandleA(file, final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof final) return false;
    std::string opened(final, length);
    if (opened.rfind("\\\\?\\UNC\\", 0) == 0)
        opened = "\\" + opened.substr(8);
    else if (opened.rfind("\\\\?\\", 0) == 0)
        opened = opened.substr(4);
    char full[MAX_PATH + 1] = {};
    const DWORD fullLength = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (fullLength == 0 || fullLength >= sizeof full) return false;
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, opened.data(), static_cast<int>(opened.size()), full,
                          static_cast<int>(fullLength)) == CSTR_EQUAL;
}

}  // namespace

TUnfinishedReport FindUnfinishedRun(const std::string& journalPath, bool elevated) {
    TUnfinishedReport report;
    report.Path = journalPath;
    if (journalPath.empty() || GetFileAttributesA(journalPath.c_str()) == INVALID_FILE_ATTRIBUTES) return report;
    const std::string folder = journalPath.substr(0, journalPath.find_last_of('\\'));
    if (folder.size() < 3 || LinkOnTheWay(folder.substr(0, 3), folder)) {
        // Nothing reached through a link is read, renamed or deleted.
        report.Found = TUnfinishedRun::Damaged;
        report.Problems.push_back(journalPath + ": a link on the journal's way; left alone, nothing of it read");
        return report;
    }
    const DWORD named = GetFileAttributesA(journalPath.c_str());
    // A running installation holds its journal open for writing, and then this open
    // is refused: its journal is not ours to undo.
    HANDLE handle = CreateFileA(journalPath.c_str(), GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        report.Found = error == ERROR_SHARING_VIOLATION ? TUnfinishedRun::Running : TUnfinishedRun::Damaged;
        report.Problems.push_back(journalPath + ": " + SystemErrorText(error));
        return report;
    }
    if (!OpenedAsNamed(handle, journalPath)) {
        CloseHandle(handle);
        report.Found = TUnfinishedRun::Damaged;
        report.Problems.push_back(journalPath + ": its name leads to another file (a link); left alone, nothing of it read");
        return report;
    }
    report.Handle = TFileHandle(handle);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
        !GetFileInformationByHandle(handle, &info))
        return Damaged(report, "cannot be looked at: " + LastErrorText());
    if ((tag.FileAttributes | named) & FILE_ATTRIBUTE_REPARSE_POINT) return Damaged(report, "a link, not a journal");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Damaged(report, "a folder, not a journal");
    if (info.nNumberOfLinks != 1) return Damaged(report, "a file with other names too, not a journal of its own");
    std::string why;
    if (!HandleIsTrusted(handle, elevated, why)) return Damaged(report, "not trusted: " + why);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size) || size.QuadPart > kLargestJournal)
        return Damaged(report, "too large for a journal");
    std::string text(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!text.empty() &&
        (!ReadFile(handle, text.data(), static_cast<DWORD>(text.size()), &read, nullptr) || read != text.size()))
        return Damaged(report, LastErrorText());
    // Not even its first line is whole: the run died before its first step.
    if (text.find("\r\n") == std::string::npos) {
        report.Found = TUnfinishedRun::RolledBack;
        if (!DeleteByHandle(handle))
            report.Problems.push_back(journalPath + ": the journal cannot be deleted: " + LastErrorText());
        report.Handle.Close();
        return report;
    }
    std::string reason;
    if (!ParseJournal(text, report.Journal, reason)) return Damaged(report, reason);
    report.Found = report.Journal.Committed ? TUnfinishedRun::Committed : TUnfinishedRun::Unfinished;
    report.Target = report.Journal.Target;
    for (const TJournalRecord& record : report.Journal.Records)
        if (record.Step != TJournalStep::FolderTimes && record.Step != TJournalStep::RegistryKey) ++report.Changes;
    return report;
}

void FinishUnfinishedRun(TUnfinishedReport& report, const std::function<void(const std::string&)>& step) {
    if (report.Found != TUnfinishedRun::Unfinished && report.Found != TUnfinishedRun::Committed) return;
    const bool committed = report.Found == TUnfinishedRun::Committed;
    report.Problems = committed ? CleanUpJournal(report.Journal) : UndoJournal(report.Journal, step);
    report.Found = committed ? TUnfinishedRun::CleanedUp : TUnfinishedRun::RolledBack;
    if (!DeleteByHandle(report.Handle.Get()))
        report.Problems.push_back(report.Path + ": the journal cannot be deleted: " + LastErrorText());
    report.Handle.Close();
    Trace("journal recovered " + report.Journal.Tag + " problems=" + std::to_string(report.Problems.size()));
}

TUnfinishedReport RollBackUnfinishedRun(const std::string& journalPath, bool elevated) {
    TUnfinishedReport report = FindUnfinishedRun(journalPath, elevated);
    FinishUnfinishedRun(report);
    return report;
}
