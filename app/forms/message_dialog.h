// The standard message box of the wizard, made as a form of our own so that its
// captions and button texts are exactly the Czech ones whatever the system's
// language: question "Dotaz" ("&Ano", "&Ne"), error "Chyba" and information
// "Informace" ("OK"). It shows the system's icon for its kind.
#pragma once

#include <string>

enum class TMsgDlgType { mtError, mtInformation, mtConfirmation };

enum TMsgDlgButton : unsigned { mbYes = 1, mbNo = 2, mbOK = 4 };
using TMsgDlgButtons = unsigned;

// Shows the box modally and returns mrYes, mrNo or mrOk. Enter chooses the first
// button, Esc (and the close box) the last one.
int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);
