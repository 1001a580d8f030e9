/*
 * Builds a small modal form in code, runs it and hands back the typed text. InputQuery does the
 * work and changes value only on OK. InputBox relies on that and can ignore the result, because
 * after a cancel its copy still holds the default.
 */
#include "app/forms/input_box.h"

#include "app/forms/button.h"
#include "app/forms/edit.h"
#include "app/forms/form.h"
#include "app/forms/label.h"
#include "app/forms/trace.h"

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    TCustomForm form(true);
    form.SetCaption(caption);
    form.SetPosition(TPosition::poScreenCenter);

    SIZE unit = AverageCharSize(form.Font());
    // Positions are in dialog units, a quarter of the average character width and an eighth of its
    // height, so the layout follows the font. With 6 by 13 characters dx(8) is 12 and dy(19) is
    // 31.
    auto dx = [&](int units) { return MulDiv(units, unit.cx, 4); };
    auto dy = [&](int units) { return MulDiv(units, unit.cy, 8); };

    auto* label = new TLabel(&form);
    label->SetCaption(prompt);
    label->SetBounds(dx(8), dy(8), 0, 0);
    // Comes after SetBounds, as it replaces the zero size with that of the prompt.
    label->SetAutoSize(true);

    auto* edit = new TEdit(&form);
    int editTop = dy(19);
    edit->SetBounds(dx(8), editTop, dx(164), unit.cy + 8);
    edit->SetText(value);
    // The default starts out selected, so typing replaces it.
    edit->SelectAll();

    int buttonTop = editTop + unit.cy + 8 + dy(11);
    // The units have a floor in pixels, so a small font does not shrink the buttons below 75 by
    // 25.
    int buttonWidth = dx(50) > 75 ? dx(50) : 75;
    int buttonHeight = dy(14) > 25 ? dy(14) : 25;
    auto* ok = new TButton(&form);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(dx(38), buttonTop, buttonWidth, buttonHeight);
    auto* cancel = new TButton(&form);
    cancel->SetCaption("Storno");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(dx(92), buttonTop, buttonWidth, buttonHeight);

    // The height follows from the pieces above: with 6 by 13 characters the buttons start at 70
    // and are 25 high, and a margin of 10 makes 105.
    form.SetClientSize(dx(180), buttonTop + buttonHeight + dy(6));
    form.SetActiveControl(edit);

    Trace("input " + caption + ": " + prompt);
    bool accepted = form.ShowModal() == mrOk;
    // The text is read while the form, a local, still exists.
    if (accepted) value = edit->Text();
    Trace(std::string("input-result ") + (accepted ? "ok " : "cancel ") + value);
    return accepted;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText) {
    std::string value = defaultText;
    InputQuery(caption, prompt, value);
    return value;
}
