/*
 * Keeps a stack of equally sized child pages, of which the one at pageIndex_ is shown. Switching
 * by name ends in SetPageIndex, which moves the focus, swaps the visibility, stores the index and
 * then notifies. A notebook made without names keeps the index at -1.
 */
#include "app/forms/notebook.h"

#include "app/forms/form.h"

TPage::TPage(TWinControl* notebook, const std::string& name) : TWinControl(notebook) {
    caption_ = name;
    // Pages start hidden; the notebook shows the first one once all exist.
    visible_ = false;
    CreateContainerHandle(0, 0);
}

TNotebook::TNotebook(TWinControl* parent, const std::vector<std::string>& pageNames) : TWinControl(parent) {
    CreateContainerHandle(0, 0);
    for (const std::string& name : pageNames) pages_.push_back(new TPage(this, name));
    if (!pages_.empty()) {
        pageIndex_ = 0;
        pages_[0]->SetVisible(true);
    }
}

TPage* TNotebook::Page(const std::string& name) const {
    for (TPage* page : pages_) {
        if (page->Caption() == name) return page;
    }
    return nullptr;
}

void TNotebook::BoundsChanged() {
    TWinControl::BoundsChanged();
    // Hidden pages are resized too, so a switch needs no layout.
    for (TPage* page : pages_) page->SetBounds(0, 0, width_, height_);
}

void TNotebook::SetPageIndex(int index) {
    if (index == pageIndex_ || index < 0 || index >= PageCount()) return;
    TPage* oldPage = pageIndex_ >= 0 ? pages_[static_cast<size_t>(pageIndex_)] : nullptr;
    // The focus must not stay on a control of the page that disappears.
    if (oldPage && oldPage->ContainsFocus()) SetFocus();
    TPage* newPage = pages_[static_cast<size_t>(index)];
    newPage->SetVisible(true);
    // Both pages are visible for a moment, so the new one is raised above the old before that is
    // hidden.
    SetWindowPos(newPage->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (oldPage) oldPage->SetVisible(false);
    // Stored before the event, so that a handler asking for ActivePage gets the new page.
    pageIndex_ = index;
    if (OnPageChanged) OnPageChanged(this);
}

std::string TNotebook::ActivePage() const {
    if (pageIndex_ < 0) return std::string();
    return pages_[static_cast<size_t>(pageIndex_)]->Caption();
}

// The first page of that name wins; an unknown name changes nothing.
void TNotebook::SetActivePage(const std::string& name) {
    for (int i = 0; i < PageCount(); ++i) {
        if (pages_[static_cast<size_t>(i)]->Caption() == name) {
            SetPageIndex(i);
            return;
        }
    }
}
