/*
 * Builds a message box from scratch for each call: a system icon, word-wrapped text and a centred
 * row of buttons on a form that lives on the stack. MessageDlg measures the text first, since the
 * client size and the place of the button row are derived from it. The icon and the text are
 * painted by small graphic controls parented to the form. Each button carries a modal result,
 * which comes back through ShowModal as the answer.
 */
#include "app/forms/message_dialog.h"

#include <vector>

#include "app/forms/button.h"
#include "app/forms/form.h"
#include "app/forms/label.h"
#include "app/forms/trace.h"

namespace {

const char* CaptionOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtError: return "Chyba";
    case TMsgDlgType::mtInformation: return "Informace";
    case TMsgDlgType::mtConfirmation: return "Dotaz";
    }
    return "";
}

LPCSTR IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtError: return reinterpret_cast<LPCSTR>(IDI_HAND);
    case TMsgDlgType::mtInformation: return reinterpret_cast<LPCSTR>(IDI_ASTERISK);
    case TMsgDlgType::mtConfirmation: return reinterpret_cast<LPCSTR>(IDI_QUESTION);
    }
    // Without a name LoadIconA yields no icon, and TIconImage::Paint then draws nothing.
    return nullptr;
}

// The system icon of the box, painted by the form.
class TIconImage : public TGraphicControl {
public:
    // A null instance asks for a system icon. Such icons are shared and must not be destroyed, so
    // the class has no destructor for icon_.
    TIconImage(TWinControl* parent, LPCSTR icon) : TGraphicControl(parent), icon_(LoadIconA(nullptr, icon)) {
        enabled_ = false;
    }
    void Paint(HDC dc) override {
        if (icon_) DrawIcon(dc, 0, 0, icon_);
    }

private:
    HICON icon_;
};

class TMessageForm : public TCustomForm {
public:
    TMessageForm() : TCustomForm(true) {}
};

// Multi-line text painted by the form, as one label cannot wrap.
class TMessageText : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // DT_CALCRECT draws nothing: it sets r.bottom to the height of the wrapped text and r.right to
    // its widest line, which can exceed maxWidth when a single word does. The font and the
    // wrapping flags must match those in Paint, or the text would break elsewhere and no longer
    // fit the measured size.
    SIZE Measure(int maxWidth) {
        TWindowDC screen(nullptr, false);
        TSelectObject font(screen.Get(), FontFor(font_));
        RECT r{0, 0, maxWidth, 0};
        DrawTextA(screen.Get(), caption_.c_str(), static_cast<int>(caption_.size()), &r,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        return SIZE{r.right, r.bottom};
    }
    void Paint(HDC dc) override {
        RECT r{0, 0, width_, height_};
        TSelectObject font(dc, FontFor(font_));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(font_.Color));
        DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r,
                  DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    }
};

}  // namespace

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) {
    struct TButtonKind {
        TMsgDlgButton Button;
        const char* Text;
        int Result;
    };
    // The table's order is the order on screen, from left to right, and so decides which button is
    // the default and which one answers Esc. For mbYes | mbNo (3) the loop below picks the first
    // two rows.
    static const TButtonKind kButtons[] = {
        {mbYes, "&Ano", mrYes},
        {mbNo, "&Ne", mrNo},
        {mbOK, "OK", mrOk},
    };

    TMessageForm form;
    form.SetCaption(CaptionOf(type));
    form.SetPosition(TPosition::poScreenCenter);

    // Measures in dialog units of the form's font, as the system's boxes do.
    SIZE unit = AverageCharSize(form.Font());
    // MulDiv rounds to the nearest pixel: with an average width of 6, dx(8) is 12 and dx(50) is
    // 75; with 7, dx(50) is 87.5, rounded to 88.
    auto dx = [&](int units) { return MulDiv(units, unit.cx, 4); };
    auto dy = [&](int units) { return MulDiv(units, unit.cy, 8); };
    const int horzMargin = dx(8), vertMargin = dy(8), horzSpacing = dx(10), vertSpacing = dy(10);
    // Buttons grow with the font but never fall below 75 by 23 pixels.
    const int buttonWidth = dx(50) > 75 ? dx(50) : 75;
    const int buttonHeight = dy(14) > 23 ? dy(14) : 23;
    const int buttonSpacing = dx(4);
    const int iconSize = 32;

    auto* icon = new TIconImage(&form, IconOf(type));
    icon->SetBounds(horzMargin, vertMargin, iconSize, iconSize);

    auto* text = new TMessageText(&form);
    text->SetCaption(message);
    // Text wraps at half the screen's width; shorter text keeps its own width and makes a narrower
    // box.
    SIZE textSize = text->Measure(GetSystemMetrics(SM_CXSCREEN) / 2);
    int textLeft = horzMargin + iconSize + horzSpacing;
    text->SetBounds(textLeft, vertMargin, textSize.cx, textSize.cy);

    std::vector<const TButtonKind*> shown;
    for (const TButtonKind& kind : kButtons) {
        if (buttons & kind.Button) shown.push_back(&kind);
    }
    // There is one gap fewer than there are buttons. The test for an empty list keeps the unsigned
    // size() - 1 from wrapping round.
    int buttonsWidth = static_cast<int>(shown.size()) * buttonWidth +
                       (shown.empty() ? 0 : static_cast<int>(shown.size() - 1) * buttonSpacing);
    int contentHeight = textSize.cy > iconSize ? textSize.cy : iconSize;
    int clientWidth = textLeft + textSize.cx + horzMargin;
    // A short text may be narrower than the button row. With a unit width of 6 and a text 40 wide,
    // the text asks for 59 + 40 + 12 = 111, but two buttons need 156 + 24 = 180, so the box is 180
    // wide and the row starts at 12.
    if (buttonsWidth + 2 * horzMargin > clientWidth) clientWidth = buttonsWidth + 2 * horzMargin;
    int buttonTop = vertMargin + contentHeight + vertSpacing;
    form.SetClientSize(clientWidth, buttonTop + buttonHeight + vertMargin);

    int x = (clientWidth - buttonsWidth) / 2;
    TButton* first = nullptr;
    for (size_t i = 0; i < shown.size(); ++i) {
        auto* button = new TButton(&form);
        button->SetCaption(shown[i]->Text);
        button->SetBounds(x, buttonTop, buttonWidth, buttonHeight);
        button->SetModalResult(shown[i]->Result);
        if (i == 0) {
            first = button;
            button->SetDefault(true);
        }
        // A lone button is both first and last, so it takes Enter and Esc alike.
        if (i + 1 == shown.size()) button->SetCancel(true);
        x += buttonWidth + buttonSpacing;
    }
    if (first) form.SetActiveControl(first);

    Trace(std::string("box ") + CaptionOf(type) + ": " + message);
    // With no buttons shown there is no last answer to substitute, and mrCancel is returned as it
    // is.
    int result = form.ShowModal();
    // Esc or the close box give the last button's answer.
    if (result == mrCancel && !shown.empty() && shown.back()->Result != mrCancel) result = shown.back()->Result;
    Trace("answer " + std::to_string(result));
    return result;
}
