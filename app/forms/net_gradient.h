// A banner: a horizontal colour gradient from BeginColor to EndColor, filled from
// right to left in 255 steps, with its caption drawn over it. Setting the caption
// repaints it.
#pragma once

#include "app/forms/control.h"

class TNetGradient : public TGraphicControl {
public:
    explicit TNetGradient(TWinControl* parent);

    void SetColors(TColor beginColor, TColor endColor);
    // Where the caption's top-left corner lies within the banner.
    void SetTextOffset(int x, int y);

    static constexpr int kColorSteps = 255;

    void Paint(HDC dc) override;

protected:
    void CaptionChanged() override { Repaint(); }

private:
    TColor beginColor_ = clGray;
    TColor endColor_ = clBtnFace;
    int textX_ = 12;
    int textY_ = 5;
};
