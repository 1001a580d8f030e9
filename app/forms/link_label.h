// A label that reads as a link: blue, underlined, with the hand cursor; a click runs
// OnClick. Its text is shown as it stands (an ampersand in an address is no
// accelerator).
#pragma once

#include "app/forms/label.h"

class TLinkLabel : public TLabel {
public:
    explicit TLinkLabel(TWinControl* parent);

    HCURSOR Cursor() const override;
};
