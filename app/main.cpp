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
#include "app/install/embedded_payload.h"
#include "app/install/messages.h"
#include "app/install/journal_folder.h"
#include "app/install/recovery.h"
#include "app/install/release_check.h"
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
    // A release that is not what was signed ends the run as one that could not start,
    // whatever the steps after the refusal made of it.
    if (const auto& refusal = ReleaseRefusal(); refusal && run.Outcome().Code != TExitCode::CouldNotStart)
        run.SetOutcome(TExitCode::CouldNotStart, *refusal);
    int code = run.Finish();
    Trace("exit " + std::to_string(code));
    return code;
}

// An installation that never finished (the process was ended, the power failed)
// is undone before anything else happens, once the user agrees; an unattended
// start undoes it and logs each step.
void RecoverUnfinishedRun(TSetupRun& run) {
    const bool elevated = RunIsElevated();
    std::string text;
    std::vector<std::string> problems;
    if (elevated) {
        // What a program without elevation could have written is never acted on here.
        const std::string profile = ProfileJournalPath();
        if (!profile.empty() && GetFileAttributesA(profile.c_str()) != INVALID_FILE_ATTRIBUTES) {
            run.Note("A journal in the user's profile is not trusted by an elevated run; nothing of it was undone:");
            text = kDamagedJournalText;
            problems.push_back(profile + ": in the user's profile; left alone");
        }
    }
    TUnfinishedReport report = FindUnfinishedRun(JournalPathFor(elevated), elevated);
    switch (report.Found) {
        case TUnfinishedRun::None:
        case TUnfinishedRun::RolledBack:
        case TUnfinishedRun::CleanedUp:
            break;
        case TUnfinishedRun::Running:
            run.Note("Another installation is running; its journal is left alone");
            break;
        case TUnfinishedRun::Committed:
            FinishUnfinishedRun(report);
            run.Note("An earlier installation into " + report.Target + " had finished; its clean-up is done now" +
                     (report.Problems.empty() ? std::string() : std::string(", except for:")));
            if (!report.Problems.empty()) text = kPartlyCleanedUpText;
            break;
        case TUnfinishedRun::Unfinished: {
            if (report.Changes == 0) {
                // Nothing to ask about: the run died before its first change.
                FinishUnfinishedRun(report);
                run.Note("An earlier installation into " + report.Target + " had not finished and changed nothing");
                break;
            }
            if (!run.Unattended() &&
                MessageDlg("P\xF8" "edchoz\xED instalace do slo\x9Eky " + report.Target +
                               " nebyla dokon\xE8" "ena. Vr\xE1tit zp\xECt zm\xECny, kter\xE9 stihla prov\xE9st (po\xE8" "et: " +
                               std::to_string(report.Changes) + ")?",
                           TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) {
                run.Note("An earlier installation into " + report.Target +
                         " had not finished; the user chose to leave it for the next start");
                return;
            }
            FinishUnfinishedRun(report, [&run](const std::string& step) { run.Note("  undone: " + step); });
            run.Note("An earlier installation into " + report.Target + " had not finished: rolled back" +
                     (report.Problems.empty() ? std::string(", every change undone") : std::string(", except for:")));
            text = report.Problems.empty() ? kRecoveredText : kPartlyRecoveredText;
            break;
        }
        case TUnfinishedRun::Damaged:
            run.Note("The journal of an earlier installation cannot be trusted; nothing of it was undone:");
            text = kDamagedJournalText;
            break;
    }
    problems.insert(problems.end(), report.Problems.begin(), report.Problems.end());
    if (text.empty()) return;
    for (const std::string& problem : problems) {
        run.Note("  " + problem);
        text += "\r\n" + problem;
    }
    Trace("recovered " + std::to_string(problems.size()));
    if (!run.Unattended())
        MessageDlg(text, problems.empty() ? TMsgDlgType::mtInformation : TMsgDlgType::mtError, mbOK);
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
        if (!CheckReleaseAtStart(run)) return Finish(run);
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
