// Setting aside a file the caller holds open: the rename goes through the handle, so
// it acts on the very file that was looked at, whatever its name leads to by then.
#include <windows.h>

#include <vector>

#include "app/install/journal_records.h"
#include "app/install/transaction.h"

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

bool TInstallTransaction::SetAsideOpenFile(void* file, const std::string& path) {
    const std::string backup = BackupNameFor(path, tag_);
    // The system's own form of the path: no second lookup of "." or "..", no ANSI
    // best fit on the way.
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, backup.c_str(), -1, nullptr, 0);
    if (length <= 0) return false;
    std::wstring name = L"\\??\\" + std::wstring(static_cast<size_t>(length - 1), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, backup.c_str(), -1, name.data() + 4, length);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    name.copy(info->FileName, name.size());
    KeepFolderTimes(FolderOf(path));
    Record({TJournalStep::SetAside, path, backup, 0});
    return SetFileInformationByHandle(static_cast<HANDLE>(file), FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}
