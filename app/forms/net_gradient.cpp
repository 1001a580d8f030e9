/*
 * Paints the banner as solid vertical strips blended between two colours, then the caption over
 * them, shadow first. The setters only store values and invalidate; colours, strips and text
 * positions are worked out anew at each paint.
 */
#include "app/forms/net_gradient.h"

TNetGradient::TNetGradient(TWinControl* parent) : TGraphicControl(parent) {}

void TNetGradient::SetColors(TColor beginColor, TColor endColor) {
    beginColor_ = beginColor;
    endColor_ = endColor;
    Invalidate();
}

void TNetGradient::SetTextOffset(int x, int y) {
    textX_ = x;
    textY_ = y;
    Invalidate();
}

void TNetGradient::Paint(HDC dc) {
    COLORREF from = ColorToRGB(beginColor_);
    COLORREF to = ColorToRGB(endColor_);
    // Step 0 (BeginColor) lies at the right edge, the last step at the left.
    for (int step = 0; step < kColorSteps; ++step) {
        // Both edges use the same formula, so each strip ends exactly where the next begins. In a
        // banner 100 wide, steps 0 and 1 come out empty and are skipped, and step 2 fills column
        // 99.
        int right = width_ - width_ * step / kColorSteps;
        int left = width_ - width_ * (step + 1) / kColorSteps;
        if (right <= left) continue;
        auto blend = [&](BYTE a, BYTE b) {
            // Dividing by 254 makes the last step land exactly on the end colour. The int cast
            // lets a channel fall: from 200 to 100, step 127 gives 150.
            return static_cast<BYTE>(a + (static_cast<int>(b) - a) * step / (kColorSteps - 1));
        };
        COLORREF color = RGB(blend(GetRValue(from), GetRValue(to)), blend(GetGValue(from), GetGValue(to)),
                             blend(GetBValue(from), GetBValue(to)));
        FillSolid(dc, RECT{left, 0, right, height_}, color);
    }
    TSelectObject font(dc, FontFor(font_));
    SetBkMode(dc, TRANSPARENT);
    // A soft shadow keeps light text readable where the banner is lightest.
    SetTextColor(dc, RGB(96, 96, 96));
    TextOutA(dc, textX_ + 1, textY_ + 1, caption_.c_str(), static_cast<int>(caption_.size()));
    SetTextColor(dc, ColorToRGB(font_.Color));
    TextOutA(dc, textX_, textY_, caption_.c_str(), static_cast<int>(caption_.size()));
}
