// A single-line text field with a sunken border.
#pragma once

#include "app/forms/control.h"

class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent);

    std::string Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }
    void SelectAll();

protected:
    HBRUSH CtlColor(HDC dc) override;
};
