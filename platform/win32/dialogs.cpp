// The engine's dialogs on Windows: MessageBoxA and the dialog templates 101 to 104 of
// the program's own resources, each run by DialogBoxParamA with a dialog procedure of
// its own. The procedure keeps its data in GWLP_USERDATA so the command handler can
// write results back. Where the tool chose the code page of its names, the wide forms
// take their place and each text is converted from its own code page, as on POSIX.
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/dialogs_native.h"
#include "platform/locale_text.h"
#include "platform/win32/names.h"
#include "resources/archiver_resource.h"

namespace platform {

namespace {

// Without a window of the thread that is active the dialog has no owner.
HWND ActiveOwner() {
    return GetActiveWindow();
}

void CenterOnScreen(HWND window) {
    RECT desktop{}, dialog{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(window, &dialog);
    const int width = dialog.right - dialog.left;
    const int height = dialog.bottom - dialog.top;
    // Integer division truncates toward zero, also when the dialog is wider than
    // the desktop.
    const int x = ((desktop.right - desktop.left) - width) / 2;
    const int y = ((desktop.bottom - desktop.top) - height) / 2;
    MoveWindow(window, x, y, width, height, FALSE);
}

template <class Data>
Data* DataOf(HWND dialog) {
    return reinterpret_cast<Data*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

std::wstring Wide(const std::string& text, uint32_t codePage) {
    const std::u16string wide = ToUtf16(text, codePage);
    return std::wstring(wide.begin(), wide.end());
}

// A text of the given code page (0: the names') on a window or a dialog's item.
void SetText(HWND window, const std::string& text, uint32_t codePage) {
    if (win32::WideNames())
        SetWindowTextW(window, Wide(text, codePage).c_str());
    else
        SetWindowTextA(window, text.c_str());
}

void SetItemText(HWND dialog, int item, const std::string& text, uint32_t codePage) {
    SetText(GetDlgItem(dialog, item), text, codePage);
}

std::string ItemText(HWND dialog, int item, int limit) {
    if (win32::WideNames()) {
        std::vector<wchar_t> buffer(static_cast<size_t>(limit) + 1);
        const UINT n = GetDlgItemTextW(dialog, item, buffer.data(), limit + 1);
        return FromUtf16(std::u16string(buffer.data(), buffer.data() + n));
    }
    std::vector<char> buffer(static_cast<size_t>(limit) + 1);
    const UINT n = GetDlgItemTextA(dialog, item, buffer.data(), limit + 1);
    return std::string(buffer.data(), n);
}

// Task-modal, as the message boxes are: while a question is up no window of the
// thread takes input, owner or not (the program's own window may not be the active
// one when an extraction asks), so that nothing can start the work a second time
// inside the first. The owner is left to the dialog manager, which enables it again
// before the dialog goes, so that activation returns to it.
class TTaskModalScope {
public:
    explicit TTaskModalScope(HWND owner) : owner_(owner) {
        EnumThreadWindows(GetCurrentThreadId(), Disable, reinterpret_cast<LPARAM>(this));
    }
    ~TTaskModalScope() {
        for (HWND window : disabled_) EnableWindow(window, TRUE);
    }
    TTaskModalScope(const TTaskModalScope&) = delete;
    TTaskModalScope& operator=(const TTaskModalScope&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM self) {
        auto* scope = reinterpret_cast<TTaskModalScope*>(self);
        if (window != scope->owner_ && IsWindowVisible(window) && IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            scope->disabled_.push_back(window);
        }
        return TRUE;
    }
    HWND owner_;
    std::vector<HWND> disabled_;
};

int RunTemplate(int templateId, DLGPROC procedure, void* data) {
    HWND owner = ActiveOwner();
    TTaskModalScope modal(owner);
    const LPARAM param = reinterpret_cast<LPARAM>(data);
    const INT_PTR result =
        win32::WideNames()
            ? DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner, procedure, param)
            : DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), owner, procedure, param);
    return static_cast<int>(result);
}

// ---- Input queries (templates 101 and 102)

struct InputQueryData {
    const InputQueryParams* Params;
    std::string Value;
};

INT_PTR CALLBACK InputQueryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* data = reinterpret_cast<InputQueryData*>(lParam);
            const uint32_t texts = data->Params->TextsCodePage;
            SetItemText(dialog, IDOK, data->Params->OkText, texts);
            SetItemText(dialog, IDCANCEL, data->Params->CancelText, texts);
            SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
            CenterOnScreen(dialog);
            SetText(dialog, data->Params->Caption, texts);
            SetItemText(dialog, IDC_QUERY_PROMPT, data->Params->Prompt, texts);
            SetItemText(dialog, IDC_QUERY_VALUE, data->Value, kAnsiCodePage);
            SetFocus(GetDlgItem(dialog, IDC_QUERY_VALUE));
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    DataOf<InputQueryData>(dialog)->Value = ItemText(dialog, IDC_QUERY_VALUE, kMaxInputLength);
                    EndDialog(dialog, idOk);
                    return TRUE;
                }
                case IDCANCEL:
                    EndDialog(dialog, idClosed);
                    return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
        case WM_QUIT:
            EndDialog(dialog, idClosed);
            return TRUE;
    }
    return FALSE;
}

// ---- Overwrite and continue questions (templates 103 and 104)

// Any command ends them with its identifier; the close box with 0.
INT_PTR EndQuestion(HWND dialog, UINT message, WPARAM wParam) {
    if (message == WM_COMMAND) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    if (message == WM_CLOSE || message == WM_QUIT) {
        EndDialog(dialog, idClosed);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK OverwriteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* p = reinterpret_cast<const OverwriteDialogParams*>(lParam);
        SetItemText(dialog, IDC_BUTTON_YES, p->YesText, p->TextsCodePage);
        SetItemText(dialog, IDC_BUTTON_CANCEL, p->CancelText, p->TextsCodePage);
        SetItemText(dialog, IDC_BUTTON_YES_TO_ALL, p->YesToAllText, p->TextsCodePage);
        SetItemText(dialog, IDC_OVERWRITE_NO, p->NoText, p->TextsCodePage);
        SetItemText(dialog, IDC_OVERWRITE_REPLACE_LABEL, p->ReplaceFileLabel, p->TextsCodePage);
        SetItemText(dialog, IDC_OVERWRITE_WITH_LABEL, p->WithFileLabel, p->TextsCodePage);
        SetText(dialog, p->Caption, p->TextsCodePage);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        CenterOnScreen(dialog);
        SetItemText(dialog, IDC_OVERWRITE_EXISTING_NAME, p->ExistingName, kAnsiCodePage);
        SetItemText(dialog, IDC_OVERWRITE_EXISTING_DETAILS, p->ExistingDetails, kAnsiCodePage);
        SetItemText(dialog, IDC_OVERWRITE_NEW_NAME, p->NewName, kAnsiCodePage);
        SetItemText(dialog, IDC_OVERWRITE_NEW_DETAILS, p->NewDetails, kAnsiCodePage);
        return TRUE;  // the dialog manager focuses the default button
    }
    return EndQuestion(dialog, message, wParam);
}

INT_PTR CALLBACK ContinueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* p = reinterpret_cast<const ContinueDialogParams*>(lParam);
        SetItemText(dialog, IDC_BUTTON_YES, p->YesText, p->TextsCodePage);
        SetItemText(dialog, IDC_BUTTON_CANCEL, p->NoText, p->TextsCodePage);
        SetItemText(dialog, IDC_BUTTON_YES_TO_ALL, p->YesToAllText, p->TextsCodePage);
        SetItemText(dialog, IDC_CONTINUE_ERROR_LABEL, p->ErrorLabel, p->TextsCodePage);
        SetItemText(dialog, IDC_CONTINUE_FILE_LABEL, p->FileLabel, p->TextsCodePage);
        SetItemText(dialog, IDC_CONTINUE_QUESTION, p->Question, p->TextsCodePage);
        SetText(dialog, p->Caption, p->TextsCodePage);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        CenterOnScreen(dialog);
        SetItemText(dialog, IDC_CONTINUE_ERROR_TEXT, p->ErrorText, kAnsiCodePage);
        SetItemText(dialog, IDC_CONTINUE_ENTRY_NAME, p->EntryName, kAnsiCodePage);
        SetItemText(dialog, IDC_CONTINUE_ENTRY_DETAILS, p->EntryDetails, kAnsiCodePage);
        return TRUE;
    }
    return EndQuestion(dialog, message, wParam);
}

std::string LocaleText(LCTYPE type, const char* fallback) {
    char buffer[16] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer) <= 0) return fallback;
    return buffer;
}

std::string FormatSize(int32_t size) {
    std::string decimal = LocaleText(LOCALE_SDECIMAL, ".");
    std::string thousands = LocaleText(LOCALE_STHOUSAND, ",");
    NUMBERFMTA format{};
    format.NumDigits = 0;
    format.LeadingZero = 0;
    format.Grouping = 3;
    format.lpDecimalSep = decimal.data();
    format.lpThousandSep = thousands.data();
    format.NegativeOrder = 1;  // "-1"
    std::string digits = std::to_string(size);
    char buffer[64] = {};
    if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, digits.c_str(), &format, buffer, sizeof buffer) <= 0)
        return digits;
    return buffer;
}

std::string FormatDate(double date) {
    DateTimeFields f{};
    if (!DecodeDateTime(date, f) || f.Year < 1601) return {};  // before what SYSTEMTIME holds
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(f.Year);
    st.wMonth = static_cast<WORD>(f.Month);
    st.wDay = static_cast<WORD>(f.Day);
    st.wHour = static_cast<WORD>(f.Hour);
    st.wMinute = static_cast<WORD>(f.Minute);
    st.wSecond = static_cast<WORD>(f.Second);
    st.wMilliseconds = static_cast<WORD>(f.Millisecond);
    char buffer[128] = {};
    if (GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, sizeof buffer) <= 0)
        return {};
    std::string text = buffer;
    if (f.Hour != 0 || f.Minute != 0 || f.Second != 0 || f.Millisecond != 0) {
        if (GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, sizeof buffer) > 0) {
            text += ' ';
            text += buffer;
        }
    }
    return text;
}

}  // namespace

namespace native {

int ShowMessageBox(const MessageBoxParams& params) {
    UINT style = MB_TASKMODAL | static_cast<UINT>(params.Icon) | static_cast<UINT>(params.Buttons);
    if (win32::WideNames())
        return MessageBoxW(ActiveOwner(), Wide(params.Text, kAnsiCodePage).c_str(),
                           Wide(params.Caption, params.TextsCodePage).c_str(), style);
    return MessageBoxA(ActiveOwner(), params.Text.c_str(), params.Caption.c_str(), style);
}

int RunInputQuery(const InputQueryParams& params, std::string& value) {
    InputQueryData data{&params, value};
    int result = RunTemplate(params.Password ? IDD_PASSWORD_QUERY : IDD_INPUT_QUERY, InputQueryProc, &data);
    if (result > 0) value = data.Value;
    return result;
}

int RunOverwriteDialog(const OverwriteDialogParams& params) {
    return RunTemplate(IDD_QUERY_OVERWRITE, OverwriteProc, const_cast<OverwriteDialogParams*>(&params));
}

int RunContinueDialog(const ContinueDialogParams& params) {
    return RunTemplate(IDD_QUERY_CONTINUE, ContinueProc, const_cast<ContinueDialogParams*>(&params));
}

std::string FormatSizeAndDate(int32_t size, double date) {
    return FormatSize(size) + " bytes  " + FormatDate(date);
}

}  // namespace native

}  // namespace platform
