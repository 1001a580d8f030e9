/*
 * Draws one line of text and, with automatic sizing, keeps the bounds equal to the text's extent.
 * Caption and font changes pass through AdjustSize before the repaint.
 */
#include "app/forms/label.h"

TLabel::TLabel(TWinControl* parent) : TGraphicControl(parent) {}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustSize();
}

void TLabel::CaptionChanged() {
    AdjustSize();
    Invalidate();
}

void TLabel::FontChanged() {
    AdjustSize();
    Invalidate();
}

void TLabel::AdjustSize() {
    if (!autoSize_) return;
    std::string shown = caption_;
    if (showAccelChar_) {
        std::string stripped;
        for (size_t i = 0; i < shown.size(); ++i) {
            // Measures what DrawText will show: "&Open" counts as "Open" and "&&" as a single
            // ampersand. One at the very end has nothing to mark and is kept.
            if (shown[i] == '&' && i + 1 < shown.size()) ++i;
            stripped += shown[i];
        }
        shown = stripped;
    }
    SIZE size = TextExtent(font_, shown);
    // Runs before the size changes, so the area of the old, perhaps larger, text is repainted too.
    Invalidate();
    width_ = size.cx;
    height_ = size.cy;
    BoundsChanged();
}

void TLabel::Paint(HDC dc) {
    RECT r{0, 0, width_, height_};
    TSelectObject font(dc, FontFor(font_));
    SetBkMode(dc, TRANSPARENT);
    UINT format = DT_LEFT | DT_TOP | DT_SINGLELINE | (showAccelChar_ ? 0 : DT_NOPREFIX);
    // Disabled text looks engraved: a light copy one pixel down and right goes first, then the
    // dark text over it.
    if (!enabled_) {
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        RECT shadow = r;
        OffsetRect(&shadow, 1, 1);
        DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &shadow, format);
        SetTextColor(dc, ColorToRGB(clBtnShadow));
    } else {
        SetTextColor(dc, ColorToRGB(font_.Color));
    }
    DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, format);
}
