/*
 * Fills the parameter structures of the platform dialogs and passes back their answers. Each call
 * reads the shared DialogTexts afresh, along with the code page they are written in, so a change
 * of language shows from the next dialog on. The message box derives its icon, caption and button
 * set from the caller's kind and bits. The two queries share RunQuery, and the overwrite and
 * continue questions return the platform's result unchanged.
 */
#include "archiver/support/dialogs.h"

#include "archiver/support/dialog_texts.h"
#include "platform/dialogs.h"

using platform::MessageBoxButtons;
using platform::MessageBoxIcon;

namespace {

struct TKindStyle {
    MessageBoxIcon Icon;
    // A pointer to member rather than a string: it names which text to use, and the text itself is
    // looked up when the box opens.
    std::string TDialogTexts::*Caption;
};

TKindStyle KindStyle(TMsgDlgType kind) {
    switch (kind) {
        case mtWarning: return {MessageBoxIcon::Exclamation, &TDialogTexts::Warning};
        case mtError: return {MessageBoxIcon::Stop, &TDialogTexts::Error};
        case mtConfirmation: return {MessageBoxIcon::Question, &TDialogTexts::Confirmation};
        default: return {MessageBoxIcon::Information, &TDialogTexts::Information};
    }
}

// The first group whose members are all in the set decides; the order matters where a
// set holds several groups (Yes, No, Cancel and Retry shows Yes, No, Cancel).
MessageBoxButtons ButtonGroup(TMsgDlgButtons buttons) {
    struct TGroup {
        TMsgDlgButtons Members;
        MessageBoxButtons Shown;
    };
    // The three-button groups must stand before their subsets: with Yes and No first, a set of
    // Yes, No and Cancel would lose its Cancel button.
    static constexpr TGroup kGroups[] = {
        {mbAbort | mbRetry | mbIgnore, MessageBoxButtons::AbortRetryIgnore},
        {mbYes | mbNo | mbCancel, MessageBoxButtons::YesNoCancel},
        {mbYes | mbNo, MessageBoxButtons::YesNo},
        {mbCancel | mbRetry, MessageBoxButtons::RetryCancel},
        {mbOK | mbCancel, MessageBoxButtons::OkCancel},
    };
    for (const TGroup& group : kGroups) {
        // All members must be present, and extra bits do not hinder a match. mbYes | mbNo | mbOK
        // shows Yes and No.
        if ((buttons & group.Members) == group.Members) return group.Shown;
    }
    // Sets that complete no group end here, including an empty one or mbYes alone, and show just
    // OK.
    return MessageBoxButtons::Ok;
}

// Shared by the plain and the password query, which differ only in the Password flag.
bool RunQuery(bool password, const std::string& caption, const std::string& prompt, std::string& value) {
    const TDialogTexts& texts = DialogTexts();
    platform::InputQueryParams params;
    params.Password = password;
    params.Caption = caption;
    params.Prompt = prompt;
    params.OkText = texts.Ok;
    params.CancelText = texts.Cancel;
    // The caption and prompt come from a catalogue too; the one that set the dialog
    // texts is taken to be the caller's.
    params.TextsCodePage = texts.CodePage;
    // The dialog edits a copy, so the caller's value survives when the query does not succeed.
    std::string edited = value;
    // Zero and negative results both count as not confirmed, so a caller cannot tell them apart.
    if (platform::RunInputQuery(params, edited) <= 0) return false;
    value = edited;
    return true;
}

}  // namespace

int ArchiverMessageBox(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons, int32_t) {
    TKindStyle style = KindStyle(kind);
    platform::MessageBoxParams params;
    params.Text = text;
    // Picks the caption out of the current texts through the member that KindStyle chose.
    params.Caption = DialogTexts().*style.Caption;
    params.TextsCodePage = DialogTexts().CodePage;
    params.Icon = style.Icon;
    params.Buttons = ButtonGroup(buttons);
    return platform::ShowMessageBox(params);
}

bool QueryInput(const std::string& caption, const std::string& prompt, std::string& value) {
    return RunQuery(false, caption, prompt, value);
}

bool QueryPassword(const std::string& caption, const std::string& prompt, std::string& value) {
    return RunQuery(true, caption, prompt, value);
}

std::string SizeAndDateText(int32_t size, TDateTime date) {
    return platform::FormatSizeAndDate(size, date);
}

// The existing file goes with the "replace" label and the new one with the "with" label, so
// swapping the arguments would make the question misleading. Compare the result with the qr
// constants, not the mr ones: No is 101 here, not 7.
int QueryOverwrite(const std::string& existingName, const std::string& newName, int32_t existingSize,
                   int32_t newSize, TDateTime existingDate, TDateTime newDate) {
    const TDialogTexts& texts = DialogTexts();
    platform::OverwriteDialogParams params;
    params.Caption = texts.ConfirmFileOverwrite;
    params.ReplaceFileLabel = texts.ReplaceFile;
    params.WithFileLabel = texts.WithFile;
    params.YesText = texts.Yes;
    params.YesToAllText = texts.YesToAll;
    params.NoText = texts.No;
    params.CancelText = texts.Cancel;
    params.ExistingName = existingName;
    params.ExistingDetails = SizeAndDateText(existingSize, existingDate);
    params.NewName = newName;
    params.NewDetails = SizeAndDateText(newSize, newDate);
    params.TextsCodePage = texts.CodePage;
    return platform::RunOverwriteDialog(params);
}

int QueryContinue(const std::string& errorText, const std::string& entryName, int32_t entrySize,
                  TDateTime entryDate) {
    const TDialogTexts& texts = DialogTexts();
    platform::ContinueDialogParams params;
    params.Caption = texts.Confirmation;
    // The colon is added here because these texts are stored without one, unlike the ReplaceFile
    // and WithFile defaults, which carry their own.
    params.ErrorLabel = texts.Error + " :";
    params.FileLabel = texts.AFile + " :";
    params.Question = texts.CanContinue;
    params.YesText = texts.Yes;
    params.YesToAllText = texts.YesToAll;
    // No takes the place of Cancel in this dialog, so no cancel text is set and a refusal comes
    // back as qrContinueNo.
    params.NoText = texts.No;
    params.ErrorText = errorText;
    params.EntryName = entryName;
    params.EntryDetails = SizeAndDateText(entrySize, entryDate);
    params.TextsCodePage = texts.CodePage;
    return platform::RunContinueDialog(params);
}
