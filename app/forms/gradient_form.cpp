/*
 * Paints a gradient over the caption the system draws. The messages and caption changes that make
 * the system redraw its title bar go to the base class first and then to PaintTitleBar, since the
 * reverse order would leave the system's caption on top. PaintTitleBar works in window coordinates
 * and layers the colour bands, the close box and the text in that order.
 */
#include "app/forms/gradient_form.h"

namespace {

// Dividing by steps - 1 makes the last step land exactly on the end colour, so steps must be at
// least 2. From 255 to 0 in 64 steps, step 0 gives 255 and step 63 gives 0. The difference is
// taken as int because it can be negative.
BYTE Blend(BYTE from, BYTE to, int step, int steps) {
    return static_cast<BYTE>(from + (static_cast<int>(to) - from) * step / (steps - 1));
}

}  // namespace

TGradientForm::TGradientForm(bool closeBox) : TCustomForm(closeBox) {}

void TGradientForm::SetGradientStartColor(TColor color) {
    startColor_ = color;
    // While the window is hidden this paints nothing, and the stored colour takes effect at the
    // next frame paint.
    PaintTitleBar();
}

void TGradientForm::CaptionChanged() {
    TCustomForm::CaptionChanged();  // the system repaints its own caption here
    PaintTitleBar();
}

LRESULT TGradientForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCPAINT:
    case WM_NCACTIVATE:
    case WM_SETTEXT:
    case WM_SYSCOMMAND: {
        // Let the system draw the frame (and its idea of the caption), then cover
        // the caption with ours.
        LRESULT result = TCustomForm::WndProc(msg, wParam, lParam);
        if (Handle()) PaintTitleBar();
        return result;
    }
    default:
        return TCustomForm::WndProc(msg, wParam, lParam);
    }
}

void TGradientForm::PaintTitleBar() {
    HWND window = Handle();
    if (!window || !IsWindowVisible(window)) return;
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    if (!(style & WS_CAPTION)) return;

    RECT windowRect;
    GetWindowRect(window, &windowRect);
    POINT clientOrigin{0, 0};
    ClientToScreen(window, &clientOrigin);
    int width = windowRect.right - windowRect.left;
    // The side frame's width, taken from where the client area starts, also serves as the top
    // frame's height.
    int border = clientOrigin.x - windowRect.left;
    int captionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
    RECT caption{border, border, width - border, border + captionHeight};
    if (caption.right <= caption.left) return;

    // The DC has to cover the whole window, because the title bar lies outside the client area.
    // Its origin is the window's corner, which is why the caption rectangle starts at the border
    // and not at a screen position.
    TWindowDC dc(window, true);
    if (!dc.Get()) return;

    COLORREF from = ColorToRGB(startColor_);
    COLORREF to = ColorToRGB(clActiveCaption);
    int span = caption.right - caption.left;
    for (int step = 0; step < kColorSteps; ++step) {
        RECT band = caption;
        // Both edges come from the full span, so neighbouring bands meet without gaps whatever the
        // rounding: at a span of 300 the first band covers 0 to 4 and the second 4 to 9. Below 64
        // pixels some bands are empty and are skipped.
        band.left = caption.left + span * step / kColorSteps;
        band.right = caption.left + span * (step + 1) / kColorSteps;
        if (band.right <= band.left) continue;
        COLORREF color = RGB(Blend(GetRValue(from), GetRValue(to), step, kColorSteps),
                             Blend(GetGValue(from), GetGValue(to), step, kColorSteps),
                             Blend(GetBValue(from), GetBValue(to), step, kColorSteps));
        FillSolid(dc.Get(), band, color);
    }

    RECT textRect = caption;
    textRect.left += 4;
    if (style & WS_SYSMENU) {
        // The close box, where the system's hit testing expects it.
        int buttonWidth = GetSystemMetrics(SM_CXSIZE) - 2;
        int buttonHeight = GetSystemMetrics(SM_CYSIZE) - 4;
        RECT close{caption.right - 2 - buttonWidth, caption.top + 2, caption.right - 2, caption.top + 2 + buttonHeight};
        DrawFrameControl(dc.Get(), &close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
        // The text ends before the close box, so a long caption gets its ellipsis there and does
        // not run beneath it.
        textRect.right = close.left - 2;
    }

    NONCLIENTMETRICSA metrics{};
    // The system call needs the structure's size filled in beforehand.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // Declared before the selector, so the font is deselected before it is deleted.
    TGdiObject font(CreateFontIndirectA(&metrics.lfCaptionFont));
    TSelectObject selectFont(dc.Get(), font.Get());
    SetBkMode(dc.Get(), TRANSPARENT);
    SetTextColor(dc.Get(), RGB(255, 255, 255));
    std::string text = TCustomForm::Caption();
    DrawTextA(dc.Get(), text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
}
