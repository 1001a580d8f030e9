/*
 * Loads a bitmap from the program's own resources and copies it unscaled when painting.
 */
#include "app/forms/image.h"

#include "platform/exceptions.h"

TImage::TImage(TWinControl* parent) : TGraphicControl(parent) {}

void TImage::LoadBitmap(const char* resourceName) {
    // The previous bitmap is released even if loading fails, and Paint then draws nothing.
    bitmap_.Reset(LoadImageA(GetModuleHandleA(nullptr), resourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap_) throw Exception(std::string("Bitmap resource ") + resourceName + " not found");
    BITMAP info{};
    GetObjectA(bitmap_.Get(), sizeof info, &info);
    pictureWidth_ = info.bmWidth;
    pictureHeight_ = info.bmHeight;
    Invalidate();
}

void TImage::Paint(HDC dc) {
    if (!bitmap_) return;
    TMemoryDC source(dc);
    TSelectObject select(source.Get(), bitmap_.Get());
    // The smaller of control and picture counts in each direction: a 32 by 32 picture in a 20 by
    // 40 control copies 20 by 32.
    BitBlt(dc, 0, 0, width_ < pictureWidth_ ? width_ : pictureWidth_,
           height_ < pictureHeight_ ? height_ : pictureHeight_, source.Get(), 0, 0, SRCCOPY);
}
