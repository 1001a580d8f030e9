/*
 * Fills a combo box with the drives and keeps letters_ in step with its rows, so that a row number
 * finds its letter. A choice by the user arrives in Notify and goes to SetDrive, which selects the
 * drive and has the linked folder list open it. If that throws, the old selection comes back and
 * the exception goes on to the caller.
 */
#include "app/forms/drive_combo_box.h"

#include <cctype>

#include "app/forms/directory_list_box.h"

namespace {

std::string DriveText(char letter) {
    std::string text{static_cast<char>(std::tolower(static_cast<unsigned char>(letter))), ':'};
    char root[4] = {letter, ':', '\\', '\0'};
    UINT type = GetDriveTypeA(root);
    // Only fixed drives are asked for a label: a floppy or CD drive without a medium
    // would keep the user waiting.
    if (type == DRIVE_FIXED || type == DRIVE_RAMDISK) {
        UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
        char label[MAX_PATH + 1] = {};
        // A volume without a label shows as c: alone, one labelled DATA as c: [DATA].
        if (GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0) && label[0]) {
            text += std::string(" [") + label + "]";
        }
        SetErrorMode(oldMode);
    }
    return text;
}

}  // namespace

TDriveComboBox::TDriveComboBox(TWinControl* parent) : TWinControl(parent) {
    color_ = clWindow;
    CreateHandle("COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0);
    BuildList();
}

void TDriveComboBox::BoundsChanged() {
    // A combo box's window reaches down over its drop-down list.
    if (Handle()) SetWindowPos(Handle(), nullptr, left_, top_, width_, height_ + 200, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TDriveComboBox::BuildList() {
    letters_.clear();
    SendMessageA(Handle(), CB_RESETCONTENT, 0, 0);
    DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A, so bit 2 adds C. The box has no CBS_SORT, which keeps its rows and
        // letters_ in the same order.
        if (!(drives & (1u << i))) continue;
        char letter = static_cast<char>('A' + i);
        letters_.push_back(letter);
        std::string text = DriveText(letter);
        SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void TDriveComboBox::SelectDrive(char letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // An unknown letter changes neither the selection nor drive_. CB_SETCURSEL sends no
    // CBN_SELCHANGE, so this does not come back through Notify.
    for (size_t i = 0; i < letters_.size(); ++i) {
        if (letters_[i] == letter) {
            SendMessageA(Handle(), CB_SETCURSEL, i, 0);
            drive_ = letter;
            return;
        }
    }
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
    dirList_ = list;
    if (dirList_) SelectDrive(dirList_->Drive());
}

void TDriveComboBox::SetDrive(char letter) {
    // Saved before SelectDrive overwrites it. It is '\0' if no drive was selected yet, and a
    // failure then falls back to the list's drive.
    char previous = drive_;
    SelectDrive(letter);
    if (!dirList_) return;
    try {
        dirList_->SetDrive(drive_);
    } catch (...) {
        // A drive that cannot be opened leaves the list where it was.
        SelectDrive(previous ? previous : dirList_->Drive());
        throw;
    }
}

bool TDriveComboBox::Notify(WORD code) {
    if (code != CBN_SELCHANGE) return false;
    LRESULT index = SendMessageA(Handle(), CB_GETCURSEL, 0, 0);
    if (index >= 0 && static_cast<size_t>(index) < letters_.size()) SetDrive(letters_[static_cast<size_t>(index)]);
    return true;
}
