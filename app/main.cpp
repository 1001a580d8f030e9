// Start-up of the installer: the command line, the run log, the application, the
// wizard window (which reads the install script as it is made), the hidden folder
// chooser, the message loop, or the installation without questions; the exit code
// tells how the run ended.
#include <windows.h>

#include <memory>

#include "app/command_line.h"
#include "app/dll_search.h"
#include "app/folder_chooser.h"
#include "app/forms/application.h"
#include "app/forms/message_dialog.h"
#include "app/forms/trace.h"
#include "app/install/messages.h"
#include "app/install/transaction.h"
#include "app/setup_run.h"
#include "app/wizard_form.h"

namespace {

constexpr char kApplicationTitle[] = "Instalace Varnel HTML Editoru";

TSetupOptions CommandLineOptions() {
    std::vector<std::string> arguments = SplitCommandLine(GetCommandLineA());
    arguments.erase(arguments.begin());
    return ParseSetupOptions(arguments);
}

int Finish(TSetupRun& run) {
    int code = run.Finish();
    Trace("exit " + std::to_string(code));
    return code;
}

// An installation that never finished (the process was ended, the power failed)
// is undone before anything else happens, and the user is told.
void RecoverUnfinishedRun(TSetupRun& run) {
    const TUnfinishedReport report = RollBackUnfinishedRun(JournalPath());
    std::string text;
    switch (report.Found) {
        case TUnfinishedRun::None:
            return;
        case TUnfinishedRun::Running:
            run.Note("Another installation is running; its journal is left alone");
            return;
        case TUnfinishedRun::RolledBack:
            run.Note("An earlier installation into " + report.Target + " had not finished: rolled back" +
                     (report.Problems.empty() ? std::string(", every change undone") : std::string(", except for:")));
            text = report.Problems.empty() ? kRecoveredText : kPartlyRecoveredText;
            break;
        case TUnfinishedRun::Damaged:
            run.Note("The journal of an earlier installation cannot be trusted; nothing of it was undone:");
            text = kDamagedJournalText;
            break;
    }
    for (const std::string& problem : report.Problems) {
        run.Note("  " + problem);
        text += "\r\n" + problem;
    }
    Trace("recovered " + std::to_string(report.Problems.size()));
    if (!run.Unattended())
        MessageDlg(text, report.Problems.empty() ? TMsgDlgType::mtInformation : TMsgDlgType::mtError, mbOK);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything can load a library.
    RestrictDllSearchToSystemFolder();
    TSetupRun run(CommandLineOptions());
    if (run.Options().Help) {
        Trace("help");
        MessageBoxA(nullptr, SetupHelpText().c_str(), kApplicationTitle, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    run.OpenLog();
    if (!run.Options().Error.empty()) {
        run.SetOutcome(TExitCode::CouldNotStart, run.Options().Error);
        if (!run.Unattended()) {
            std::string text = "Chybn\xFD parametr p\xF8\xEDkazov\xE9 \xF8\xE1" "dky: " + run.Options().Error + ".\r\n\r\n" +
                               SetupHelpText();
            Trace("error " + run.Options().Error);
            MessageBoxA(nullptr, text.c_str(), kApplicationTitle, MB_OK | MB_ICONERROR);
        }
        return Finish(run);
    }
    try {
        Application.SetTitle(kApplicationTitle);
        RecoverUnfinishedRun(run);
        auto form1 = std::make_unique<TForm1>(run);
        Form1 = form1.get();
        if (run.Unattended()) {
            form1->RunUnattended();
        } else {
            auto form2 = std::make_unique<TForm2>();
            Form2 = form2.get();
            Application.Run(form1.get());
            form2.reset();
            Form2 = nullptr;
        }
        form1.reset();
        Form1 = nullptr;
    } catch (const std::exception& e) {
        if (!run.Unattended()) Application.HandleException();
        run.SetOutcome(TExitCode::CouldNotStart, e.what());
    } catch (...) {
        if (!run.Unattended()) Application.HandleException();
        run.SetOutcome(TExitCode::CouldNotStart, "unknown error");
    }
    return Finish(run);
}
