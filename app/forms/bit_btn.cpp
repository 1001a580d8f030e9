/*
 * Draws a push button with a picture beside its caption. Windows sends WM_DRAWITEM to the button's
 * parent, whose WndProc hands it back to DrawItem here. LoadGlyph stores the bitmap with its size,
 * and DrawItem centres picture and caption as one block; without a picture the size is zero and
 * the caption is centred alone.
 */
#include "app/forms/bit_btn.h"

#include "app/forms/form.h"

TBitBtn::TBitBtn(TWinControl* parent) : TButton(parent, BS_OWNERDRAW) {}

void TBitBtn::LoadGlyph(const char* resourceName) {
    // When loading fails, the sizes stay zero and the button shows only its caption.
    glyph_.Reset(LoadImageA(GetModuleHandleA(nullptr), resourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    glyphWidth_ = glyphHeight_ = 0;
    if (glyph_) {
        BITMAP info{};
        GetObjectA(glyph_.Get(), sizeof info, &info);
        glyphWidth_ = info.bmWidth;
        glyphHeight_ = info.bmHeight;
    }
    Invalidate();
}

void TBitBtn::EnabledChanged() {
    TButton::EnabledChanged();
    Invalidate();
}

// Draws the glyph with XOR, AND, XOR. Where the mask is black, the AND clears the pixel and the
// last XOR puts the glyph's colour there; where it is white, the two XORs cancel out and the
// background is back unchanged.
void TBitBtn::DrawGlyph(HDC dc, int x, int y) const {
    TMemoryDC glyphDC(dc);
    TSelectObject selectGlyph(glyphDC.Get(), glyph_.Get());
    // Mask: white where the glyph shows its transparent colour.
    TGdiObject mask(CreateBitmap(glyphWidth_, glyphHeight_, 1, 1, nullptr));
    TMemoryDC maskDC(dc);
    TSelectObject selectMask(maskDC.Get(), mask.Get());
    // When a colour bitmap is copied into a monochrome one, pixels equal to the source's
    // background colour become white and the others black. The bottom-left pixel therefore has to
    // be set as background before this copy.
    SetBkColor(glyphDC.Get(), GetPixel(glyphDC.Get(), 0, glyphHeight_ - 1));
    BitBlt(maskDC.Get(), 0, 0, glyphWidth_, glyphHeight_, glyphDC.Get(), 0, 0, SRCCOPY);
    // Going from monochrome to colour, Windows paints ones in the background colour and zeros in
    // the text colour. The AND below needs pure white and black here, or it would tint the
    // picture.
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    BitBlt(dc, x, y, glyphWidth_, glyphHeight_, glyphDC.Get(), 0, 0, SRCINVERT);
    BitBlt(dc, x, y, glyphWidth_, glyphHeight_, maskDC.Get(), 0, 0, SRCAND);
    BitBlt(dc, x, y, glyphWidth_, glyphHeight_, glyphDC.Get(), 0, 0, SRCINVERT);
    SetBkColor(dc, oldBk);
    SetTextColor(dc, oldText);
}

bool TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    bool pushed = (item.itemState & ODS_SELECTED) != 0;
    bool focused = (item.itemState & ODS_FOCUS) != 0;
    bool disabled = (item.itemState & ODS_DISABLED) != 0;
    TCustomForm* form = ParentForm();
    // A focused button counts as the default one whatever the form has registered.
    bool isDefault = focused || (form && form->DefaultButton() == this);

    // The black border uses up one pixel on each side, and everything below is measured from the
    // smaller rectangle.
    if (isDefault) {
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED | DFCS_FLAT : 0));
    if (pushed) FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));

    std::string text = Caption();
    TSelectObject selectFont(dc, FontFor(font_));
    SIZE textSize{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &textSize);
    int spacing = (glyph_ && !text.empty()) ? 4 : 0;
    // In a rectangle 100 wide, a glyph of 16 and a caption of 40 make 16 + 4 + 40 = 60, so the
    // glyph starts at 20 and the caption at 40. A pushed button shifts both by one pixel.
    int total = glyphWidth_ + spacing + textSize.cx;
    int x = r.left + ((r.right - r.left) - total) / 2 + (pushed ? 1 : 0);
    int midY = r.top + (r.bottom - r.top) / 2 + (pushed ? 1 : 0);
    if (glyph_) DrawGlyph(dc, x, midY - glyphHeight_ / 2);

    SetBkMode(dc, TRANSPARENT);
    RECT textRect{x + glyphWidth_ + spacing, r.top, r.right, r.bottom};
    OffsetRect(&textRect, 0, pushed ? 1 : 0);
    // The light copy, one pixel down and right, goes first so that the grey text lies over it and
    // looks engraved.
    if (disabled) {
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT shadow = textRect;
        OffsetRect(&shadow, 1, 1);
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &shadow, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
        SetTextColor(dc, ColorToRGB(font_.Color));
    }
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);

    if (focused) {
        RECT focusRect = r;
        InflateRect(&focusRect, -4, -4);
        DrawFocusRect(dc, &focusRect);
    }
    return true;
}
