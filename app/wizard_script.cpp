// Creating and destroying the wizard window: the install script and COM.
#include <windows.h>
#include <objbase.h>

#include "app/executable_folder.h"
#include "app/forms/application.h"
#include "app/forms/message_dialog.h"
#include "app/install/release_check.h"
#include "app/install_script.h"
#include "app/setup_run.h"
#include "app/wizard_form.h"
#include "platform/exceptions.h"

namespace {

// The whole script; an input/output failure (missing file, failed read or close)
// raises EInOutError with the system's error number.
std::string ReadScriptFile(const std::string& path) {
    // Sharing both reading and writing lets the script open while another program, such as an
    // editor, still holds it open for writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw EInOutError(static_cast<int>(GetLastError()));
    std::string bytes;
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
            // The error number is fetched before CloseHandle, which may replace it. The handle has
            // to be closed by hand on this path, as no destructor does it.
            DWORD error = GetLastError();
            CloseHandle(file);
            throw EInOutError(static_cast<int>(error));
        }
        // A successful read of zero bytes marks the end of the file: a script of 5000 bytes
        // typically arrives as 4096, then 904, then 0.
        if (read == 0) break;
        bytes.append(buffer, read);
    }
    if (!CloseHandle(file)) throw EInOutError(static_cast<int>(GetLastError()));
    return bytes;
}

}  // namespace

void TForm1::FormCreate() {
    ReadInstallScript();
    // CoInitialize also succeeds, with S_FALSE, when COM is already initialized on this thread,
    // and that call needs its CoUninitialize too. After a failure there must be none, so the flag
    // carries the result to FormDestroy.
    comInitialized_ = SUCCEEDED(CoInitialize(nullptr));
}

void TForm1::FormDestroy() {
    if (comInitialized_) CoUninitialize();
    comInitialized_ = false;
}

bool TForm1::ReadInstallScript() {
    const std::string path = ExecutableFolder() + "install.ini";
    const auto& checked = CheckedInstallScript();
    // A script already held by CheckedInstallScript is parsed in place of the file. Otherwise a
    // failed read raises here, before any control has been changed.
    TInstallScript script = ParseInstallScript(checked ? *checked : ReadScriptFile(path));
    run_.Note("Install script read: " + path);

    SetCaption(script.Caption);
    ProductTitle = script.ProductTitle;
    NetGradient1->SetCaption(script.ProductTitle);
    Label3->SetCaption(script.WebAddress);
    Label3->SetVisible(!script.WebAddress.empty());
    Label4->SetVisible(!script.WebAddress.empty());
    // The name of an embedded archive takes precedence over the one in the script.
    ArchiveFileName = EmbeddedArchiveFileName().value_or(script.ArchiveFileName);
    Memo1->SetText(script.Memo1);
    Memo2->SetText(script.Memo2);
    Memo3->SetText(script.Memo3);
    // A button for which the script gave no value keeps the visibility it had.
    if (script.Button5Visible) Button5->SetVisible(*script.Button5Visible);
    if (script.Button6Visible) Button6->SetVisible(*script.Button6Visible);
    if (script.TargetFolder) Edit1->SetText(*script.TargetFolder);

    run_.Note("Product: \"" + ProductTitle + "\", archive: \"" + ArchiveFileName + "\", proposed target folder: \"" +
              script.TargetFolder.value_or(std::string()) + "\"");
    for (int line : script.FailedSeparatorLines) {
        // The outcome is noted before ReportScriptError asks the application to end. With several
        // bad separators the first one noted stays the reason.
        NoteScriptFailure("line " + std::to_string(line) + " of the install script is not the separator " +
                          std::string(kScriptSeparator));
        ReportScriptError();
    }
    // An interactive start-up goes on with what was read; without questions there is
    // no one to fill in the rest.
    if (!script.Complete && run_.Unattended())
        NoteScriptFailure("the install script ends early: a button line holds neither TRUE nor FALSE");
    return script.Complete;
}

void TForm1::ReportScriptError() {
    if (!run_.Unattended()) MessageDlg("Chyba p\xF8i \xE8ten\xED ini souboru!", TMsgDlgType::mtError, mbOK);
    Application.Terminate();
}

void TForm1::NoteScriptFailure(const std::string& reason) {
    // The first failure is the one to report.
    if (run_.Outcome().Code != TExitCode::CouldNotStart) run_.SetOutcome(TExitCode::CouldNotStart, reason);
}
