/*
 * Changes only colour and underline in the inherited font, so face and height carry over.
 */
#include "app/forms/link_label.h"

TLinkLabel::TLinkLabel(TWinControl* parent) : TLabel(parent) {
    TFont font = Font();
    font.Color = clBlue;
    font.Underline = true;
    SetFont(font);
    SetShowAccelChar(false);
}

HCURSOR TLinkLabel::Cursor() const { return LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)); }
