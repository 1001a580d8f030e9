/*
 * Wraps the system's edit control, which scrolls sideways as text grows and gets its colours from
 * CtlColor.
 */
#include "app/forms/edit.h"

TEdit::TEdit(TWinControl* parent) : TWinControl(parent) {
    color_ = clWindow;
    CreateHandle("EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
}

void TEdit::SelectAll() { SendMessageA(Handle(), EM_SETSEL, 0, -1); }

HBRUSH TEdit::CtlColor(HDC dc) {
    SetTextColor(dc, ColorToRGB(font_.Color));
    SetBkColor(dc, ColorToRGB(color_));
    return BrushFor(color_);
}
