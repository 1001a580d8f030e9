// The operating system's side of the engine's dialogs: a message box and the four
// template dialogs (input query, password query, overwrite and continue questions).
// Callers hand in every text the dialog shows; this layer knows no catalogue.
//
// Windows runs the dialog templates 101 to 104 of the program's own resources and
// MessageBoxA. POSIX asks on the controlling terminal. Either way an installed dialog
// hook answers instead, which is how tests answer dialogs without a person.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace platform {

// Values are the Win32 MessageBox style bits.
enum class MessageBoxIcon : uint32_t {
    Stop = 0x10,
    Question = 0x20,
    Exclamation = 0x30,
    Information = 0x40,
};
enum class MessageBoxButtons : uint32_t {
    Ok = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
};

// Button identifiers: the message box results and the template dialogs' buttons.
enum : int {
    idDialogFailed = -1,  // the dialog could not be created
    idClosed = 0,         // the close box of a template dialog
    idOk = 1,
    idCancel = 2,
    idAbort = 3,
    idRetry = 4,
    idIgnore = 5,
    idYes = 6,
    idNo = 7,
    idOverwriteNo = 101,  // the No button of the overwrite question
    idYesToAll = 102,
};

// Names and other texts of the engine are in the ANSI code page. A dialog's own texts
// (caption, labels, buttons, prompt) come from a message catalogue, which may hold
// another one: TextsCodePage names it, 0 standing for the ANSI code page. Windows
// shows every text as ANSI, as the A-functions do, unless a program chose the code
// page of its names (SetAnsiCodePage); POSIX, and Windows then, convert each from its
// own.
struct MessageBoxParams {
    std::string Text;
    std::string Caption;
    uint32_t TextsCodePage = 0;  // of Caption
    MessageBoxIcon Icon = MessageBoxIcon::Information;
    MessageBoxButtons Buttons = MessageBoxButtons::Ok;
};

struct InputQueryParams {
    bool Password = false;  // masked input (template 102 instead of 101)
    std::string Caption;
    std::string Prompt;
    std::string OkText;
    std::string CancelText;
    uint32_t TextsCodePage = 0;  // of all four texts
};

struct OverwriteDialogParams {
    std::string Caption;
    std::string ReplaceFileLabel;
    std::string WithFileLabel;
    std::string YesText;
    std::string YesToAllText;
    std::string NoText;
    std::string CancelText;
    std::string ExistingName;
    std::string ExistingDetails;  // size and date line
    std::string NewName;
    std::string NewDetails;
    uint32_t TextsCodePage = 0;  // of the caption, labels and buttons
};

struct ContinueDialogParams {
    std::string Caption;
    std::string ErrorLabel;  // "Error :"
    std::string FileLabel;   // "File :"
    std::string Question;
    std::string YesText;
    std::string YesToAllText;
    std::string NoText;
    std::string ErrorText;
    std::string EntryName;
    std::string EntryDetails;  // size and date line
    uint32_t TextsCodePage = 0;  // of the caption, labels, question and buttons
};

// The longest value an input query hands back; longer input is cut.
constexpr size_t kMaxInputLength = 511;

// MessageBoxA's result (idOk ... idNo); 0 when no box could be shown.
int ShowMessageBox(const MessageBoxParams& params);
// idOk: confirmed, value replaced (at most kMaxInputLength characters);
// idClosed: cancelled or closed; idDialogFailed: no dialog. Value is untouched
// unless the result is idOk.
int RunInputQuery(const InputQueryParams& params, std::string& value);
// The identifier of the button that ended it (idYes, idYesToAll, idOverwriteNo,
// idCancel), idClosed for the close box, idDialogFailed when none could be shown.
int RunOverwriteDialog(const OverwriteDialogParams& params);
// idYes, idYesToAll, idCancel (the No button), idClosed, idDialogFailed.
int RunContinueDialog(const ContinueDialogParams& params);

// "<size> bytes  <date>" in the user's locale: the size with thousands separators and
// no decimals, the date as short date and long time, the time left out at midnight.
// date is days since 1899-12-30, the fraction being the time of day.
std::string FormatSizeAndDate(int32_t size, double date);

// ---- Test hook

enum class DialogKind { MessageBox, InputQuery, Overwrite, Continue };

// What a dialog would show. Exactly the pointer for Kind is set.
struct DialogRequest {
    DialogKind Kind = DialogKind::MessageBox;
    const MessageBoxParams* MessageBox = nullptr;
    const InputQueryParams* Input = nullptr;  // Input->Password tells the two queries apart
    const OverwriteDialogParams* Overwrite = nullptr;
    const ContinueDialogParams* Continue = nullptr;
    std::string Value;  // input queries: the value the edit box starts with
};

struct DialogAnswer {
    int Result = idDialogFailed;  // what the dialog would return
    std::string Value;            // input queries: the edited value (used when Result is idOk)
};

using DialogHook = std::function<DialogAnswer(const DialogRequest&)>;

// While a hook is installed it answers every dialog in place of the user. Returns the
// hook it replaces; an empty hook removes it.
DialogHook SetDialogHook(DialogHook hook);

// Installs a hook for one scope and puts the previous one back.
class ScopedDialogHook {
public:
    explicit ScopedDialogHook(DialogHook hook) : previous_(SetDialogHook(std::move(hook))) {}
    ~ScopedDialogHook() { SetDialogHook(std::move(previous_)); }
    ScopedDialogHook(const ScopedDialogHook&) = delete;
    ScopedDialogHook& operator=(const ScopedDialogHook&) = delete;

private:
    DialogHook previous_;
};

// For the ports: the installed hook's answer, or false when none is installed.
bool AskDialogHook(const DialogRequest& request, DialogAnswer& answer);

#ifndef _WIN32
// The terminal the POSIX dialogs talk to ("/dev/tty", the controlling terminal, unless
// a test points them at a pseudo-terminal of its own or at nothing).
void SetDialogTerminal(const std::string& path);
#endif

}  // namespace platform
