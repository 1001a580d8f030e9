/*
 * Shows a folder path and its sub-folders as one flat, indented list that the control draws
 * itself. BuildList turns directory_ into items_: rows 0 to openIndex_ spell the path, the rows
 * after them are the sub-folders. The list box is told only the number of rows, so DrawItem and
 * PathOfItem look rows up in items_. A double-click runs Notify, PathOfItem and SetDirectory,
 * which rebuilds the rows before it fires OnChange.
 */
#include "app/forms/directory_list_box.h"

#include <algorithm>

#include "app/forms/trace.h"
#include "platform/exceptions.h"

namespace {

std::string CurrentDirectory() {
    // The first call counts the terminator and the second does not, so C:\Work gives 8, then 7. If
    // the folder has become a longer one in between, the length is not below needed and the result
    // is empty.
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    std::string path(needed, '\0');
    DWORD length = GetCurrentDirectoryA(needed, path.data());
    path.resize(length < needed ? length : 0);
    return path;
}

std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::string pattern = folder + (folder.back() == '\\' ? "" : "\\") + "*.*";
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // Hidden and system folders are left out, as the system's own lists do.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        names.push_back(name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    // LBS_NODATA rules out a sorting list box, so the order on screen is the one made here,
    // without regard to case.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    return names;
}

// A small folder picture: open folders lie tilted, closed ones flat.
void DrawFolder(HDC dc, int x, int y, bool open) {
    COLORREF outline = RGB(128, 96, 0);
    COLORREF fill = RGB(255, 214, 92);
    TGdiObject pen(CreatePen(PS_SOLID, 1, outline));
    TGdiObject brush(CreateSolidBrush(fill));
    TSelectObject selectPen(dc, pen.Get());
    TSelectObject selectBrush(dc, brush.Get());
    POINT tab[] = {{x + 1, y + 3}, {x + 5, y + 3}, {x + 6, y + 4}, {x + 13, y + 4}, {x + 13, y + 12}, {x + 1, y + 12}};
    Polygon(dc, tab, 6);
    if (open) {
        TGdiObject lid(CreateSolidBrush(RGB(255, 236, 160)));
        TSelectObject selectLid(dc, lid.Get());
        POINT front[] = {{x + 3, y + 6}, {x + 15, y + 6}, {x + 13, y + 12}, {x + 1, y + 12}};
        Polygon(dc, front, 4);
    }
}

}  // namespace

std::string DriveCurrentFolder(char letter) {
    char drive[3] = {letter, ':', '\0'};
    char buffer[MAX_PATH];
    char* filePart = nullptr;
    // A letter and colon without a backslash resolve to that drive's current folder. A result of
    // MAX_PATH or more is the size needed, not a path length, so it falls back to the root as a
    // failure does.
    DWORD length = GetFullPathNameA(drive, MAX_PATH, buffer, &filePart);
    if (length == 0 || length >= MAX_PATH) return std::string{letter, ':', '\\'};
    std::string folder(buffer, length);
    // Some systems end it with a backslash; only a root keeps one.
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    return folder;
}

TDirectoryListBox::TDirectoryListBox(TWinControl* parent) : TWinControl(parent) {
    color_ = clWindow;
    CreateHandle("LISTBOX",
                 WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_NODATA,
                 WS_EX_CLIENTEDGE);
    SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, kItemHeight);
    directory_ = CurrentDirectory();
    BuildList();
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    // Throws before directory_ or items_ is touched. On success the path is read back, so a
    // relative argument becomes a full path.
    if (!SetCurrentDirectoryA(path.c_str())) throw EInOutError(static_cast<int>(GetLastError()));
    directory_ = CurrentDirectory();
    Trace("folder " + directory_);
    BuildList();
    if (OnChange) OnChange(this);
}

void TDirectoryListBox::SetDrive(char letter) { SetDirectory(DriveCurrentFolder(letter)); }

void TDirectoryListBox::BuildList() {
    items_.clear();
    std::string root = directory_.substr(0, std::min<size_t>(3, directory_.size()));
    items_.push_back({root, 0, true});
    size_t pos = root.size();
    while (pos < directory_.size()) {
        size_t next = directory_.find('\\', pos);
        if (next == std::string::npos) next = directory_.size();
        if (next > pos) items_.push_back({directory_.substr(pos, next - pos), static_cast<int>(items_.size()), true});
        pos = next + 1;
    }
    openIndex_ = static_cast<int>(items_.size()) - 1;
    int level = static_cast<int>(items_.size());
    for (const std::string& name : SubFolders(directory_)) items_.push_back({name, level, false});

    HWND list = Handle();
    // Drawing is held off while count and selection change; items_ must be filled by now, as
    // DrawItem reads it. WM_SETREDRAW does not repaint by itself, hence the InvalidateRect.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_SETCOUNT, items_.size(), 0);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(openIndex_), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

std::string TDirectoryListBox::PathOfItem(int index) const {
    // Rows past openIndex_ are siblings, so just the one name is added to directory_. With
    // C:\Work\Docs open, row 1 gives C:\Work and a row 3 named Old gives C:\Work\Docs\Old.
    if (index > openIndex_) {
        const std::string& name = items_[static_cast<size_t>(index)].Name;
        return directory_ + (directory_.back() == '\\' ? "" : "\\") + name;
    }
    std::string path = items_[0].Name;
    for (int i = 1; i <= index; ++i) {
        if (path.back() != '\\') path += '\\';
        path += items_[static_cast<size_t>(i)].Name;
    }
    return path;
}

bool TDirectoryListBox::Notify(WORD code) {
    if (code != LBN_DBLCLK) return false;
    LRESULT index = SendMessageA(Handle(), LB_GETCURSEL, 0, 0);
    if (index == LB_ERR || index < 0 || static_cast<size_t>(index) >= items_.size()) return true;
    SetDirectory(PathOfItem(static_cast<int>(index)));
    return true;
}

bool TDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& item) {
    // An item number of -1 asks for the focus mark of an empty list, where there is no row to
    // draw.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= items_.size()) return true;
    const TItem& entry = items_[item.itemID];
    HDC dc = item.hDC;
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillSolid(dc, item.rcItem, ColorToRGB(color_));
    // Each level moves 8 pixels right: at level 2 the folder starts at left + 18 and the text box
    // at left + 36.
    int x = item.rcItem.left + 2 + entry.Level * 8;
    DrawFolder(dc, x, item.rcItem.top + 1, entry.Open);
    TSelectObject font(dc, FontFor(font_));
    SIZE textSize{0, 0};
    std::string text = entry.Name;
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &textSize);
    RECT textRect{x + 18, item.rcItem.top, x + 18 + textSize.cx + 4, item.rcItem.bottom};
    if (selected) FillSolid(dc, textRect, ColorToRGB(clHighlight));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(selected ? clHighlightText : font_.Color));
    RECT inner = textRect;
    inner.left += 2;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &textRect);
    return true;
}
