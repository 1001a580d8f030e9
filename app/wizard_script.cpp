// Creating and destroying the wizard window: the install script and COM.
#include <windows.h>
#include <objbase.h>

#include "app/executable_folder.h"
#include "app/forms/application.h"
#include "app/forms/message_dialog.h"
#include "app/install_script.h"
#include "app/wizard_form.h"
#include "platform/exceptions.h"

namespace {

// The whole script; an input/output failure (missing file, failed read or close)
// raises EInOutError with the system's error number.
std::string ReadScriptFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw EInOutError(static_cast<int>(GetLastError()));
    std::string bytes;
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
            DWORD error = GetLastError();
            CloseHandle(file);
            throw EInOutError(static_cast<int>(error));
        }
        if (read == 0) break;
        bytes.append(buffer, read);
    }
    if (!CloseHandle(file)) throw EInOutError(static_cast<int>(GetLastError()));
    return bytes;
}

}  // namespace

void TForm1::FormCreate() {
    ReadInstallScript();
    comInitialized_ = SUCCEEDED(CoInitialize(nullptr));
}

void TForm1::FormDestroy() {
    if (comInitialized_) CoUninitialize();
    comInitialized_ = false;
}

bool TForm1::ReadInstallScript() {
    TInstallScript script = ParseInstallScript(ReadScriptFile(ExecutableFolder() + "install.ini"));

    SetCaption(script.Caption);
    ProductTitle = script.ProductTitle;
    NetGradient1->SetCaption(script.ProductTitle);
    Label3->SetCaption(script.WebAddress);
    Label3->SetVisible(!script.WebAddress.empty());
    Label4->SetVisible(!script.WebAddress.empty());
    ArchiveFileName = script.ArchiveFileName;
    Memo1->SetText(script.Memo1);
    Memo2->SetText(script.Memo2);
    Memo3->SetText(script.Memo3);
    if (script.Button5Visible) Button5->SetVisible(*script.Button5Visible);
    if (script.Button6Visible) Button6->SetVisible(*script.Button6Visible);
    if (script.TargetFolder) Edit1->SetText(*script.TargetFolder);

    for (size_t i = 0; i < script.FailedSeparatorLines.size(); ++i) ReportScriptError();
    return script.Complete;
}

void TForm1::ReportScriptError() {
    MessageDlg("Chyba p\xF8i \xE8ten\xED ini souboru!", TMsgDlgType::mtError, mbOK);
    Application.Terminate();
}
