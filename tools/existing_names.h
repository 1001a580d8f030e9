// Whether a file already stands where extraction is about to put one, for the
// question that without a terminal is answered by passing the file over. A folder
// that was missing when the run first looked at it holds only what the run put there
// since, so names in it are answered from what the run accepted, without asking the
// file system for every file. The engine looks at every name again before it writes,
// never following a link: this only decides what the tool reports as passed over.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

class TExistingNames {
public:
    // Looks at folder now, before the run makes it.
    void LookAt(const std::string& folder) { Folder(folder); }
    // Whether a file (not a folder) stands at folder\name; folder ends in a backslash.
    bool FileExists(const std::string& folder, const std::string& name);
    // folder\name is to be extracted: from now on it counts as standing there.
    void Accepted(const std::string& folder, const std::string& name);

private:
    struct TFolder {
        bool Missing = false;  // nothing stood at the folder when the run first looked
        // Names accepted in a folder that was missing. A name is the file system's
        // once its code page is converted, which tells different names apart.
        std::unordered_set<std::string> Accepted;
    };

    // What the run knows of folder; its files come one folder after the other.
    TFolder& Folder(const std::string& folder);

    // By the folder's native path: two spellings of one folder are one folder.
    std::unordered_map<std::string, TFolder> folders_;
    std::string lastName_;
    TFolder* last_ = nullptr;
};
