// A lowered one-pixel frame painted by its parent; it takes no input, so controls
// placed over it work as if it were not there.
#pragma once

#include "app/forms/control.h"

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TWinControl* parent);

    void Paint(HDC dc) override;
};
