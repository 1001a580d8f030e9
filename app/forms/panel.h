// A container with a two-part 3D border: the outer bevel lowered, the inner raised
// (each one pixel). Controls inside use the area within the border.
#pragma once

#include "app/forms/control.h"

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);

    void SetBevels(TBevelCut inner, TBevelCut outer);
    // The area within the border, in the panel's client coordinates.
    RECT InnerRect() const;

protected:
    void PaintWindow(HDC dc) override;

private:
    TBevelCut inner_ = TBevelCut::bvRaised;
    TBevelCut outer_ = TBevelCut::bvLowered;
};
