/*
 * Ties control objects to their windows. CreateHandle makes a window, stores the object's pointer
 * in a window property and puts SubclassProc in front of the window's own procedure; SubclassProc
 * finds the object again and calls its WndProc. Notifications that Windows sends to a parent are
 * handed back there to the child they concern. Graphic controls have no window: their container
 * paints them and works out which one was clicked. Setters store the value first and then call a
 * hook that applies it to the window, if there is one. A parent deletes its children.
 */
#include "app/forms/control.h"

#include <algorithm>

#include "app/forms/application.h"
#include "app/forms/form.h"
#include "platform/exceptions.h"

namespace {

// The window property that links a window to its object; it is removed before either of them is
// gone.
constexpr char kControlProperty[] = "VarnelControl";
constexpr char kContainerClass[] = "VarnelContainer";

// Identifiers of child windows start above the dialog command identifiers (IDOK...).
int NextControlId() {
    static int next = 1000;
    return next++;
}

void RegisterContainerClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Without this style the window would get no WM_LBUTTONDBLCLK, and DblClick would not run.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kContainerClass;
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw Exception("Cannot register the window class (system error " + std::to_string(GetLastError()) + ")");
    }
    registered = true;
}

}  // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TWinControl* parent) : parent_(parent) {
    // Font and colour are copied once; setting the parent's later does not by itself change the
    // child.
    if (parent_) {
        font_ = parent_->font_;
        color_ = parent_->color_;
        parent_->InsertControl(this);
    }
}

TControl::~TControl() { DetachFromParent(); }

void TControl::DetachFromParent() {
    // A parent being destroyed has already taken this control out of its list, so there is nothing
    // left to remove.
    if (parent_ && !parent_->destroying_) parent_->RemoveControl(this);
    parent_ = nullptr;
}

// Climbs to the topmost control. The result is null when that is not a form, and a form without a
// parent gets itself.
TCustomForm* TControl::ParentForm() const {
    const TControl* control = this;
    while (control->parent_) control = control->parent_;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsChanged();
}

void TControl::SetVisible(bool visible) {
    // Setting the same state again calls no hook, so focus is not moved and the window is not
    // shown or hidden a second time.
    if (visible_ == visible) return;
    visible_ = visible;
    VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    EnabledChanged();
}

void TControl::SetCaption(const std::string& caption) {
    caption_ = caption;
    CaptionChanged();
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    FontChanged();
}

void TControl::SetColor(TColor color) {
    color_ = color;
    ColorChanged();
}

// ---------------------------------------------------------------- TGraphicControl

TGraphicControl::TGraphicControl(TWinControl* parent) : TControl(parent) {}

void TGraphicControl::Invalidate() {
    if (!parent_ || !parent_->Handle()) return;
    RECT r = BoundsRect();
    InvalidateRect(parent_->Handle(), &r, TRUE);
}

void TGraphicControl::Repaint() {
    Invalidate();
    // Paints at once instead of waiting until the message queue is empty.
    if (parent_ && parent_->Handle()) UpdateWindow(parent_->Handle());
}

void TGraphicControl::InvalidateParent() {
    if (!parent_ || !parent_->Handle()) return;
    // Both places need painting: the old one to wipe the picture left there, the new one to show
    // it. lastBounds_ then remembers the new place for the next move.
    InvalidateRect(parent_->Handle(), &lastBounds_, TRUE);
    lastBounds_ = BoundsRect();
    InvalidateRect(parent_->Handle(), &lastBounds_, TRUE);
}

void TGraphicControl::Click() {
    if (OnClick) OnClick(this);
}

void TGraphicControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TWinControl* parent) : TControl(parent) {}

TWinControl::~TWinControl() {
    // Set before the first child goes, because each child's destructor checks it in
    // DetachFromParent.
    destroying_ = true;
    while (!controls_.empty()) {
        TControl* control = controls_.back();
        // Taken off the list before it is deleted, so the list never holds a dead pointer; the
        // child added last goes first.
        controls_.pop_back();
        delete control;
    }
    if (handle_) {
        // The derived parts of this object are gone already: the window's last
        // messages go straight to its original procedure.
        HWND window = handle_;
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
        // Without the property, FromHandle can no longer lead a parent's WndProc to this
        // half-destroyed object.
        RemovePropA(window, kControlProperty);
        handle_ = nullptr;
        DestroyWindow(window);
    }
}

// Null for a window that carries no such property, which is how callers tell foreign windows from
// ours.
TWinControl* TWinControl::FromHandle(HWND window) {
    if (!window) return nullptr;
    return static_cast<TWinControl*>(GetPropA(window, kControlProperty));
}

void TWinControl::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // Otherwise the next button release would compare its target with a control that is gone.
    if (pressed_ == control) pressed_ = nullptr;
}

// Called from the constructors of derived classes. A parent has to have its window already, since
// a WS_CHILD window cannot be created without one. Bounds, caption, visibility and enabled state
// set earlier go into the new window.
void TWinControl::CreateHandle(const char* className, DWORD style, DWORD exStyle) {
    HWND parentWindow = parent_ ? parent_->Handle() : nullptr;
    HMENU id = nullptr;
    if (parent_) {
        style |= WS_CHILD | WS_CLIPSIBLINGS;
        id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId()));
    }
    if (visible_) style |= WS_VISIBLE;
    if (!enabled_) style |= WS_DISABLED;
    handle_ = CreateWindowExA(exStyle, className, caption_.c_str(), style, left_, top_, width_, height_,
                              parentWindow, id, GetModuleHandleA(nullptr), nullptr);
    if (!handle_) {
        throw Exception("Cannot create a window of class " + std::string(className) + " (system error " +
                        std::to_string(GetLastError()) + ")");
    }
    // The property comes before the new procedure, which needs it to find the object. Messages
    // sent during CreateWindowExA came before both, so WndProc does not see WM_CREATE.
    SetPropA(handle_, kControlProperty, this);
    defaultProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::SubclassProc)));
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font_)), FALSE);
}

void TWinControl::CreateContainerHandle(DWORD style, DWORD exStyle) {
    RegisterContainerClass();
    container_ = true;
    // WS_CLIPCHILDREN keeps the background fill from painting over child windows;
    // WS_EX_CONTROLPARENT lets the Tab key go on into the children.
    CreateHandle(kContainerClass, style | WS_CLIPCHILDREN, exStyle | WS_EX_CONTROLPARENT);
}

LRESULT CALLBACK TWinControl::SubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* control = FromHandle(window);
    if (!control) return DefWindowProcA(window, msg, wParam, lParam);
    // The last message a window gets, also when Windows destroys it along with its parent.
    // Clearing handle_ keeps the destructor from destroying it again, and the original procedure
    // is fetched first so that it can finish the message.
    if (msg == WM_NCDESTROY) {
        WNDPROC proc = control->defaultProc_;
        RemovePropA(window, kControlProperty);
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
        control->handle_ = nullptr;
        return CallWindowProcA(proc, window, msg, wParam, lParam);
    }
    // Our exceptions must not unwind through the system's frames: whatever escapes a
    // handler ends here and is shown in the error box.
    try {
        return control->WndProc(msg, wParam, lParam);
    } catch (...) {
        Application.HandleException();
        return 0;
    }
}

LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(defaultProc_, handle_, msg, wParam, lParam);
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // lParam is zero when the command came from a menu or an accelerator and not from a
        // control.
        if (lParam) {
            if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
                if (child->Notify(HIWORD(wParam))) return 0;
            }
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
            // A null brush means the child has no wish of its own, and the default handling picks
            // the colours.
            if (HBRUSH brush = child->CtlColor(reinterpret_cast<HDC>(wParam))) {
                return reinterpret_cast<LRESULT>(brush);
            }
        }
        break;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (TWinControl* child = FromHandle(item->hwndItem)) {
            if (child->DrawItem(*item)) return TRUE;
        }
        break;
    }
    default:
        break;
    }
    // Only windows made by CreateContainerHandle paint and click for graphic controls; the others
    // go straight to their original procedure.
    if (container_) {
        LRESULT result = 0;
        if (ContainerMessage(msg, wParam, lParam, result)) return result;
    }
    return DefaultHandler(msg, wParam, lParam);
}

TGraphicControl* TWinControl::GraphicControlAt(int x, int y) const {
    // Controls added later lie on top.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        auto* graphic = dynamic_cast<TGraphicControl*>(*it);
        // Child windows are skipped because they get their own mouse messages; hidden and disabled
        // graphic controls let the click through to what lies below them.
        if (!graphic || !graphic->Visible() || !graphic->Enabled()) continue;
        RECT r = graphic->BoundsRect();
        POINT p{x, y};
        if (PtInRect(&r, p)) return graphic;
    }
    return nullptr;
}

// True means that result is the final answer and the default handler is skipped. The mouse button
// cases return false even after a click was handled, so the default handling still follows.
bool TWinControl::ContainerMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(handle_, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, BrushFor(color_));
        result = 1;
        return true;
    }
    case WM_PAINT:
        PaintContainer();
        result = 0;
        return true;
    case WM_LBUTTONDOWN:
        // The cast to short keeps the sign: a coordinate word of 0xFFFF is -1, just outside the
        // window, and not 65535.
        pressed_ = GraphicControlAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return false;
    case WM_LBUTTONUP: {
        TGraphicControl* target = GraphicControlAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        TGraphicControl* pressed = pressed_;
        // Cleared before Click runs, since a handler may open a modal loop or delete the control.
        // Click needs press and release on the same control; sliding off before letting go cancels
        // it.
        pressed_ = nullptr;
        if (target && target == pressed) target->Click();
        return false;
    }
    case WM_LBUTTONDBLCLK: {
        if (TGraphicControl* target =
                GraphicControlAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))) {
            // The second release of a double click also counts as a click, so the order is Click,
            // DblClick, Click. Setting this before DblClick lets RemoveControl clear it if the
            // handler deletes the control.
            pressed_ = target;
            target->DblClick();
        }
        return false;
    }
    case WM_SETCURSOR:
        // Child windows pass this message up to their parent, so wParam is checked to act only for
        // the container's own client area. A control without a cursor leaves the choice to the
        // default handling.
        if (reinterpret_cast<HWND>(wParam) == handle_ && LOWORD(lParam) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(handle_, &p);
            if (TGraphicControl* target = GraphicControlAt(p.x, p.y)) {
                if (HCURSOR cursor = target->Cursor()) {
                    SetCursor(cursor);
                    result = TRUE;
                    return true;
                }
            }
        }
        return false;
    default:
        (void)wParam;
        return false;
    }
}

// Paints the container's own picture first and then the graphic controls in the order they were
// added, so later ones cover earlier ones; GraphicControlAt searches the other way round to match.
void TWinControl::PaintContainer() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle_, &ps);
    PaintWindow(dc);
    for (TControl* control : controls_) {
        auto* graphic = dynamic_cast<TGraphicControl*>(control);
        if (!graphic || !graphic->Visible()) continue;
        RECT bounds = graphic->BoundsRect();
        RECT overlap;
        if (!IntersectRect(&overlap, &bounds, &ps.rcPaint)) continue;
        // The clip below can only narrow and the origin moves, so the next control needs the
        // earlier state of the DC back.
        TSaveDC saved(dc);
        // The clip has to come before the origin moves, because its bounds are in window
        // coordinates. For a control at 30, 20 the other order would clip at 60, 40.
        IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        SetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
        graphic->Paint(dc);
    }
    EndPaint(handle_, &ps);
}

// Asks the window and not caption_, since the text there can change without SetCaption, as when
// the user types. The extra character holds the closing zero and is cut off afterwards.
std::string TWinControl::Caption() const {
    if (!handle_) return caption_;
    int length = GetWindowTextLengthA(handle_);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(handle_, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
    return text;
}

void TWinControl::Invalidate() {
    if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TWinControl::Repaint() {
    if (!handle_) return;
    // Children are repainted too: a memo or a page must show its new state now.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TWinControl::Update() {
    if (handle_) UpdateWindow(handle_);
}

void TWinControl::SetFocus() {
    if (handle_) ::SetFocus(handle_);
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

bool TWinControl::ContainsFocus() const {
    HWND focus = GetFocus();
    // IsChild also covers windows nested deeper, so focus anywhere inside counts.
    return handle_ && focus && (focus == handle_ || IsChild(handle_, focus));
}

// Called before the window is hidden or disabled, so that the keyboard focus does not stay on
// something that can no longer use it. Nothing happens when the focus is elsewhere or the control
// is the form itself.
void TWinControl::MoveFocusAway() {
    TCustomForm* form = ParentForm();
    if (!form || form == this || !ContainsFocus()) return;
    HWND next = GetNextDlgTabItem(form->Handle(), GetFocus(), FALSE);
    // The search can come back to this control or to something inside it when there is no other
    // tab stop; the form itself then takes the focus.
    if (next && next != handle_ && !IsChild(handle_, next)) {
        ::SetFocus(next);
    } else {
        ::SetFocus(form->Handle());
    }
}

void TWinControl::BoundsChanged() {
    // The flags leave the stacking order and the active window as they are.
    if (handle_) SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::VisibleChanged() {
    if (!handle_) return;
    if (!visible_) MoveFocusAway();
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(handle_, visible_ ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::EnabledChanged() {
    if (!handle_) return;
    if (!enabled_) MoveFocusAway();
    EnableWindow(handle_, enabled_ ? TRUE : FALSE);
}

void TWinControl::CaptionChanged() {
    if (handle_) SetWindowTextA(handle_, caption_.c_str());
}

void TWinControl::FontChanged() {
    if (handle_) SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font_)), TRUE);
}
