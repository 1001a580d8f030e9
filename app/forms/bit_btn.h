// A push button with a small picture left of its caption. The picture's bottom-left
// pixel gives its transparent colour.
#pragma once

#include <string>

#include "app/forms/button.h"

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TWinControl* parent);

    // Loads the glyph from the program's bitmap resources.
    void LoadGlyph(const char* resourceName);

protected:
    bool DrawItem(const DRAWITEMSTRUCT& item) override;
    void EnabledChanged() override;

private:
    void DrawGlyph(HDC dc, int x, int y) const;

    TGdiObject glyph_;
    int glyphWidth_ = 0;
    int glyphHeight_ = 0;
};
