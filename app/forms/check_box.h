// A check box with its caption on the right. Without a width of its own it takes the
// width its caption needs.
#pragma once

#include "app/forms/control.h"

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TWinControl* parent);

    bool Checked() const;
    void SetChecked(bool checked);
    // Places the box at left, top with the size its caption needs.
    void PlaceAt(int left, int top);

protected:
    HBRUSH CtlColor(HDC dc) override;
};
