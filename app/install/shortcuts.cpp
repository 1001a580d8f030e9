// The Start-menu group: where it lies, emptying it, and its four shortcuts.
#include "app/install/shortcuts.h"

#include <windows.h>
#include <shlobj.h>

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
    EnsureFolder(group, transaction);
    EmptyFolderOfFiles(group, transaction);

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
        // A file that stayed (read-only) is not ours to remove later.
        if (transaction && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) transaction->WillWrite(path);
        log((link.SaveLink(path) ? "Shortcut: " : "Shortcut failed: ") + path + " -> " + link.Target);
    }
}
