/*
 * Builds the folder chooser and connects it to the wizard form. Button4Click shows the one shared
 * Form2 modally and copies the chosen directory into Edit1 only when the result is mrOk, so Form2
 * has to exist before that button can be clicked. Ok and the cancel button work through their
 * modal results alone; only the button for a new folder has a handler.
 */
#include "app/folder_chooser.h"

#include "app/forms/application.h"
#include "app/forms/input_box.h"
#include "app/forms/trace.h"
#include "app/wizard_form.h"
#include "platform/exceptions.h"

TForm2* Form2 = nullptr;

TForm2::TForm2() : TGradientForm(true) {
    SetCaption("Adres\xE1\xF8");
    SetGradientStartColor(clBlue);
    SetClientSize(292, 240);
    SetBounds(327, 163, Width(), Height());

    DirectoryListBox1 = new TDirectoryListBox(this);
    DirectoryListBox1->SetBounds(0, 0, 291, 185);

    DriveComboBox1 = new TDriveComboBox(this);
    DriveComboBox1->SetBounds(0, 186, 291, 19);
    DriveComboBox1->SetDirList(DirectoryListBox1);

    Button3 = new TButton(this);
    Button3->SetBounds(5, 210, 75, 25);
    Button3->SetCaption("Nov\xFD adres\xE1\xF8");
    Button3->OnClick = [this](TControl* sender) { Button3Click(sender); };

    Button2 = new TButton(this);
    Button2->SetBounds(133, 211, 75, 25);
    Button2->SetCaption("Zp\xECt");
    Button2->SetModalResult(mrCancel);
    Button2->SetCancel(true);

    Button1 = new TButton(this);
    Button1->SetBounds(214, 211, 75, 25);
    Button1->SetCaption("Ok");
    Button1->SetModalResult(mrOk);
    Button1->SetDefault(true);

    SetActiveControl(DirectoryListBox1);
    // An exception from choosing the first drive is dealt with here, so the form is still
    // completed instead of its construction failing.
    try {
        FormCreate();
    } catch (...) {
        Application.HandleException();
    }
}

void TForm2::FormCreate() { DriveComboBox1->SetDrive('C'); }

void TForm2::Button3Click(TControl*) {
    std::string name = InputBox("Nov\xFD adres\xE1\xF8", "Jm\xE9no adres\xE1\xF8" "e:", "");
    std::string folder = DirectoryListBox1->Directory();
    // A drive's root already ends in a backslash: "C:\" and "new" give "C:\new", while "C:\a" gets
    // a separator first.
    std::string path = folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + name;
    // A folder that exists already fails here as well. The exception leaves the handler before the
    // list is touched, so the selection stays, and SubclassProc passes it to the error box.
    if (!CreateDirectoryA(path.c_str(), nullptr)) throw EInOutError(static_cast<int>(GetLastError()));
    DirectoryListBox1->Repaint();
    DirectoryListBox1->SetDirectory(path);
}

void TForm1::Button4Click(TControl*) {
    int result = Form2->ShowModal();
    if (result == mrOk) Edit1->SetText(Form2->DirectoryListBox1->Directory());
    Trace(std::string("chooser ") + (result == mrOk ? "ok" : "cancel") + " Edit1=" + Edit1->Text());
}
