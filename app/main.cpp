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
#include "app/forms/trace.h"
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
