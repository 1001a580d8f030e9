// The control model: a control has a parent, a place and size in its parent's client
// area, a caption, a font and a colour. Windowed controls (TWinControl) own a window
// and the controls placed on them; graphic controls (TGraphicControl) have no window
// and are painted by their parent, as labels, bevels and pictures need no more.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/forms/graphics.h"

class TControl;
class TWinControl;
class TCustomForm;

using TNotifyEvent = std::function<void(TControl* Sender)>;

class TControl {
public:
    explicit TControl(TWinControl* parent);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TWinControl* Parent() const { return parent_; }
    TCustomForm* ParentForm() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    RECT BoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    virtual std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // Invalidate marks the control for painting; Repaint paints it before returning.
    virtual void Invalidate() = 0;
    virtual void Repaint() = 0;

protected:
    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void CaptionChanged() {}
    virtual void FontChanged() {}
    virtual void ColorChanged() { Invalidate(); }

    void DetachFromParent();

    TWinControl* parent_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
    TFont font_;
    TColor color_ = clBtnFace;
};

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TWinControl* parent);

    void Invalidate() override;
    void Repaint() override;

    // Paints in the control's own coordinates (0,0 is its top-left corner), clipped
    // to its bounds.
    virtual void Paint(HDC dc) = 0;
    // The cursor over the control; null keeps the parent's.
    virtual HCURSOR Cursor() const { return nullptr; }
    virtual void Click();
    virtual void DblClick();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    void BoundsChanged() override { InvalidateParent(); }
    void VisibleChanged() override { InvalidateParent(); }
    void CaptionChanged() override { Invalidate(); }
    void FontChanged() override { Invalidate(); }

private:
    void InvalidateParent();
    RECT lastBounds_{};
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TWinControl* parent);
    ~TWinControl() override;

    HWND Handle() const { return handle_; }
    static TWinControl* FromHandle(HWND window);

    std::string Caption() const override;

    void Invalidate() override;
    void Repaint() override;
    void Update();

    void SetFocus();
    bool Focused() const;
    bool ContainsFocus() const;

    const std::vector<TControl*>& Controls() const { return controls_; }

protected:
    friend class TControl;
    friend class TApplication;

    // Creates the window of a standard control class and routes its messages through
    // WndProc. Child windows get WS_CHILD, their parent and an identifier.
    void CreateHandle(const char* className, DWORD style, DWORD exStyle);
    // Creates a window of our own class: a container that paints its background in
    // Color and its graphic controls, and takes double-clicks.
    void CreateContainerHandle(DWORD style, DWORD exStyle);

    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);

    // Notifications about this control's window, as its parent receives them.
    virtual bool Notify(WORD code) { (void)code; return false; }
    virtual HBRUSH CtlColor(HDC dc) { (void)dc; return nullptr; }
    virtual bool DrawItem(const DRAWITEMSTRUCT& item) { (void)item; return false; }

    // Painting of container windows: the window's own drawing comes first, the
    // graphic controls on top of it.
    virtual void PaintWindow(HDC dc) { (void)dc; }

    void BoundsChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    void CaptionChanged() override;
    void FontChanged() override;

    bool IsContainer() const { return container_; }
    void MoveFocusAway();

private:
    void InsertControl(TControl* control) { controls_.push_back(control); }
    void RemoveControl(TControl* control);
    TGraphicControl* GraphicControlAt(int x, int y) const;
    bool ContainerMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void PaintContainer();

    static LRESULT CALLBACK SubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
    WNDPROC defaultProc_ = nullptr;
    bool container_ = false;
    bool destroying_ = false;
    std::vector<TControl*> controls_;
    TGraphicControl* pressed_ = nullptr;
};
