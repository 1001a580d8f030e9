#include "archiver/archiver_root.h"
#include "archiver/support/dialogs.h"

// The engine's dialogs go through these overridable operations so that a descendant
// can show its own; the built-in ones are the support dialogs.

bool TArchiverRoot::QueryDirectory(std::string& folder) {
    return InputQuery(FMessages->SystemMessage, FMessages->SelectADirectory, folder);
}

bool TArchiverRoot::QueryText(const std::string& prompt, std::string& value) {
    return InputQuery(FMessages->SystemMessage, prompt, value);
}

int TArchiverRoot::MessageDialog(const std::string& text, TMsgDlgType dialogType, TMsgDlgButtons buttons,
                                 int32_t helpContext) {
    return ArchiverMessageBox(text, dialogType, buttons, helpContext);
}

bool TArchiverRoot::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    return QueryInput(caption, prompt, value);
}

bool TArchiverRoot::PasswordQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    return QueryPassword(caption, prompt, value);
}
