// The folder list: the folders from the root of the current drive down to the open
// folder, then the open folder's sub-folders. A double-click opens a folder, which
// also makes it the process's current folder.
#pragma once

#include <string>
#include <vector>

#include "app/forms/control.h"

class TDirectoryListBox : public TWinControl {
public:
    explicit TDirectoryListBox(TWinControl* parent);

    // The open folder as the system reports it: a full path without a trailing
    // backslash, except the root of a drive.
    const std::string& Directory() const { return directory_; }
    // Opens a folder (and makes it the current folder); EInOutError when the system
    // refuses it, and then nothing changes.
    void SetDirectory(const std::string& path);
    char Drive() const { return directory_.empty() ? '\0' : directory_[0]; }
    // Opens the drive's current folder.
    void SetDrive(char letter);

    TNotifyEvent OnChange;

    static constexpr int kItemHeight = 16;

protected:
    bool Notify(WORD code) override;
    bool DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    struct TItem {
        std::string Name;
        int Level;
        bool Open;  // the root, the folders above the open one and the open one itself
    };

    void BuildList();
    std::string PathOfItem(int index) const;

    std::string directory_;
    std::vector<TItem> items_;
    int openIndex_ = -1;
};

// The folder path text of a drive's current folder ("C:\" when it has none other).
std::string DriveCurrentFolder(char letter);
