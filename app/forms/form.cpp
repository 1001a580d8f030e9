/*
 * Runs top-level dialog windows, shown plainly or in a modal loop. A change of visibility leads to
 * VisibleChanged, which places the window on its first show and gives the focus to activeControl_.
 * ShowModal disables the thread's other windows and handles messages until modalResult_ is set, by
 * Close for example, then undoes this in a destructor. WndProc takes the close, activation and
 * dialog key messages first and leaves the rest to TWinControl.
 */
#include "app/forms/form.h"

#include <vector>

#include "app/forms/application.h"
#include "app/forms/button.h"
#include "app/forms/trace.h"

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_DLGFRAME | WS_CLIPSIBLINGS;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

// Disables every other enabled, visible top-level window of the thread while a modal
// form runs, as a modal dialog does with its owner.
struct TDisabledWindows {
    HWND except;
    std::vector<HWND> windows;
};

BOOL CALLBACK DisableWindow(HWND window, LPARAM data) {
    auto* state = reinterpret_cast<TDisabledWindows*>(data);
    // Windows already disabled are not recorded, so a nested modal form leaves them disabled for
    // the outer one when it ends.
    if (window != state->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
        state->windows.push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

}  // namespace

TCustomForm::TCustomForm(bool closeBox) : TWinControl(nullptr) {
    visible_ = false;
    DWORD style = kDialogStyle | (closeBox ? WS_SYSMENU : 0);
    CreateContainerHandle(style, kDialogExStyle);
    if (closeBox) {
        // A dialog's system menu offers Move and Close only.
        if (HMENU menu = GetSystemMenu(Handle(), FALSE)) {
            DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
            DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
            DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
            DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
        }
    }
}

TCustomForm::~TCustomForm() = default;

void TCustomForm::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    RECT r{0, 0, width, height};
    // The client size grows by the frame: if borders take 3 pixels a side and the caption 22, 300
    // by 200 becomes {-3, -25, 303, 203}, which is 306 by 228.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(Handle(), GWL_EXSTYLE)));
    SetBounds(left_, top_, r.right - r.left, r.bottom - r.top);
}

void TCustomForm::SetIcon(const char* resourceName) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // Shared icons belong to the system's cache: nothing to free.
    auto load = [&](int size) {
        return reinterpret_cast<LPARAM>(LoadImageA(instance, resourceName, IMAGE_ICON, size, size, LR_SHARED));
    };
    SendMessageA(Handle(), WM_SETICON, ICON_BIG, load(GetSystemMetrics(SM_CXICON)));
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL, load(GetSystemMetrics(SM_CXSMICON)));
}

void TCustomForm::BoundsChanged() {
    if (Handle()) SetWindowPos(Handle(), nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomForm::ApplyPosition() {
    if (position_ == TPosition::poScreenCenter) {
        RECT work;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        int left = work.left + ((work.right - work.left) - width_) / 2;
        int top = work.top + ((work.bottom - work.top) - height_) / 2;
        // A form larger than the work area would start outside it: 1200 wide on 1000 gives an
        // offset of -100, so the area's own edge is used.
        SetBounds(left < work.left ? work.left : left, top < work.top ? work.top : top, width_, height_);
    }
}

void TCustomForm::VisibleChanged() {
    if (!Handle()) return;
    if (visible_) {
        // Placed once, so showing the form again does not centre it again.
        if (!positioned_) {
            ApplyPosition();
            positioned_ = true;
        }
        ShowWindow(Handle(), SW_SHOW);
        SetForegroundWindow(Handle());
        if (activeControl_ && activeControl_->Visible() && activeControl_->Enabled()) activeControl_->SetFocus();
        Trace("show " + caption_);
    } else {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void TCustomForm::Show() { SetVisible(true); }

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::Close() {
    // Tested first, so a main form shown modally ends its loop and not the program. No branch
    // destroys the window.
    if (modal_) {
        modalResult_ = mrCancel;
    } else if (Application.MainForm() == this) {
        Application.Terminate();
    } else {
        Hide();
    }
}

int TCustomForm::ShowModal() {
    TDisabledWindows disabled{Handle(), {}};
    HWND previous = GetActiveWindow();
    // Owned by the window it covers, so that it stays above it.
    if (previous && previous != Handle()) SetWindowLongPtrA(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(previous));
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&disabled));
    modalResult_ = mrNone;
    modal_ = true;
    // The destructor runs on return and also when an exception leaves the loop, so the other
    // windows are enabled again either way.
    struct TRestore {
        TCustomForm* form;
        TDisabledWindows& disabled;
        HWND previous;
        ~TRestore() {
            form->modal_ = false;
            // Enable the others before hiding, so that activation returns to them.
            for (HWND window : disabled.windows) EnableWindow(window, TRUE);
            form->Hide();
            if (previous && IsWindow(previous)) SetActiveWindow(previous);
        }
    } restore{this, disabled, previous};
    Show();
    while (modalResult_ == mrNone) {
        // A false return ends the loop with mrCancel, so the caller never gets mrNone.
        if (!Application.HandleMessage()) {
            modalResult_ = mrCancel;
            break;
        }
    }
    return modalResult_;
}

TButton* TCustomForm::ButtonForReturn() const {
    // A focused push button takes Enter itself; otherwise the default button does.
    if (auto* focused = dynamic_cast<TButton*>(FromHandle(GetFocus()))) {
        // A focused button on another form does not count, and the default button is tried
        // instead.
        if (focused->ParentForm() == this) return focused;
    }
    if (defaultButton_ && defaultButton_->Visible() && defaultButton_->Enabled()) return defaultButton_;
    return nullptr;
}

void TCustomForm::DialogCommand(WORD id) {
    if (id == IDCANCEL) {
        // Without a visible, enabled cancel button Esc does nothing here; it does not close the
        // form. Any id other than IDCANCEL counts as Enter.
        if (cancelButton_ && cancelButton_->Visible() && cancelButton_->Enabled()) cancelButton_->Click();
    } else if (TButton* button = ButtonForReturn()) {
        button->Click();
    }
}

LRESULT TCustomForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CLOSE:
        Close();
        return 0;
    case DM_GETDEFID:
        if (TButton* button = ButtonForReturn()) return MAKELONG(GetDlgCtrlID(button->Handle()), DC_HASDEFID);
        return 0;
    case WM_COMMAND:
        // The dialog keys (Enter, Esc) send their commands here, naming the button
        // when there is one (then the usual reflection clicks it) or only IDOK or
        // IDCANCEL.
        if (!lParam) {
            DialogCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // Kept so that the form can give the focus back to the same control. It is tested
            // again on activation, because the window may be gone, hidden or disabled by then.
            if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
        } else if (lastFocus_ && IsWindow(lastFocus_) && IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_)) {
            ::SetFocus(lastFocus_);
            // Returning here skips the default handling, which would move the focus to the form
            // itself.
            return 0;
        } else if (activeControl_ && activeControl_->Visible() && activeControl_->Enabled()) {
            activeControl_->SetFocus();
            return 0;
        }
        break;
    default:
        break;
    }
    return TWinControl::WndProc(msg, wParam, lParam);
}
