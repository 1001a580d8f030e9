// A dialog-style form whose title bar is a colour gradient from GradientStartColor
// to the system's active-caption colour, with white caption text, painted the same
// whether the window is active or not.
#pragma once

#include "app/forms/form.h"

class TGradientForm : public TCustomForm {
public:
    explicit TGradientForm(bool closeBox);

    TColor GradientStartColor() const { return startColor_; }
    void SetGradientStartColor(TColor color);

    static constexpr int kColorSteps = 64;

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void CaptionChanged() override;

private:
    void PaintTitleBar();

    TColor startColor_ = clBlue;
};
