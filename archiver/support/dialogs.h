// The engine's five dialogs: a message box, the plain and the password input query,
// the overwrite question and the continue-after-error question. Their texts come
// from DialogTexts as they stand when the dialog opens.
#pragma once

#include <cstdint>
#include <string>

#include "archiver/support/encoding.h"  // TDateTime

// The kind of a message box: its icon and caption. Any other value is information.
enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// A set of message box buttons, one bit each; other bits are not looked at.
using TMsgDlgButtons = uint16_t;
inline constexpr TMsgDlgButtons mbYes = 1u << 0;
inline constexpr TMsgDlgButtons mbNo = 1u << 1;
inline constexpr TMsgDlgButtons mbOK = 1u << 2;
inline constexpr TMsgDlgButtons mbCancel = 1u << 3;
inline constexpr TMsgDlgButtons mbAbort = 1u << 4;
inline constexpr TMsgDlgButtons mbRetry = 1u << 5;
inline constexpr TMsgDlgButtons mbIgnore = 1u << 6;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Message box results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// What the overwrite and continue questions return: the identifier of the button that
// ended them. The continue question's No button is the one with identifier 2.
enum : int {
    qrDialogFailed = -1,  // no dialog could be shown: neither Yes nor Yes to All
    qrClosed = 0,         // the close box
    qrCancel = 2,         // overwrite: Cancel (also Escape)
    qrContinueNo = 2,     // continue: No (also Escape)
    qrYes = 6,            // also Enter
    qrOverwriteNo = 101,
    qrYesToAll = 102,
};

// MessageBoxA's result for the given kind and buttons (the help context is ignored).
int ArchiverMessageBox(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons, int32_t helpContext = 0);

// True when the user confirmed with OK; only then is value replaced (by at most 511
// characters).
bool QueryInput(const std::string& caption, const std::string& prompt, std::string& value);
// As QueryInput with the typed characters masked.
bool QueryPassword(const std::string& caption, const std::string& prompt, std::string& value);

int QueryOverwrite(const std::string& existingName, const std::string& newName, int32_t existingSize,
                   int32_t newSize, TDateTime existingDate, TDateTime newDate);
int QueryContinue(const std::string& errorText, const std::string& entryName, int32_t entrySize,
                  TDateTime entryDate);

// "<size> bytes  <date and time>" as the two questions show a file.
std::string SizeAndDateText(int32_t size, TDateTime date);
