/*
 * Draws a panel's border from two optional bevels and reports the area left inside it.
 */
#include "app/forms/panel.h"

namespace {

void PaintCut(HDC dc, RECT& r, TBevelCut cut) {
    if (cut == TBevelCut::bvLowered) Frame3D(dc, r, clBtnShadow, clBtnHighlight);
    if (cut == TBevelCut::bvRaised) Frame3D(dc, r, clBtnHighlight, clBtnShadow);
}

}  // namespace

TPanel::TPanel(TWinControl* parent) : TWinControl(parent) { CreateContainerHandle(0, 0); }

void TPanel::SetBevels(TBevelCut inner, TBevelCut outer) {
    inner_ = inner;
    outer_ = outer;
    Invalidate();
}

RECT TPanel::InnerRect() const {
    RECT r{0, 0, width_, height_};
    // Each bevel present takes one pixel per side: with both, a 100 by 40 panel leaves 2, 2, 98,
    // 38.
    int border = (inner_ != TBevelCut::bvNone ? 1 : 0) + (outer_ != TBevelCut::bvNone ? 1 : 0);
    InflateRect(&r, -border, -border);
    return r;
}

void TPanel::PaintWindow(HDC dc) {
    RECT r{0, 0, width_, height_};
    // The outer bevel must come first, as both calls work on the same rectangle.
    PaintCut(dc, r, outer_);
    PaintCut(dc, r, inner_);
}
