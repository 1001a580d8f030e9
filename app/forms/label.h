// A line of text painted by its parent. With AutoSize (the default) the label takes
// the size of its text whenever the text or the font changes.
#pragma once

#include "app/forms/control.h"

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TWinControl* parent);

    void SetAutoSize(bool autoSize);
    // With ShowAccelChar an ampersand underlines the next character.
    void SetShowAccelChar(bool show) { showAccelChar_ = show; Invalidate(); }

    void Paint(HDC dc) override;

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    void AdjustSize();

    bool autoSize_ = true;
    bool showAccelChar_ = true;
};
