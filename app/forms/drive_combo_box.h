// The drive list: every drive the system reports, as "c:" with the volume label of
// fixed drives in brackets. Choosing a drive opens that drive's current folder in
// the linked folder list.
#pragma once

#include <string>
#include <vector>

#include "app/forms/control.h"

class TDirectoryListBox;

class TDriveComboBox : public TWinControl {
public:
    explicit TDriveComboBox(TWinControl* parent);

    void SetDirList(TDirectoryListBox* list);
    char Drive() const { return drive_; }
    // Selects the drive and opens its current folder in the folder list.
    void SetDrive(char letter);

protected:
    bool Notify(WORD code) override;
    void BoundsChanged() override;

private:
    void BuildList();
    void SelectDrive(char letter);

    std::vector<char> letters_;
    char drive_ = '\0';
    TDirectoryListBox* dirList_ = nullptr;
};
