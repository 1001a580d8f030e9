// Colours, fonts and small RAII holders for GDI objects and device contexts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A colour as the forms store it: either an RGB value or, with the top byte set, a
// system colour index, resolved only when painting so that a change of the user's
// colour scheme shows at the next repaint.
using TColor = uint32_t;

constexpr TColor SystemColor(int index) { return 0xFF000000u | static_cast<uint32_t>(index); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clBlue = 0xFF0000;  // stored as 0x00BBGGRR, like COLORREF
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);

COLORREF ColorToRGB(TColor color);

// One solid brush per colour, kept for the life of the process: controls hand them
// out from WM_CTLCOLOR* where the caller must not delete them.
HBRUSH BrushFor(TColor color);

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11;  // character height in pixels
    bool Bold = false;
    bool Underline = false;
    TColor Color = clWindowText;
    BYTE Charset = DEFAULT_CHARSET;

    bool operator==(const TFont&) const = default;
};

// The GDI font for a description, created once and shared by every control using it.
HFONT FontFor(const TFont& font);

// Size of a single line of text in the given font.
SIZE TextExtent(const TFont& font, const std::string& text);

// Average character width and height of a font, the base of dialog units.
SIZE AverageCharSize(const TFont& font);

// Owns one GDI object (bitmap, brush, pen, font, region).
class TGdiObject {
public:
    TGdiObject() = default;
    explicit TGdiObject(HGDIOBJ object) : object_(object) {}
    ~TGdiObject() { Reset(); }
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;
    TGdiObject(TGdiObject&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    TGdiObject& operator=(TGdiObject&& other) noexcept {
        if (this != &other) {
            Reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    void Reset(HGDIOBJ object = nullptr) {
        if (object_) DeleteObject(object_);
        object_ = object;
    }
    HGDIOBJ Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    HGDIOBJ object_ = nullptr;
};

// Selects an object into a device context for one scope.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~TSelectObject() { SelectObject(dc_, old_); }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A memory device context compatible with another one.
class TMemoryDC {
public:
    explicit TMemoryDC(HDC reference) : dc_(CreateCompatibleDC(reference)) {}
    ~TMemoryDC() {
        if (dc_) DeleteDC(dc_);
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// GetWindowDC / GetDC paired with ReleaseDC.
class TWindowDC {
public:
    TWindowDC(HWND window, bool wholeWindow)
        : window_(window), dc_(wholeWindow ? GetWindowDC(window) : GetDC(window)) {}
    ~TWindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Restores a device context's state (clip region, origin, colours) at scope end.
class TSaveDC {
public:
    explicit TSaveDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~TSaveDC() { RestoreDC(dc_, saved_); }
    TSaveDC(const TSaveDC&) = delete;
    TSaveDC& operator=(const TSaveDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

// A one-pixel 3D frame: topLeft colour on the top and left edges, bottomRight on the
// others; the rectangle shrinks by one pixel on every side.
void Frame3D(HDC dc, RECT& rect, TColor topLeft, TColor bottomRight);

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
