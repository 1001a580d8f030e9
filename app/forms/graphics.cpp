/*
 * Turns colour and font descriptions into GDI values and handles, and offers the measuring and
 * drawing helpers built on them. Brushes and fonts come from one process-wide cache that keeps
 * owning them, so callers must not delete what they get.
 */
#include "app/forms/graphics.h"

#include <map>
#include <memory>
#include <tuple>

COLORREF ColorToRGB(TColor color) {
    // A set top byte marks a system colour, whose index is in the low byte: 0xFF00000F asks for
    // index 15.
    if (color & 0xFF000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return color;
}

namespace {

struct TGdiCache {
    std::map<TColor, TGdiObject> brushes;
    std::map<std::tuple<std::string, int, bool, bool, BYTE>, TGdiObject> fonts;
};

TGdiCache& Cache() {
    // Built at first use, so it is ready even for a caller running during static initialisation.
    // The maps have no lock, so calls belong on one thread.
    static TGdiCache cache;
    return cache;
}

}  // namespace

HBRUSH BrushFor(TColor color) {
    auto& brushes = Cache().brushes;
    auto found = brushes.find(color);
    if (found == brushes.end()) {
        HBRUSH brush = (color & 0xFF000000u) ? GetSysColorBrush(static_cast<int>(color & 0xFF)) : nullptr;
        // Returned without being cached, because a cached handle would be deleted along with the
        // cache.
        if (brush) return brush;  // system brushes belong to the system
        found = brushes.emplace(color, TGdiObject(CreateSolidBrush(ColorToRGB(color)))).first;
    }
    return static_cast<HBRUSH>(found->second.Get());
}

HFONT FontFor(const TFont& font) {
    // The colour is left out of the key, since text colour is set on the device context: fonts
    // that differ in colour alone share one handle.
    auto key = std::make_tuple(font.Name, font.Height, font.Bold, font.Underline, font.Charset);
    auto& fonts = Cache().fonts;
    auto found = fonts.find(key);
    if (found == fonts.end()) {
        LOGFONTA lf{};
        // A negative height asks for the character height, where a positive one would mean the
        // cell height including internal leading.
        lf.lfHeight = -font.Height;
        lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
        lf.lfUnderline = font.Underline ? TRUE : FALSE;
        lf.lfCharSet = font.Charset;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = DEFAULT_PITCH;
        // Cuts a long face name to fit the fixed array, terminator included.
        lstrcpynA(lf.lfFaceName, font.Name.c_str(), LF_FACESIZE);
        found = fonts.emplace(key, TGdiObject(CreateFontIndirectA(&lf))).first;
    }
    return static_cast<HFONT>(found->second.Get());
}

SIZE TextExtent(const TFont& font, const std::string& text) {
    TWindowDC screen(nullptr, false);
    TSelectObject selectFont(screen.Get(), FontFor(font));
    SIZE size{0, 0};
    GetTextExtentPoint32A(screen.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    // Empty text still gets the height of a line, so a control sized by it does not collapse.
    if (text.empty()) {
        TEXTMETRICA tm{};
        GetTextMetricsA(screen.Get(), &tm);
        size.cy = tm.tmHeight;
    }
    return size;
}

SIZE AverageCharSize(const TFont& font) {
    static const char kSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    TWindowDC screen(nullptr, false);
    TSelectObject selectFont(screen.Get(), FontFor(font));
    SIZE size{0, 0};
    GetTextExtentPoint32A(screen.Get(), kSample, 52, &size);
    TEXTMETRICA tm{};
    GetTextMetricsA(screen.Get(), &tm);
    // Rounds the width over 52 letters to the nearest pixel: 310 gives 11, then 12 / 2 = 6, and
    // 280 gives 10, then 11 / 2 = 5.
    return SIZE{(size.cx / 26 + 1) / 2, tm.tmHeight};
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    // An opaque text call without text fills the rectangle with the background colour, so no brush
    // is needed. The old colour is put back for the caller.
    COLORREF old = SetBkColor(dc, color);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void Frame3D(HDC dc, RECT& rect, TColor topLeft, TColor bottomRight) {
    COLORREF tl = ColorToRGB(topLeft);
    COLORREF br = ColorToRGB(bottomRight);
    // The top and left strips stop one pixel short, which leaves the top-right and bottom-left
    // corners to the other colour.
    FillSolid(dc, RECT{rect.left, rect.top, rect.right - 1, rect.top + 1}, tl);
    FillSolid(dc, RECT{rect.left, rect.top, rect.left + 1, rect.bottom - 1}, tl);
    FillSolid(dc, RECT{rect.right - 1, rect.top, rect.right, rect.bottom}, br);
    FillSolid(dc, RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom}, br);
    InflateRect(&rect, -1, -1);
}
