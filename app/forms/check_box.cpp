/*
 * Wraps the system's check box, which holds the checked state itself and flips it on a click;
 * Checked and SetChecked ask and tell that window, so no copy here can go stale.
 */
#include "app/forms/check_box.h"

TCheckBox::TCheckBox(TWinControl* parent) : TWinControl(parent) {
    CreateHandle("BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0);
}

bool TCheckBox::Checked() const { return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
    SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::PlaceAt(int left, int top) {
    SIZE text = TextExtent(font_, caption_);
    int box = GetSystemMetrics(SM_CXMENUCHECK);
    // At least 17 pixels high: a text height of 12 gives 17, one of 16 gives 20.
    int height = text.cy + 4 > 17 ? text.cy + 4 : 17;
    SetBounds(left, top, box + 8 + text.cx, height);
}

// Reached through the parent's WM_CTLCOLOR handling; the returned brush fills the background in
// this control's own colour.
HBRUSH TCheckBox::CtlColor(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(font_.Color));
    SetBkColor(dc, ColorToRGB(color_));
    return BrushFor(color_);
}
