// A picture painted by its parent from a bitmap among the program's resources,
// shown from its top-left corner and cut to the control's size.
#pragma once

#include "app/forms/control.h"

class TImage : public TGraphicControl {
public:
    explicit TImage(TWinControl* parent);

    void LoadBitmap(const char* resourceName);
    int PictureWidth() const { return pictureWidth_; }
    int PictureHeight() const { return pictureHeight_; }

    void Paint(HDC dc) override;

private:
    TGdiObject bitmap_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
};
