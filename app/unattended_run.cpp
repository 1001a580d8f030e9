// The installation without questions: the target folder from /DIR or the script,
// made with its parents; the extraction answering the engine through its events;
// the shortcuts unless /NOICONS; the uninstall log; the registration. Nothing here
// shows a message: every step and failure goes to the run log and the outcome.
#include <windows.h>

#include "app/executable_folder.h"
#include "app/forms/shell_link.h"
#include "app/install_extractor.h"
#include "app/setup_run.h"
#include "app/shortcuts.h"
#include "app/wizard_form.h"

namespace {

std::string SystemErrorText(DWORD error) {
    char buffer[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                                  sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "system error " + std::to_string(error) : text;
}

bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder with every missing parent; folder ends with a backslash. False with the
// system's reason for the first level that could not be made.
bool MakeFolderPath(const std::string& folder, std::string& reason) {
    // A network path's server and share are there or not; they cannot be made.
    size_t first = 0;
    if (folder.rfind("\\\\", 0) == 0) {
        const size_t server = folder.find('\\', 2);
        first = server == std::string::npos ? folder.size() : folder.find('\\', server + 1);
        if (first == std::string::npos) first = folder.size();
    }
    for (size_t i = first + 1; i < folder.size(); ++i) {
        if (folder[i] != '\\' || folder[i - 1] == ':') continue;
        const std::string level = folder.substr(0, i);
        if (FolderExists(level)) continue;
        if (CreateDirectoryA(level.c_str(), nullptr)) continue;
        const DWORD error = GetLastError();
        // Made by someone else a moment ago is as good.
        if (FolderExists(level)) continue;
        reason = "cannot make the folder " + level + ": " + SystemErrorText(error);
        return false;
    }
    return true;
}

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
    if (target.back() != '\\') target += '\\';
    Edit1->SetText(target);
    run_.Note("Target folder: " + target);
    std::string reason;
    if (!MakeFolderPath(target, reason)) {
        run_.SetOutcome(TExitCode::TargetFailed, reason);
        return;
    }
    if (!FolderIsWritable(target, reason)) {
        run_.SetOutcome(TExitCode::TargetFailed, "no file can be made in " + target + ": " + reason);
        return;
    }

    ShowStatus("Kopiruji se soubory...", false);
    TExtractionJob job;
    job.Overwrite = options.Overwrite;
    job.Unattended = true;
    job.TargetFolder = target;
    job.ArchivePath = ExecutableFolder() + ArchiveFileName;
    job.KeyFile = options.KeyFile;
    job.Note = [this](const std::string& line) { run_.Note(line); };
    run_.Note("Archive: " + job.ArchivePath + (options.Overwrite ? ", existing files replaced" : ", existing files kept"));
    TRunOutcome failure;
    TExtractionResult extraction;
    try {
        extraction = ExtractInto(*Extractor1, job, failure);
    } catch (...) {
        run_.SetOutcome(failure);
        return;
    }
    if (extraction.Failure) {
        run_.SetOutcome(*extraction.Failure);
        return;
    }

    try {
        if (options.NoIcons) {
            run_.Note("No Start-menu shortcuts (/NOICONS)");
        } else {
            ShowStatus("Vytv\xE1\xF8\xED se z\xE1stupce v nab\xED" "dce START...", true);
            ShellLink1->OnError = [this](const std::string& text) { run_.Note("Shortcut error: " + text); };
            CreateStartMenuShortcuts(*ShellLink1, target, ProductTitle, job.Note);
            ShellLink1->OnError = nullptr;
        }
        RewriteUninstallLog();
    } catch (const std::exception& e) {
        run_.SetOutcome(TExitCode::CopyFailed, e.what());
        return;
    }
    RegisterProduct(extraction.ArchiveSize);
    run_.SetOutcome(TExitCode::Installed, std::string());
}
