// The installation without questions: the target folder from /DIR or the script,
// made with its parents; the extraction answering the engine through its events;
// the shortcuts unless /NOICONS; the uninstall log; the registration. Nothing here
// shows a message: every step and failure goes to the run log and the outcome.
#include <windows.h>

#include <optional>
#include <vector>

#include "app/busy_window.h"
#include "app/command_line.h"
#include "app/executable_folder.h"
#include "app/forms/shell_link.h"
#include "app/install/extraction.h"
#include "app/install/preflight.h"
#include "app/install_run.h"
#include "app/install/transaction.h"
#include "app/setup_run.h"
#include "app/install/shortcuts.h"
#include "app/wizard_form.h"
#include "app/install/system_error_text.h"

namespace {

// Whether a file can be made in the folder: a temporary one, gone again at once.
bool FolderIsWritable(const std::string& folder, std::string& reason) {
    char probe[MAX_PATH + 16] = {};
    if (folder.size() > MAX_PATH - 14 || !GetTempFileNameA(folder.c_str(), "vhe", 0, probe)) {
        reason = SystemErrorText(GetLastError());
        return false;
    }
    DeleteFileA(probe);
    return true;
}

}  // namespace

void TForm1::PaintWhileUnattended() {
    if (!paintDuringRun_) return;
    // Paint only: input waits, so nothing can close or drive the window mid-run. The
    // first peek lets the window system deliver what it has (the window's exposure).
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
}

void TForm1::RunUnattended() {
    // The script could not be read: nothing to install from.
    if (run_.Outcome().Code == TExitCode::CouldNotStart) return;
    const TSetupOptions& options = run_.Options();
    if (!options.VerySilent) {
        Notebook1->SetActivePage(kPageKopirka);
        // Nothing to choose while it runs.
        Button1->SetEnabled(false);
        Button2->SetEnabled(false);
        Button3->SetEnabled(false);
        Show();
        paintDuringRun_ = true;
        PaintWhileUnattended();
    }

    std::string target = Edit1->Text();
    if (target.empty()) {
        run_.SetOutcome(TExitCode::TargetFailed, "no target folder: the install script names none and /DIR is not given");
        return;
    }
    // Where a relative folder would land depends on how the script was started.
    if (!IsFullPath(target)) {
        run_.SetOutcome(TExitCode::TargetFailed, "the target folder " + target + " is not a full path (such as C:\\Varnel)");
        return;
    }
    if (target.back() != '\\') target += '\\';
    Edit1->SetText(target);
    run_.Note("Target folder: " + target);
    TInstallTransaction transaction;
    try {
        BeginTransaction(transaction, target, false);
    } catch (const EInstallStep& e) {
        run_.SetOutcome(TExitCode::CopyFailed, e.what());
        return;
    }
    std::optional<TBusyWindow> busy;
    if (!options.VerySilent) busy.emplace(Handle());
    TBusyScope scope(busy_, busy ? &*busy : nullptr);

    ShowStatus("Kopiruji se soubory...", false);
    TExtractionJob job;
    job.Overwrite = options.Overwrite;
    job.Unattended = true;
    job.TargetFolder = target;
    job.ArchivePath = ExecutableFolder() + ArchiveFileName;
    job.KeyFile = options.KeyFile;
    job.Note = [this](const std::string& line) { run_.Note(line); };
    job.Transaction = &transaction;
    run_.Note("Archive: " + job.ArchivePath + (options.Overwrite ? ", existing files replaced" : ", existing files kept"));
    TRunOutcome failure;
    TEntryChecks checks(target, transaction.Tag());
    if (const auto files = SurveyArchiveIfFree(job)) {
        TRoom room;
        if (auto refused = CheckBeforeInstalling(target, *files, !options.Overwrite, transaction.Tag(), room)) {
            transaction.RollBack();
            run_.SetOutcome(TExitCode::TargetFailed, refused->LogText);
            return;
        }
        run_.Note("Room on the target's drive: " + std::to_string(room.Needed) + " bytes needed, " +
                  std::to_string(room.Free) + " bytes free");
    } else {
        job.Checks = &checks;
        run_.Note("Room and path lengths are checked as each file comes");
    }
    std::string reason;
    try {
        transaction.MakeFolders(target);
    } catch (const EInstallStep& e) {
        run_.SetOutcome(TExitCode::TargetFailed, e.what());
        ReportRollBack(transaction.RollBack());
        return;
    }
    // The probe leaves no file, but the folder's date would change.
    transaction.KeepFolderTimes(target);
    if (!FolderIsWritable(target, reason)) {
        run_.SetOutcome(TExitCode::TargetFailed, "no file can be made in the target folder " + target + ": " + reason);
        ReportRollBack(transaction.RollBack());
        return;
    }

    TExtractionResult extraction;
    try {
        extraction = ExtractInto(*Extractor1, job, failure);
    } catch (...) {
        run_.SetOutcome(failure);
        ReportRollBack(transaction.RollBack());
        return;
    }
    if (extraction.Failure) {
        run_.SetOutcome(*extraction.Failure);
        ReportRollBack(transaction.RollBack());
        return;
    }

    try {
        if (options.NoIcons) {
            run_.Note("No Start-menu shortcuts (/NOICONS)");
        } else {
            ShowStatus("Vytv\xE1\xF8\xED se z\xE1stupce v nab\xED" "dce START...", true);
            ShellLink1->OnError = [this](const std::string& text) { run_.Note("Shortcut error: " + text); };
            MakeShortcuts(target, transaction);
            ShellLink1->OnError = nullptr;
        }
        RewriteUninstallLog(&transaction);
        RegisterProduct(extraction.ArchiveSize, transaction);
        for (const std::string& problem : transaction.Commit())
            run_.Note("Not removed after the installation: " + problem);
        run_.Note("Journal flushes: " + std::to_string(transaction.Flushes()));
    } catch (...) {
        ShellLink1->OnError = nullptr;
        run_.SetOutcome(OutcomeOfStop(std::current_exception()));
        ReportRollBack(transaction.RollBack());
        return;
    }
    run_.SetOutcome(TExitCode::Installed, std::string());
}
