// A multi-line text field. Its style (border, read-only, vertical scroll bar) is
// chosen when it is made; its background is the control's Color.
#pragma once

#include "app/forms/control.h"

struct TMemoStyle {
    bool Border = true;
    bool ReadOnly = false;
    bool VerticalScrollBar = false;
};

class TMemo : public TWinControl {
public:
    TMemo(TWinControl* parent, const TMemoStyle& style);

    std::string Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }

protected:
    HBRUSH CtlColor(HDC dc) override;
};
