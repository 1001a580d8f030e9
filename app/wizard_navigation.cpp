// Moving between the wizard's pages, and the small handlers of the first and last
// pages.
#include <windows.h>
#include <shellapi.h>

#include "app/busy_window.h"
#include "app/forms/application.h"
#include "app/forms/message_dialog.h"
#include "app/forms/trace.h"
#include "app/setup_run.h"
#include "app/wizard_form.h"

void TForm1::Button1Click(TControl*) {
    if (Notebook1->ActivePage() == kPageFinish) Close();
    if (Notebook1->PageIndex() < Notebook1->PageCount() - 1) Notebook1->SetPageIndex(Notebook1->PageIndex() + 1);
}

void TForm1::Button2Click(TControl*) {
    if (Notebook1->PageCount() > 0) Notebook1->SetPageIndex(Notebook1->PageIndex() - 1);
}

void TForm1::Button3Click(TControl*) {
    if (MessageDlg("Opravdu chcete ukon\xE8it instalaci?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
        Application.Terminate();
    }
}

void TForm1::Notebook1PageChanged(TControl*) {
    // The run may itself change the page (back to "Cesta", on to "Finish"); this
    // handler then runs again, nested, before the code below sees the final page.
    // An unattended run shows the copying page and runs the installation itself.
    if (Notebook1->ActivePage() == kPageKopirka && !run_.Unattended() && !RunInstallation()) return;
    std::string page = Notebook1->ActivePage();
    Button2->SetEnabled(page != kPageInformace);
    if (page == kPageFinish) {
        Button2->SetEnabled(false);
        Button1->SetCaption("Dokon\xE8it");
    }
    Trace("page " + page + " back=" + (Button2->Enabled() ? "1" : "0") + " next=" + Button1->Caption());
}

void TForm1::Label3Click(TControl*) {
    std::string address = Label3->Caption();
    Trace("open " + address);
    // Whether the shell manages is not our concern: the link shows no message.
    ShellExecuteA(Handle(), "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::Image1DblClick(TControl*) { MessageDlg("09.04.1999", TMsgDlgType::mtInformation, mbOK); }

void TForm1::Aba(TComponent*, int Percent) {
    Gauge1->SetProgress(Percent);
    // Between blocks of a long copy the window repaints, and takes no input.
    if (busy_) busy_->Pump();
}
