// A push button; may be its form's default button (Enter) or cancel button (Esc),
// and may close a modal form with a result.
#pragma once

#include "app/forms/control.h"

class TButton : public TWinControl {
public:
    explicit TButton(TWinControl* parent);

    void SetDefault(bool isDefault);
    void SetCancel(bool isCancel);
    void SetModalResult(int result) { modalResult_ = result; }
    int ModalResult() const { return modalResult_; }

    // What a click does: sets the form's modal result, then runs OnClick.
    virtual void Click();

    TNotifyEvent OnClick;

protected:
    // For buttons that draw themselves.
    TButton(TWinControl* parent, DWORD extraStyle);
    bool Notify(WORD code) override;

private:
    int modalResult_ = 0;
};
