/*
 * Draws a frame and switches itself off, so that the parent's GraphicControlAt passes over it; the
 * rectangle starts at 0, 0 because the parent moves the origin to the control's corner before
 * calling Paint.
 */
#include "app/forms/bevel.h"

TBevel::TBevel(TWinControl* parent) : TGraphicControl(parent) { enabled_ = false; }

void TBevel::Paint(HDC dc) {
    RECT r{0, 0, width_, height_};
    Frame3D(dc, r, clBtnShadow, clBtnHighlight);
}
