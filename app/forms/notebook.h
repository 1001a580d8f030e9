// A set of pages without tabs: one page is visible at a time. OnPageChanged runs
// after a newly active page has become visible.
#pragma once

#include <string>
#include <vector>

#include "app/forms/control.h"

class TPage : public TWinControl {
public:
    TPage(TWinControl* notebook, const std::string& name);
};

class TNotebook : public TWinControl {
public:
    TNotebook(TWinControl* parent, const std::vector<std::string>& pageNames);

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TPage* Page(int index) const { return pages_.at(static_cast<size_t>(index)); }
    TPage* Page(const std::string& name) const;

    int PageIndex() const { return pageIndex_; }
    // Does nothing for the active page or an index outside the set.
    void SetPageIndex(int index);
    // The name (caption) of the active page.
    std::string ActivePage() const;
    void SetActivePage(const std::string& name);

    TNotifyEvent OnPageChanged;

protected:
    void BoundsChanged() override;

private:
    std::vector<TPage*> pages_;
    int pageIndex_ = -1;
};
