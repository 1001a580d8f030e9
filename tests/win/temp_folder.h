// A folder of its own in the system's temporary folder for one test, removed with
// everything in it (read-only files included) when the test is done.
#pragma once

#include <windows.h>

#include <string>

class TTempFolder {
public:
    explicit TTempFolder(const std::string& prefix) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // Two folders made within one tick must not be one folder.
        static int made = 0;
        path_ = std::string(temp) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount()) + "-" + std::to_string(++made) + "\\";
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TTempFolder() { Remove(path_); }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // With its final backslash.
    const std::string& path() const { return path_; }

private:
    static void Remove(const std::string& folder) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = data.cFileName;
                if (name == "." || name == "..") continue;
                SetFileAttributesA((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(folder + name + "\\");
                else
                    DeleteFileA((folder + name).c_str());
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string path_;
};
