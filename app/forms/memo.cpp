/*
 * Wraps the system's multi-line edit control, in which Enter starts a new line.
 */
#include "app/forms/memo.h"

TMemo::TMemo(TWinControl* parent, const TMemoStyle& style) : TWinControl(parent) {
    DWORD windowStyle = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (style.ReadOnly) windowStyle |= ES_READONLY;
    if (style.VerticalScrollBar) windowStyle |= WS_VSCROLL;
    CreateHandle("EDIT", windowStyle, style.Border ? WS_EX_CLIENTEDGE : 0);
}

HBRUSH TMemo::CtlColor(HDC dc) {
    SetTextColor(dc, ColorToRGB(font_.Color));
    // Colours the background behind the characters, and the brush fills the rest, so both use the
    // same colour.
    SetBkColor(dc, ColorToRGB(color_));
    return BrushFor(color_);
}
