// A horizontal percentage gauge: a bar from MinValue to MaxValue with the percentage
// written across it. It keeps its value within the range and repaints at once when
// the value changes, so it moves even while the thread is busy.
#pragma once

#include "app/forms/control.h"

class TGauge : public TGraphicControl {
public:
    explicit TGauge(TWinControl* parent);

    int Progress() const { return progress_; }
    void SetProgress(int value);
    int MinValue() const { return minValue_; }
    int MaxValue() const { return maxValue_; }
    int PercentDone() const;

    void Paint(HDC dc) override;

private:
    int progress_ = 0;
    int minValue_ = 0;
    int maxValue_ = 100;
    TColor foreColor_ = clBlack;
    TColor backColor_ = clWhite;
};
