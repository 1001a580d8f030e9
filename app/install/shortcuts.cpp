// The Start-menu group: where it lies, emptying it, and its four shortcuts.
#include "app/install/shortcuts.h"

#include <windows.h>
#include <shlobj.h>

#include <utility>
#include <vector>

#include "app/forms/shell_link.h"
#include "app/forms/trace.h"
#include "app/install/transaction.h"

namespace {

constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kGroupName[] = "Varnel HTML Editor";

class TRegKey {
public:
    ~TRegKey() {
        if (key_) RegCloseKey(key_);
    }
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

class TFindHandle {
public:
    explicit TFindHandle(HANDLE handle) : handle_(handle) {}
    TFindHandle(const TFindHandle&) = delete;
    TFindHandle& operator=(const TFindHandle&) = delete;
    ~TFindHandle() {
        if (valid()) FindClose(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// A handle that closes itself.
class THandle {
public:
    explicit THandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    THandle(THandle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
    THandle& operator=(THandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~THandle() {
        if (valid()) CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// The entry itself, never what a reparse point in its place leads to.
THandle OpenAsItself(const std::string& path, DWORD access, DWORD share) {
    return THandle(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The name the system knows the open entry by, as a plain full path.
std::string FinalPathOf(HANDLE handle) {
    char buffer[1024] = {};
    const DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof buffer) return std::string();
    std::string path(buffer, length);
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
    if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

// What the handle is, asked of the handle: a folder or a file that is not a link and
// is known by the very path it was opened with (where the system follows a link
// anyway, as Wine does, the name it ends at gives it away).
bool IsPlain(HANDLE handle, const std::string& path, bool folder) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return false;
    char full[1024] = {};
    DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return false;
    char longName[1024] = {};
    const DWORD longLength = GetLongPathNameA(full, longName, sizeof longName);
    std::string expected = longLength > 0 && longLength < sizeof longName ? std::string(longName, longLength)
                                                                          : std::string(full, length);
    while (expected.size() > 3 && expected.back() == '\\') expected.pop_back();
    const std::string final = FinalPathOf(handle);
    return !final.empty() && lstrcmpiA(final.c_str(), expected.c_str()) == 0;
}

// The folder opened as itself and held, without leave to rename or remove it, while
// the group is rebuilt: nobody can put a link in its place meanwhile. Invalid when it
// is missing, is a link, or is no folder.
THandle HoldPlainFolder(const std::string& path) {
    THandle folder = OpenAsItself(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (folder.valid() && !IsPlain(folder.get(), path, true)) return THandle();
    return folder;
}

bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The shell's own answer for the user's Start-menu programs folder, when the
// registry value is not there.
bool KnownProgramsFolder(std::string& folder) {
    char path[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path))) return false;
    folder = path;
    return !folder.empty();
}

// The programs folder from the registry, else from the shell; false when neither
// knows it, so that no group is made in some unrelated place.
bool ProgramsFolder(std::string& folder) {
    return GetProgramsFolder(folder) || KnownProgramsFolder(folder);
}

struct TShortcut {
    const char* TargetFile;
    std::string Description;
    std::string FileName;
};

}  // namespace

bool GetProgramsFolder(std::string& folder) {
    TRegKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), "Programs", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    std::string value(size + 1, '\0');
    DWORD read = size;
    if (RegQueryValueExA(key.get(), "Programs", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &read) !=
        ERROR_SUCCESS) {
        return false;
    }
    value.resize(read < value.size() ? read : value.size());
    // The stored size counts the terminator.
    while (!value.empty() && value.back() == '\0') value.pop_back();
    folder = value;
    return true;
}

bool EnsureFolder(const std::string& path, TInstallTransaction* transaction) {
    if (FolderExists(path)) return true;
    if (transaction) return transaction->MakeFolder(path);
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

void EmptyFolderOfFiles(const std::string& folder, TInstallTransaction* transaction) {
    if (transaction) {
        EmptyGroupOfPlainFiles(folder, *transaction);
        return;
    }
    // Listed first: a file set aside gets a new name that the search would find.
    std::vector<WIN32_FIND_DATAA> files;
    {
        WIN32_FIND_DATAA data;
        TFindHandle find(FindFirstFileA((folder + "\\*.*").c_str(), &data));
        if (!find.valid()) return;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(data);
        } while (FindNextFileA(find.get(), &data));
    }
    for (const WIN32_FIND_DATAA& data : files) {
        const std::string path = folder + "\\" + data.cFileName;
        if (!transaction) {
            // A file that refuses (read-only, in use) simply stays.
            DeleteFileA(path.c_str());
        } else if (!(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
            transaction->SetAside(path);
        }
    }
}

void EmptyGroupOfPlainFiles(const std::string& folder, TInstallTransaction& transaction) {
    std::vector<std::string> names;
    {
        WIN32_FIND_DATAA data;
        TFindHandle find(FindFirstFileA((folder + "\\*.*").c_str(), &data));
        if (!find.valid()) return;
        do {
            if (!(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY)))
                names.push_back(data.cFileName);
        } while (FindNextFileA(find.get(), &data));
    }
    for (const std::string& name : names) {
        const std::string path = folder + "\\" + name;
        // Looked at through a handle of its own: what the listing saw may have been
        // swapped for a link since. The transaction opens it as itself again to move it.
        BY_HANDLE_FILE_INFORMATION info;
        {
            THandle file = OpenAsItself(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            if (!file.valid() || !IsPlain(file.get(), path, false) || !GetFileInformationByHandle(file.get(), &info) ||
                (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
                continue;
        }
        transaction.SetAside(path);
    }
}

void CreateStartMenuShortcuts(TShellLink& link, const std::string& targetFolder, const std::string& productTitle,
                              const std::function<void(const std::string&)>& note, TInstallTransaction* transaction) {
    auto log = [&note](const std::string& line) {
        if (note) note(line);
    };
    std::string programs;
    if (!ProgramsFolder(programs)) {
        Trace("shortcuts: no programs folder");
        log("No shortcuts: the Start-menu programs folder is unknown");
        return;
    }
    std::string group = programs + "\\" + kGroupName;
    // The programs folder and the group as themselves: a group that is a link, or
    // lies in one, would put the shortcuts and the emptying into some other folder.
    THandle heldPrograms = HoldPlainFolder(programs);
    THandle heldGroup;
    if (heldPrograms.valid()) {
        if (GetFileAttributesA(group.c_str()) == INVALID_FILE_ATTRIBUTES) EnsureFolder(group, transaction);
        heldGroup = HoldPlainFolder(group);
    }
    const bool plain = heldGroup.valid();
    if (plain) {
        EmptyFolderOfFiles(group, transaction);
    } else {
        Trace("shortcuts: group not a plain folder " + group);
        log("No shortcuts: the Start-menu group " + group +
            " is not a plain folder (it is missing, a link, or lies in one), and is left alone");
    }

    const TShortcut shortcuts[] = {
        {"varnel.exe", productTitle, productTitle + ".lnk"},
        {"ctimne.txt", "P\xF8" "e\xE8ti si!", "P\xF8" "e\xE8ti si.lnk"},
        {"Co je nov\xE9ho.html", "Co je nov\xE9ho v Varnel HTML Editoru", "Co je nov\xE9ho v Varnel HTML Editoru.lnk"},
        {"uninstall.exe", "Odinstalovat Varnel HTML Editor", "Odinstalovat Varnel HTML Editor.lnk"},
    };
    for (const TShortcut& shortcut : shortcuts) {
        link.Target = targetFolder + shortcut.TargetFile;
        link.WorkingDir = targetFolder;
        link.Description = shortcut.Description;
        link.IconNumber = 0;
        // Looked up afresh for every shortcut, with the same fallback.
        ProgramsFolder(programs);
        std::string path = programs + "\\" + kGroupName + "\\" + shortcut.FileName;
        Trace("shortcut " + path);
        // Nothing is saved through a link, whether the group or a file left in it.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (!plain || path.compare(0, group.size(), group) != 0 ||
            (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
            link.ReportSaveFailure();
            log("Shortcut failed: " + path + " -> " + link.Target);
            continue;
        }
        // A file that stayed (read-only) is not ours to remove later.
        if (transaction && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) transaction->WillWrite(path);
        log((link.SaveLink(path) ? "Shortcut: " : "Shortcut failed: ") + path + " -> " + link.Target);
    }
}
