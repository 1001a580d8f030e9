// WindowDump serves the wizard's GUI tests, which drive windows of another process and
// can read only captions through X: with VARNEL_WINDOW_DUMP holding a caption it finds
// the visible top-level window of that caption and writes, into the file named by
// VARNEL_WINDOW_OUT, the lines
//   caption|<its caption>
//   owner|<the caption of the window that owns it, empty when none>
//   <control identifier>|<control text>     one per child window, in z-order
// Line breaks inside a text become blanks, so every control keeps one line.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Through WM_GETTEXT, which the system carries across processes: an edit box keeps
// its text to itself, so the plain window text could be stale.
std::string TextOf(HWND window) {
    std::vector<char> buffer(4096, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied)) {
        GetWindowTextA(window, buffer.data(), static_cast<int>(buffer.size()));
    }
    std::string text(buffer.data());
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

struct TSearch {
    std::string Caption;
    HWND Found = nullptr;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TSearch*>(data);
    if (IsWindowVisible(window) && TextOf(window) == search->Caption) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

TEST(WindowDump, Print) {
    const char* caption = std::getenv("VARNEL_WINDOW_DUMP");
    const char* out = std::getenv("VARNEL_WINDOW_OUT");
    if (!caption || !out) GTEST_SKIP() << "only for the GUI tests";
    TSearch search{caption};
    EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
    ASSERT_NE(search.Found, nullptr) << "no visible window '" << caption << "'";

    std::ofstream lines(out, std::ios::binary);
    lines << "caption|" << TextOf(search.Found) << '\n';
    HWND owner = GetWindow(search.Found, GW_OWNER);
    lines << "owner|" << (owner ? TextOf(owner) : std::string()) << '\n';
    std::vector<HWND> children;
    EnumChildWindows(search.Found, CollectChild, reinterpret_cast<LPARAM>(&children));
    // Direct children only: a dialog's controls, not what they may hold inside.
    for (HWND child : children)
        if (GetParent(child) == search.Found) lines << GetDlgCtrlID(child) << '|' << TextOf(child) << '\n';
}

}  // namespace
