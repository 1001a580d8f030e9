// The installation run on the copying page: target folder, extraction, shortcuts,
// the uninstall log, and on to the last page. Failures are exceptions that end the
// run where they happen and reach the application's error box.
#include "app/install_run.h"

#include <windows.h>
#include <shlobj.h>

#include <exception>
#include <optional>

#include "app/busy_window.h"
#include "app/executable_folder.h"
#include "app/forms/application.h"
#include "app/forms/message_dialog.h"
#include "app/install/extraction.h"
#include "app/install/journal_folder.h"
#include "app/install/messages.h"
#include "app/install/preflight.h"
#include "app/install/transaction.h"
#include "app/forms/shell_link.h"
#include "app/forms/trace.h"
#include "app/setup_run.h"
#include "app/install/shortcuts.h"
#include "app/install/registration.h"
#include "app/wizard_form.h"
#include "platform/exceptions.h"
#include "platform/system.h"

namespace {

// The Start-menu group as the shortcut step finds it: below the "Programs" value,
// else the shell's programs folder.
std::string StartMenuGroup() {
    // An empty result means neither source gave a programs folder; BeginTransaction passes it on
    // as it is, since a run may have no group.
    std::string programs;
    if (!GetProgramsFolder(programs)) {
        char path[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path)) || !path[0]) return {};
        programs = path;
    }
    return programs + "\\Varnel HTML Editor";
}

// A plain file of that name is not a folder: the answer is false, as for a path that does not
// exist.
bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Rethrows the stored exception so that the catch clauses can sort it by type. EAbort comes first,
// so that a cancelled dialog is reported as Cancelled and not as a failed copy; what is no
// std::exception falls through to the last line.
TRunOutcome OutcomeOfStop(const std::exception_ptr& stop) {
    try {
        std::rethrow_exception(stop);
    } catch (const EAbort&) {
        return {TExitCode::Cancelled, "cancelled in a dialog"};
    } catch (const std::exception& e) {
        return {TExitCode::CopyFailed, e.what()};
    } catch (...) {
    }
    return {TExitCode::CopyFailed, "unknown error"};
}

// True means the folder is there, found or just made. refusal is filled in only when the result is
// false. With a null transaction the folder is made directly, and no rollback will take it away.
bool ConfirmTargetFolder(const std::string& folder, TRunOutcome& refusal, TInstallTransaction* transaction) {
    if (FolderExists(folder)) return true;
    if (MessageDlg("Adres\xE1\xF8 " + folder + " neexistuje! Chcete jej vytvo\xF8it?", TMsgDlgType::mtConfirmation,
                   mbYes | mbNo) != mrYes) {
        refusal = {TExitCode::Cancelled, "the user chose not to make the target folder " + folder};
        return false;
    }
    // A path the journal cannot hold (an empty one) fails as the system would.
    try {
        // Both ways make one level only, so a missing parent ends in the refusal below. MakeFolder
        // returning false and MakeFolder throwing EInstallStep come to the same refusal.
        if (transaction ? transaction->MakeFolder(folder) : CreateDirectoryA(folder.c_str(), nullptr) != 0)
            return true;
    } catch (const EInstallStep&) {
    }
    refusal = {TExitCode::TargetFailed, "the target folder " + folder + " cannot be made"};
    MessageDlg("Adres\xE1\xF8 " + folder + " nelze vytvo\xF8it!", TMsgDlgType::mtError, mbOK);
    return false;
}

// Both components get components_ as their owner, so it has to be made first. The progress
// callback holds this and passes each report to Aba.
void TForm1::CreateComponents() {
    components_ = std::make_unique<TComponent>(nullptr);
    Extractor1 =
        CreateWizardExtractor(components_.get(), [this](TComponent* sender, int percent) { Aba(sender, percent); });
    ShellLink1 = new TShellLink(components_.get());
}

// The run works inside one call without returning to the message loop, so the controls are
// repainted here at once; otherwise the new text could wait until the run is over.
void TForm1::ShowStatus(const std::string& text, bool repaintHeading) {
    ProgressBar1->SetCaption(text);
    Memo2->Repaint();
    if (repaintHeading) Label2->Repaint();
    ProgressBar1->Repaint();
    Trace("status " + text);
}

// Ends in one of three ways: a run with a journal, a run without one after a note and, if
// interactive, a message, or EInstallStep when another run holds the journal. Only that last case
// stops the installation here.
void TForm1::BeginTransaction(TInstallTransaction& transaction, const std::string& target, bool interactive) {
    const bool elevated = RunIsElevated();
    TJournalPlace place = FindJournalPlace(elevated);
    const std::string group = StartMenuGroup();
    if (!place.Path.empty()) {
        // A journal that is there still belongs to a run that is going on (it holds it
        // open for writing); anything else there was refused at the start.
        if (GetFileAttributesA(place.Path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            // The open shares reading only, so it fails with a sharing violation while another
            // process has the file open for writing. The flags open a link itself instead of its
            // target, and let a folder be opened too.
            HANDLE held = CreateFileA(place.Path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (held == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
                throw EInstallStep("another installation of the product is running (its journal " + place.Path +
                                   " is there)");
            // Nobody is writing to it, so the handle goes before Begin tries the path. If the file
            // is still there, Begin refuses it and the run goes on without a journal.
            if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        }
        try {
            transaction.Begin(place.Path, target, group, elevated);
            return;
        } catch (const EInstallStep& e) {
            // Kept for the note below; it takes the place of whatever FindJournalPlace gave as its
            // reason.
            place.Problem = e.what();
        }
    }
    run_.Note("No installation journal (" + place.Problem + "): an installation cut short cannot be undone");
    if (interactive) MessageDlg(kNoJournalText, TMsgDlgType::mtInformation, mbOK);
    transaction.Begin(std::string(), target, group, elevated);
}

// A shortcut step that fails with EInstallStep is only noted and the installation goes on; any
// other exception passes through and makes RunInstallation undo the run.
void TForm1::MakeShortcuts(const std::string& target, TInstallTransaction& transaction) {
    try {
        CreateStartMenuShortcuts(*ShellLink1, target, ProductTitle, [this](const std::string& line) { run_.Note(line); },
                                 &transaction);
    } catch (const EInstallStep& e) {
        run_.Note(std::string("Shortcut failed: ") + e.what());
    }
}

// The order is: begin the transaction, settle the folder, check room, extract, make shortcuts,
// rewrite the log, register, commit. True means the wizard was moved on or sent back to the folder
// page; false means a failure was already shown. When the transaction cannot begin, the exception
// leaves the method.
bool TForm1::RunInstallation() {
    TInstallTransaction transaction;
    try {
        BeginTransaction(transaction, Edit1->Text(), true);
    } catch (const EInstallStep& e) {
        run_.SetOutcome(TExitCode::CopyFailed, e.what());
        throw;
    }
    TRunOutcome refusal;
    if (!ConfirmTargetFolder(Edit1->Text(), refusal, &transaction)) {
        transaction.RollBack();
        run_.SetOutcome(refusal);
        Notebook1->SetActivePage(kPageCesta);
        return true;
    }
    std::string target = Edit1->Text();
    if (target.empty() || target.back() != '\\') {
        target += '\\';
        Edit1->SetText(target);
    }
    run_.Note("Target folder: " + Edit1->Text());
    ShowStatus("Kopiruji se soubory...", false);
    TExtractionJob job;
    job.Overwrite = CheckBox1->Checked();
    job.TargetFolder = Edit1->Text();
    job.ArchivePath = ExecutableFolder() + ArchiveFileName;
    job.KeyFile = run_.Options().KeyFile;
    job.Note = [this](const std::string& line) { run_.Note(line); };
    job.Transaction = &transaction;
    std::string key;
    job.KeyMemory = &key;
    // Overwrites the key on every way out of the method. The writes go through a volatile pointer
    // so that they are not optimised away, and wipe is declared after key, so it is destroyed
    // while the string still exists.
    struct TWipe {
        std::string& text;
        ~TWipe() {
            volatile char* p = text.data();
            for (size_t i = 0; i < text.size(); ++i) p[i] = '\0';
            text.clear();
        }
    } wipe{key};
    // Set by the steps that know best why they failed.
    std::optional<TRunOutcome> failure;
    TExtractionResult extraction;
    std::optional<TPreflightRefusal> refused;
    // Declared outside the try block because the handler below asks it whether a check made during
    // the copying stopped the run.
    TEntryChecks checks(job.TargetFolder, transaction.Tag());
    try {
        // These two live only inside the try block, so they are gone before the handler or the
        // code after it opens a dialog.
        TBusyWindow busy(Handle());
        TBusyScope scope(busy_, &busy);
        TRunOutcome known;
        // When the archive can be surveyed beforehand, the whole list is checked before anything
        // is copied. Otherwise the checks go along with the job and are made during extraction.
        if (const auto files = SurveyArchiveIfFree(job)) {
            TRoom room;
            refused = CheckBeforeInstalling(job.TargetFolder, *files, false, transaction.Tag(), room);
        } else {
            job.Checks = &checks;
        }
        if (!refused) {
            try {
                extraction = ExtractInto(*Extractor1, job, known);
            } catch (...) {
                // known is local to the try block, so what ExtractInto wrote there is copied out
                // before the exception goes on to the outer handler.
                failure = known;
                throw;
            }
            if (CheckBox2->Checked()) {
                ShowStatus("Vytv\xE1\xF8\xED se z\xE1stupce v nab\xED" "dce START...", true);
                MakeShortcuts(Edit1->Text(), transaction);
            }
            RewriteUninstallLog(&transaction);
            // A file that failed and was passed over at the user's word still fails
            // the run, though the wizard goes on as it always has: it registers nothing.
            if (!extraction.Failure) RegisterProduct(extraction.ArchiveSize, transaction);
            // Commit comes last: if its record cannot be written it throws, and the handler below
            // still undoes everything. Leftovers it could not remove are only noted and do not
            // fail the run.
            for (const std::string& problem : transaction.Commit())
                run_.Note("Not removed after the installation: " + problem);
            run_.Note("Journal flushes: " + std::to_string(transaction.Flushes()));
        }
    } catch (...) {
        // Whatever stopped the run, nothing of it stays; the cause is shown as the
        // application shows every failure, then what became of the machine.
        run_.SetOutcome(failure ? *failure : OutcomeOfStop(std::current_exception()));
        // Asked before the undo, so that the answer is about what the run did; a run that changed
        // nothing shows no message about undoing.
        const bool changed = transaction.Changed();
        ReportRollBack(transaction.RollBack());
        if (const auto& shortfall = checks.Refusal()) {
            // Found while copying: as before it, the folder page comes again.
            MessageDlg(shortfall->Message, TMsgDlgType::mtError, mbOK);
            if (changed) ShowRolledBack();
            Notebook1->SetActivePage(kPageCesta);
            return true;
        }
        // Has to be called inside the handler, while the exception is still the current one.
        Application.HandleException();
        if (changed) ShowRolledBack();
        return false;
    }
    // Only the check made before copying sets refused; a shortfall found during copying has
    // already returned from the handler above.
    if (refused) {
        // Nothing was written; a folder made a moment ago goes again.
        transaction.RollBack();
        run_.SetOutcome(TExitCode::TargetFailed, refused->LogText);
        MessageDlg(refused->Message, TMsgDlgType::mtError, mbOK);
        Notebook1->SetActivePage(kPageCesta);
        return true;
    }
    // A file passed over at the user's word gets here with the rest committed, so the outcome
    // carries that failure instead of Installed.
    if (extraction.Failure)
        run_.SetOutcome(*extraction.Failure);
    else
        run_.SetOutcome(TExitCode::Installed, std::string());

    MessageDlg("Instalace prob\xEChla usp\xEC\x9An\xEC!", TMsgDlgType::mtInformation, mbOK);
    Button1Click(Button1);
    return true;
}

// Keeps the problems for ShowRolledBack, so it has to run first; an empty list means that
// everything was put back.
void TForm1::ReportRollBack(const std::vector<std::string>& problems) {
    rollBackProblems_ = problems;
    run_.Note(problems.empty() ? "Rolled back: every change of the installation was undone"
                               : "Rolled back, except for:");
    for (const std::string& problem : problems) run_.Note("  " + problem);
}

void TForm1::ShowRolledBack() {
    std::string text = kRolledBackText;
    if (!rollBackProblems_.empty()) {
        text = kPartlyRolledBackText;
        for (const std::string& problem : rollBackProblems_) text += "\r\n" + problem;
    }
    MessageDlg(text, rollBackProblems_.empty() ? TMsgDlgType::mtInformation : TMsgDlgType::mtError, mbOK);
}

// Replaces the first line of the log with the target folder and leaves the other lines as they
// were loaded. The copy has to be made before SaveToFile writes over the file, or a rollback would
// have no earlier contents to restore. A null transaction skips the copy.
void TForm1::RewriteUninstallLog(TInstallTransaction* transaction) {
    std::string log = Edit1->Text() + "uninstal.log";
    ListBox1->LoadFromFile(log);
    if (transaction) transaction->KeepCopy(log);
    ListBox1->Set(0, Edit1->Text());
    ListBox1->SaveToFile(log);
    run_.Note("Uninstall log rewritten: " + log + " now starts with " + Edit1->Text());
}

void TForm1::RegisterProduct(double archiveSize, TInstallTransaction& transaction) {
    TInstalledProduct product;
    product.Title = ProductTitle;
    product.TargetFolder = Edit1->Text();
    product.Size = archiveSize;
    std::vector<std::pair<std::string, std::string>> strings;
    // When the version strings cannot be read, Version and Publisher stay unset and the
    // registration goes on without them.
    if (platform::ReadVersionStrings(product.TargetFolder + "varnel.exe", {"ProductVersion", "FileVersion", "CompanyName"},
                                     strings)) {
        for (const auto& [name, value] : strings) {
            // ProductVersion wins in either order: coming second it replaces a FileVersion already
            // taken, and coming first it leaves Version set, so FileVersion is passed over.
            if (name == "ProductVersion" || (name == "FileVersion" && !product.Version)) product.Version = value;
            if (name == "CompanyName") product.Publisher = value;
        }
    }
    SYSTEMTIME today;
    GetLocalTime(&today);
    product.Year = today.wYear;
    product.Month = today.wMonth;
    product.Day = today.wDay;
    const std::vector<TRegistrationValue> values = RegistrationValues(product);
    std::string hive;
    std::string error;
    // The exception reaches the handler in RunInstallation, so a failed registration undoes the
    // copied files as well.
    if (!RegisterInstalledProduct(values, hive, error, &transaction))
        throw EInstallStep("the product cannot be registered in the list of installed programs (" + hive + "): " + error);
    run_.Note("Registered in the list of installed programs: " + hive + "\\" + kUninstallKey);
    for (const TRegistrationValue& value : values) {
        const auto* text = std::get_if<std::string>(&value.Data);
        // Data is read as text or else as a uint32_t; with another type in it std::get would
        // throw, and the run would be undone.
        run_.Note("  " + value.Name + " = " + (text ? *text : std::to_string(std::get<uint32_t>(value.Data))));
    }
}
