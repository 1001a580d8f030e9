// A top-level dialog-style window: fixed dialog border, keyboard navigation between
// its controls, a default button (Enter) and a cancel button (Esc), shown modelessly
// or modally.
#pragma once

#include "app/forms/control.h"

class TButton;

enum TModalResult : int {
    mrNone = 0,
    mrOk = IDOK,
    mrCancel = IDCANCEL,
    mrAbort = IDABORT,
    mrRetry = IDRETRY,
    mrIgnore = IDIGNORE,
    mrYes = IDYES,
    mrNo = IDNO,
};

enum class TPosition { poDesigned, poScreenCenter };

class TCustomForm : public TWinControl {
public:
    // closeBox adds the system menu with its close box to the title bar.
    explicit TCustomForm(bool closeBox);
    ~TCustomForm() override;

    void SetClientSize(int width, int height);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetPosition(TPosition position) { position_ = position; }
    // The icon of the taskbar button and the task switcher, from the program's
    // icon resources.
    void SetIcon(const char* resourceName);

    void Show();
    void Hide();
    // The main form ends the application, a modal form ends with mrCancel, any other
    // form is hidden.
    void Close();
    int ShowModal();

    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    TButton* DefaultButton() const { return defaultButton_; }
    TButton* CancelButton() const { return cancelButton_; }
    void SetDefaultButton(TButton* button) { defaultButton_ = button; }
    void SetCancelButton(TButton* button) { cancelButton_ = button; }
    // The control that gets the focus when the form is first shown.
    void SetActiveControl(TWinControl* control) { activeControl_ = control; }

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void BoundsChanged() override;
    void VisibleChanged() override;

private:
    void ApplyPosition();
    void DialogCommand(WORD id);
    TButton* ButtonForReturn() const;

    int clientWidth_ = 0;
    int clientHeight_ = 0;
    TPosition position_ = TPosition::poDesigned;
    bool positioned_ = false;
    bool modal_ = false;
    int modalResult_ = mrNone;
    TButton* defaultButton_ = nullptr;
    TButton* cancelButton_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    HWND lastFocus_ = nullptr;
};
