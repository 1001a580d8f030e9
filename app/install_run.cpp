// The installation run on the copying page: target folder, extraction, shortcuts,
// the uninstall log, and on to the last page. Failures are exceptions that end the
// run where they happen and reach the application's error box.
#include "app/install_run.h"

#include <windows.h>

#include "app/executable_folder.h"
#include "app/forms/message_dialog.h"
#include "app/install_extractor.h"
#include "app/forms/shell_link.h"
#include "app/forms/trace.h"
#include "app/shortcuts.h"
#include "app/wizard_form.h"

namespace {

bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool ConfirmTargetFolder(const std::string& folder) {
    if (FolderExists(folder)) return true;
    if (MessageDlg("Adres\xE1\xF8 " + folder + " neexistuje! Chcete jej vytvo\xF8it?", TMsgDlgType::mtConfirmation,
                   mbYes | mbNo) != mrYes) {
        return false;
    }
    if (CreateDirectoryA(folder.c_str(), nullptr)) return true;
    MessageDlg("Adres\xE1\xF8 " + folder + " nelze vytvo\xF8it!", TMsgDlgType::mtError, mbOK);
    return false;
}

void TForm1::CreateComponents() {
    components_ = std::make_unique<TComponent>(nullptr);
    Extractor1 =
        CreateWizardExtractor(components_.get(), [this](TComponent* sender, int percent) { Aba(sender, percent); });
    ShellLink1 = new TShellLink(components_.get());
}

void TForm1::ShowStatus(const std::string& text, bool repaintHeading) {
    ProgressBar1->SetCaption(text);
    Memo2->Repaint();
    if (repaintHeading) Label2->Repaint();
    ProgressBar1->Repaint();
    Trace("status " + text);
}

void TForm1::RunInstallation() {
    if (!ConfirmTargetFolder(Edit1->Text())) {
        Notebook1->SetActivePage(kPageCesta);
        return;
    }
    std::string target = Edit1->Text();
    if (target.empty() || target.back() != '\\') {
        target += '\\';
        Edit1->SetText(target);
    }
    ShowStatus("Kopiruji se soubory...", false);
    ExtractInto(*Extractor1, CheckBox1->Checked(), Edit1->Text(), ExecutableFolder() + ArchiveFileName);

    if (CheckBox2->Checked()) {
        ShowStatus("Vytv\xE1\xF8\xED se z\xE1stupce v nab\xED" "dce START...", true);
        CreateStartMenuShortcuts(*ShellLink1, Edit1->Text(), ProductTitle);
    }

    std::string log = Edit1->Text() + "uninstal.log";
    ListBox1->LoadFromFile(log);
    ListBox1->Set(0, Edit1->Text());
    ListBox1->SaveToFile(log);

    MessageDlg("Instalace prob\xEChla usp\xEC\x9An\xEC!", TMsgDlgType::mtInformation, mbOK);
    Button1Click(Button1);
}
