/*
 * Wraps the system's button. A click comes as WM_COMMAND to the parent, whose WndProc calls
 * Notify, and that calls Click. The form, not the button, records which button is its default and
 * which its cancel button, one of each, so setting a new one replaces the old.
 */
#include "app/forms/button.h"

#include "app/forms/form.h"

TButton::TButton(TWinControl* parent) : TButton(parent, BS_PUSHBUTTON) {}

TButton::TButton(TWinControl* parent, DWORD extraStyle) : TWinControl(parent) {
    CreateHandle("BUTTON", WS_TABSTOP | extraStyle, 0);
}

void TButton::SetDefault(bool isDefault) {
    TCustomForm* form = ParentForm();
    if (form) {
        if (isDefault) {
            // The call goes only one level deep: the old button finds itself registered, clears
            // the entry and takes back its plain look, and then this one is registered.
            if (form->DefaultButton() && form->DefaultButton() != this) form->DefaultButton()->SetDefault(false);
            form->SetDefaultButton(this);
        } else if (form->DefaultButton() == this) {
            form->SetDefaultButton(nullptr);
        }
    }
    LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
    // BM_SETSTYLE replaces the button's type, so a button that draws itself is left out: it would
    // lose BS_OWNERDRAW and no longer get WM_DRAWITEM.
    if ((style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        SendMessageA(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

void TButton::SetCancel(bool isCancel) {
    if (TCustomForm* form = ParentForm()) {
        if (isCancel) {
            form->SetCancelButton(this);
        } else if (form->CancelButton() == this) {
            form->SetCancelButton(nullptr);
        }
    }
}

bool TButton::Notify(WORD code) {
    if (code == BN_CLICKED) {
        Click();
        return true;
    }
    return false;
}

void TButton::Click() {
    // Zero means the button does not close its form. The result is set before OnClick runs, so a
    // handler can still change it.
    if (modalResult_ != 0) {
        if (TCustomForm* form = ParentForm()) form->SetModalResult(modalResult_);
    }
    if (OnClick) OnClick(this);
}
