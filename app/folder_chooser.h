// The folder chooser: browse drives and folders, create a new folder on the way.
// Made hidden at start-up and kept to the end, so it opens where it was left.
#pragma once

#include "app/forms/button.h"
#include "app/forms/directory_list_box.h"
#include "app/forms/drive_combo_box.h"
#include "app/forms/gradient_form.h"

class TForm2 : public TGradientForm {
public:
    TForm2();

    TDirectoryListBox* DirectoryListBox1;
    TDriveComboBox* DriveComboBox1;
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;

    void FormCreate();
    void Button3Click(TControl* Sender);
};

extern TForm2* Form2;
