/*
 * Draws a percentage bar in two colours with the percentage across it. SetProgress stores a
 * clamped value and repaints, and Paint asks PercentDone for both the bar's width and the text, so
 * the two agree.
 */
#include "app/forms/gauge.h"

#include <string>

#include "app/forms/trace.h"

TGauge::TGauge(TWinControl* parent) : TGraphicControl(parent) {}

// An unchanged value, after clamping, causes neither a repaint nor a trace line.
void TGauge::SetProgress(int value) {
    if (value < minValue_) value = minValue_;
    if (value > maxValue_) value = maxValue_;
    if (value == progress_) return;
    progress_ = value;
    Repaint();
    Trace("gauge " + std::to_string(progress_));
}

int TGauge::PercentDone() const {
    int span = maxValue_ - minValue_;
    if (span <= 0) return 0;
    // The product is widened to 64 bits so that a large range cannot overflow, and the division
    // rounds down: 199 of 200 gives 99.
    return static_cast<int>(static_cast<long long>(progress_ - minValue_) * 100 / span);
}

void TGauge::Paint(HDC dc) {
    RECT r{0, 0, width_, height_};
    Frame3D(dc, r, clBtnShadow, clBtnHighlight);
    RECT inner = r;
    // Frame3D has already shrunk r, so this is the width inside the frame: a control 200 wide has
    // 198 left, and 50 percent fills 99.
    int filled = (inner.right - inner.left) * PercentDone() / 100;
    RECT done{inner.left, inner.top, inner.left + filled, inner.bottom};
    RECT rest{inner.left + filled, inner.top, inner.right, inner.bottom};
    COLORREF fore = ColorToRGB(foreColor_);
    COLORREF back = ColorToRGB(backColor_);
    FillSolid(dc, done, fore);
    FillSolid(dc, rest, back);

    // The percentage reads in the back colour over the done part and in the fore
    // colour over the rest.
    std::string text = std::to_string(PercentDone()) + "%";
    TSelectObject font(dc, FontFor(font_));
    SetBkMode(dc, TRANSPARENT);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    {
        // The text is drawn twice at the same place, each time clipped to one part, so a digit
        // crossing the edge changes colour there. TSaveDC has to drop the first clip before the
        // second, since clips intersect and the two parts share no pixels.
        TSaveDC saved(dc);
        IntersectClipRect(dc, rest.left, rest.top, rest.right, rest.bottom);
        SetTextColor(dc, fore);
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inner, format);
    }
    {
        TSaveDC saved(dc);
        IntersectClipRect(dc, done.left, done.top, done.right, done.bottom);
        SetTextColor(dc, back);
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inner, format);
    }
}
