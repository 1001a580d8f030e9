// The engine's dialogs as real windows: each template dialog opens with its texts,
// centred on the desktop, and ends with the documented result for Enter, Escape, the
// close box and each button; the message box gets the caption and buttons of its
// kind and button set. A driver thread finds the dialog the test thread is running,
// reads it, saves a picture of it into the test artifacts and then presses a key or
// button, as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "archiver/support/dialog_texts.h"
#include "archiver/support/dialogs.h"
#include "resources/archiver_resource.h"

namespace {

// What the driver saw of a dialog before it acted.
struct Snapshot {
    // Stays false when no dialog turned up in time; the other fields then keep their defaults, so
    // tests assert this one before trusting them.
    bool found = false;
    std::string className;
    std::string caption;
    std::map<int, std::string> items;  // control identifier -> text
    std::vector<int> buttons;          // identifiers of the push buttons, in z-order
    RECT rect{};
    RECT desktop{};
    HWND owner = nullptr;
    HWND focus = nullptr;
    // The window is gone by the time a test looks at this handle, so it serves only for comparison
    // with focus.
    HWND edit = nullptr;
    LONG editStyle = 0;
    HICON icon = nullptr;  // the first icon static's icon
};

// Wine maps the Unix root to drive Z:, which makes the Unix path usable once its slashes are
// turned.
std::string ArtifactPath(const std::string& name) {
    std::string path = std::string("Z:") + VARNEL_ARTIFACTS + "/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The window's client area as it is drawn, into a 24-bit bottom-up BMP. (Without a
// window manager on the virtual display nobody draws the frame, and PrintWindow under
// Wine draws only the dialog's background, so the picture is read from the client
// area's own DC; the caption is checked as text.)
void SaveWindowPicture(HWND window, const std::string& name) {
    RECT r{};
    GetClientRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Leaves before any bitmap or memory DC exists, so only the sizes have been asked for and
    // nothing needs releasing.
    if (width <= 0 || height <= 0) return;
    // Despite its name this is the DC of the window's client area. It goes back with ReleaseDC,
    // while the memory DC made from it is deleted.
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the window's DC, not the memory DC: a new memory DC holds a monochrome
    // bitmap, and the picture would lose its colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // GetDIBits requires a bitmap that is not selected into a DC, and DeleteObject fails on a
    // selected one, so the former bitmap goes back first.
    SelectObject(memory, old);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of four bytes. A width of 101 gives 303 bytes, and (303 +
    // 3) & ~3 makes 304.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::vector<unsigned char> pixels(stride * static_cast<DWORD>(height));
    // The bare header can stand in for a BITMAPINFO because a 24-bit BI_RGB picture has no colour
    // table to be written behind it.
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);

    BITMAPFILEHEADER file{};
    // The letters "BM" as a little-endian word.
    file.bfType = 0x4D42;
    // Pixels follow the two headers directly: 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    // A picture that cannot be opened for writing is left out quietly; no expectation depends on
    // it.
    if (FILE* f = std::fopen(ArtifactPath(name).c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, f);
        std::fwrite(&info, sizeof info, 1, f);
        std::fwrite(pixels.data(), 1, pixels.size(), f);
        std::fclose(f);
    }
}

std::string TextOf(HWND window) {
    // Longer texts are cut to 1023 characters. The driver calls this for a window of another
    // thread, so the answer comes only while that thread handles messages, as a running dialog
    // does.
    char buffer[1024] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

std::string ClassOf(HWND window) {
    char buffer[64] = {};
    GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

// Enumeration callback: p points to the HWND to fill in, and FALSE ends the search at the first
// match. #32770 is the system's dialog class, which message boxes share, so one search serves
// both.
BOOL CALLBACK FindDialogWindow(HWND w, LPARAM p) {
    if (IsWindowVisible(w) && ClassOf(w) == "#32770") {
        *reinterpret_cast<HWND*>(p) = w;
        return FALSE;
    }
    return TRUE;
}

// The first visible dialog window of the thread, within ten seconds.
HWND WaitForDialog(DWORD thread) {
    for (int i = 0; i < 500; ++i) {
        HWND found = nullptr;
        EnumThreadWindows(thread, FindDialogWindow, reinterpret_cast<LPARAM>(&found));
        if (found) return found;
        Sleep(20);
    }
    return nullptr;
}

// Runs on the driver thread while the dialog is still open, and has to finish before the action,
// which destroys the windows being read.
Snapshot Read(HWND dialog, DWORD thread) {
    Snapshot s;
    s.found = true;
    s.className = ClassOf(dialog);
    s.caption = TextOf(dialog);
    GetWindowRect(dialog, &s.rect);
    GetWindowRect(GetDesktopWindow(), &s.desktop);
    s.owner = GetWindow(dialog, GW_OWNER);
    // GetFocus would report only the calling thread's own focus, so the dialog thread's is asked
    // for by its identifier.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    if (GetGUIThreadInfo(thread, &gui)) s.focus = gui.hwndFocus;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        const std::string cls = ClassOf(child);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        // The static type is a number in the low style bits, not a flag, so it is masked out and
        // compared whole. Icon statics stay out of items.
        if (cls == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
            if (!s.icon) s.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
            continue;
        }
        // Children sharing an identifier overwrite one another; the last in z-order remains.
        s.items[id] = TextOf(child);
        if (cls == "Button") s.buttons.push_back(id);
        if (cls == "Edit") {
            s.edit = child;
            s.editStyle = style;
        }
    }
    return s;
}

// Posted, not sent, because the dialog's message loop is what turns Enter and Escape into button
// commands, and sent messages bypass it. The focused control gets the key, as from a keyboard; the
// dialog itself does if nothing has the focus.
void PressKey(HWND dialog, DWORD thread, WPARAM key) {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    HWND target = GetGUIThreadInfo(thread, &gui) && gui.hwndFocus ? gui.hwndFocus : dialog;
    PostMessageA(target, WM_KEYDOWN, key, 1);
    // Bits 30 and 31 mark a key that was down and is now released; the low word is a repeat count
    // of 1.
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

// How the driver ends a dialog.
struct Action {
    const char* name;
    std::function<void(HWND dialog, DWORD thread)> act;
};

Action Enter() { return {"Enter", [](HWND d, DWORD t) { PressKey(d, t, VK_RETURN); }}; }
Action Escape() { return {"Escape", [](HWND d, DWORD t) { PressKey(d, t, VK_ESCAPE); }}; }
// Enters one step earlier than CloseMessage: the default handling of SC_CLOSE sends WM_CLOSE.
Action CloseBox() { return {"close box", [](HWND d, DWORD) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }}; }
Action CloseMessage() { return {"WM_CLOSE", [](HWND d, DWORD) { PostMessageA(d, WM_CLOSE, 0, 0); }}; }
Action Click(int id) {
    // The identifier is captured by value, since Click has returned long before the driver runs
    // this.
    return {"button", [id](HWND d, DWORD) { PostMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); }};
}

// Runs dialog() on this thread while a driver thread reads the dialog, saves its
// picture (when named), optionally prepares it, and then acts.
template <class Dialog>
auto Drive(Dialog dialog, const Action& action, Snapshot& seen, const std::string& picture = {},
           std::function<void(HWND)> prepare = {}) {
    // Taken before the driver starts; inside the lambda the call would name the driver's own
    // thread.
    const DWORD thread = GetCurrentThreadId();
    std::thread driver([&] {
        HWND found = WaitForDialog(thread);
        // Gives up without acting, and seen.found remains false.
        if (!found) return;
        seen = Read(found, thread);  // the texts are set before the dialog shows
        if (!picture.empty()) {
            Sleep(300);  // let it paint
            SaveWindowPicture(found, picture);
        }
        // Comes after Read, so the snapshot keeps the opening texts even when prepare changes a
        // field.
        if (prepare) prepare(found);
        action.act(found, thread);
    });
    // Blocks in the dialog's modal loop until the driver's action ends it.
    auto result = dialog();
    // The driver writes to seen and to locals captured by reference, so it must be finished before
    // the caller reads them or this frame goes.
    driver.join();
    return result;
}

// DialogTexts() is shared by the whole program. Each test starts from default texts and puts back
// what it found, so a test may change them freely.
class WinDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DialogTexts();
        DialogTexts() = TDialogTexts{};
    }
    void TearDown() override { DialogTexts() = saved_; }

    static void ExpectCentred(const Snapshot& s) {
        const int w = s.rect.right - s.rect.left, h = s.rect.bottom - s.rect.top;
        // Whole-pixel division: a dialog 401 wide on a desktop of 1024 starts at 623 / 2 = 311.
        EXPECT_EQ(s.rect.left, ((s.desktop.right - s.desktop.left) - w) / 2);
        EXPECT_EQ(s.rect.top, ((s.desktop.bottom - s.desktop.top) - h) / 2);
    }

private:
    TDialogTexts saved_;
};

// The whole part counts days from 30 December 1899 and the fraction is the part of the day: 14 *
// 3600 + 7 * 60 + 9 = 50829 seconds.
const TDateTime kExistingDate = 45356 + 50829.0 / 86400;  // 2024-03-05 14:07:09
const TDateTime kNewDate = 45357.0;            // 2024-03-06, midnight

}  // namespace

TEST_F(WinDialogs, OverwriteQuestionShowsBothFilesAndEndsWithTheButtonPressed) {
    // A button's result is its own identifier, and Enter acts as Yes. Escape gives 2, the same as
    // Cancel, while both ways of closing the window give 0, so a caller can tell them apart.
    const struct {
        Action action;
        int result;
    } cases[] = {
        {Enter(), 6},          {Escape(), 2},       {CloseBox(), 0}, {CloseMessage(), 0},
        {Click(6), 6},         {Click(102), 102},   {Click(101), 101}, {Click(2), 2},
    };
    bool first = true;
    for (const auto& c : cases) {
        Snapshot s;
        int result = Drive([] { return QueryOverwrite("C:\\Program Files\\Varnel\\editor.exe", "editor.exe", 1234567, 2048,
                                                      kExistingDate, kNewDate); },
                           c.action, s, first ? "dialog_overwrite.bmp" : "");
        // One picture is enough, since every case opens the same dialog.
        first = false;
        EXPECT_EQ(result, c.result) << c.action.name;
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.caption, "Confirm File Overwrite");
        EXPECT_EQ(s.items[6], "&Yes");
        EXPECT_EQ(s.items[102], "Yes to &All");
        EXPECT_EQ(s.items[101], "&No");
        EXPECT_EQ(s.items[2], "&Cancel");
        EXPECT_EQ(s.items[103], "Replace File :");
        EXPECT_EQ(s.items[104], "C:\\Program Files\\Varnel\\editor.exe");
        // Built with the function under the dialog; its exact format is checked against literals
        // in SizeAndDateFollowTheCzechLocale.
        EXPECT_EQ(s.items[105], SizeAndDateText(1234567, kExistingDate));
        EXPECT_EQ(s.items[106], "With File :");
        EXPECT_EQ(s.items[107], "editor.exe");
        EXPECT_EQ(s.items[108], SizeAndDateText(2048, kNewDate));
        EXPECT_NE(s.icon, nullptr);
        ExpectCentred(s);
    }
}

TEST_F(WinDialogs, ContinueQuestionShowsTheFailureAndEndsWithTheButtonPressed) {
    // Shows that the heading is taken from the shared texts: "Chyba" must come out as "Chyba :".
    // TearDown restores the default.
    DialogTexts().Error = "Chyba";
    const struct {
        Action action;
        int result;
    } cases[] = {
        {Enter(), 6}, {Escape(), 2}, {CloseBox(), 0}, {CloseMessage(), 0},
        {Click(6), 6}, {Click(102), 102}, {Click(2), 2},
    };
    bool first = true;
    for (const auto& c : cases) {
        Snapshot s;
        int result = Drive([] { return QueryContinue("Bad CRC: data stored in the archive is corrupted",
                                                     "docs\\readme.txt", 999, kExistingDate); },
                           c.action, s, first ? "dialog_continue.bmp" : "");
        first = false;
        EXPECT_EQ(result, c.result) << c.action.name;
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.caption, "Confirmation");
        EXPECT_EQ(s.items[6], "&Yes");
        EXPECT_EQ(s.items[102], "Yes to &All");
        // Identifier 2 is labelled No here and Cancel in the overwrite question, so Escape
        // declines to continue.
        EXPECT_EQ(s.items[2], "&No");
        EXPECT_EQ(s.items[103], "Chyba :");
        EXPECT_EQ(s.items[104], "Bad CRC: data stored in the archive is corrupted");
        EXPECT_EQ(s.items[106], "File :");
        EXPECT_EQ(s.items[105], "docs\\readme.txt");
        EXPECT_EQ(s.items[107], SizeAndDateText(999, kExistingDate));
        EXPECT_EQ(s.items[108], "Do you want to continue ?");
        // There is no button 101 in this dialog, unlike the overwrite question.
        EXPECT_EQ(s.buttons.size(), 3u);
        EXPECT_NE(s.icon, nullptr);
        ExpectCentred(s);
    }
}

TEST_F(WinDialogs, InputQueriesConfirmOrKeepTheValue) {
    const struct {
        Action action;
        bool confirmed;
    } cases[] = {
        {Enter(), true}, {Click(IDOK), true}, {Escape(), false}, {Click(IDCANCEL), false},
        {CloseBox(), false}, {CloseMessage(), false},
    };
    for (bool password : {false, true}) {
        bool first = true;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(password ? "password, " : "input, ") + c.action.name);
            Snapshot s;
            // Set anew for every case, because a confirmed one replaces it.
            std::string value = "C:\\Varnel";
            bool ok = Drive(
                [&] {
                    return password ? QueryPassword("System Message", "Enter the decrypt key:", value)
                                    : QueryInput("System Message", "Select a directory:", value);
                },
                c.action, s, first ? (password ? "dialog_password.bmp" : "dialog_input.bmp") : "",
                [](HWND d) { SetDlgItemTextA(d, IDC_QUERY_VALUE, "D:\\Jinam"); });
            first = false;
            EXPECT_EQ(ok, c.confirmed);
            // The field holds D:\Jinam in every case by the time the dialog ends; only a confirmed
            // end may carry it into value.
            EXPECT_EQ(value, c.confirmed ? "D:\\Jinam" : "C:\\Varnel");
            ASSERT_TRUE(s.found);
            EXPECT_EQ(s.caption, "System Message");
            EXPECT_EQ(s.items[IDC_QUERY_PROMPT], password ? "Enter the decrypt key:" : "Select a directory:");
            EXPECT_EQ(s.items[IDOK], "OK");
            EXPECT_EQ(s.items[IDCANCEL], "&Cancel");
            EXPECT_EQ(s.focus, s.edit);
            EXPECT_EQ((s.editStyle & ES_PASSWORD) != 0, password);
            // Neither dialog's edit field may have this style, the password one included.
            EXPECT_EQ(s.editStyle & ES_AUTOHSCROLL, 0);
            if (!password) {
                EXPECT_EQ(s.items[IDC_QUERY_VALUE], "C:\\Varnel");
            }
            ExpectCentred(s);
            const int width = s.rect.right - s.rect.left;
            EXPECT_GT(width, password ? 300 : 550);  // 244 or 400 dialog units wide
        }
    }
}

TEST_F(WinDialogs, InputQueryKeepsAtMost511Characters) {
    Snapshot s;
    std::string value;
    const std::string typed(600, 'q');
    // Text set by a program is not held to an edit control's typing limit, so all 600 characters
    // reach the field and the cut to 511 must happen when the value is taken.
    bool ok = Drive([&] { return QueryInput("c", "p", value); }, Enter(), s, "",
                    [&](HWND d) { SetDlgItemTextA(d, IDC_QUERY_VALUE, typed.c_str()); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(value, std::string(511, 'q'));
}

TEST_F(WinDialogs, DialogIsOwnedByTheActiveWindow) {
    HWND owner = CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    SetActiveWindow(owner);
    // Asks which window is really active instead of assuming that the call above took effect.
    const HWND active = GetActiveWindow();
    Snapshot s;
    Drive([] { return QueryOverwrite("a", "b", 1, 2, kNewDate, kNewDate); }, Escape(), s);
    EXPECT_EQ(s.owner, active);
    DestroyWindow(owner);
}

// A question during an extraction holds off input to every window of the program, not
// only to its owner: the program's window may not be the active one when it asks.
TEST_F(WinDialogs, QuestionsHoldOffEveryWindowOfTheThread) {
    auto window = [](const char* caption, int x) {
        return CreateWindowExA(0, "STATIC", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 10, 200, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    };
    HWND owner = window("Owner", 10);
    // Never made active, so finding it disabled shows that the hold reaches beyond the owner.
    HWND other = window("Other", 300);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(other, nullptr);
    SetActiveWindow(owner);
    const std::function<int()> questions[] = {
        [] { return QueryOverwrite("a", "b", 1, 2, kNewDate, kNewDate); },
        [] { return QueryContinue("x", "a", 1, kNewDate); },
    };
    for (const auto& question : questions) {
        // Both start as true, so the checks fail if the driver never got to look.
        bool ownerEnabled = true, otherEnabled = true;
        Snapshot s;
        // Looks at the windows from the driver thread while the question is open; Drive joins that
        // thread before the flags are read.
        Drive(question, Escape(), s, {}, [&](HWND) {
            ownerEnabled = IsWindowEnabled(owner);
            otherEnabled = IsWindowEnabled(other);
        });
        ASSERT_TRUE(s.found);
        EXPECT_FALSE(ownerEnabled);
        EXPECT_FALSE(otherEnabled);
        // Checked in each round: the next question must start from enabled windows, or it would
        // prove nothing.
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_TRUE(IsWindowEnabled(other));
    }
    DestroyWindow(other);
    DestroyWindow(owner);
}

TEST_F(WinDialogs, MessageBoxTakesCaptionIconAndButtonsFromKindAndSet) {
    struct Case {
        TMsgDlgType kind;
        TMsgDlgButtons set;
        const char* caption;
        LPCSTR icon;
        std::vector<int> buttons;
        int press;
    };
    // Covers the odd sets too: Retry is dropped beside Yes, No and Cancel, an empty set shows OK,
    // and kind 9, outside the named ones, is treated like mtCustom with the Information caption
    // and icon.
    const Case cases[] = {
        {mtWarning, mbYes | mbNo | mbCancel | mbRetry, "Warning", IDI_EXCLAMATION, {IDYES, IDNO, IDCANCEL}, IDNO},
        {mtError, 0, "Error", IDI_HAND, {IDOK}, IDOK},
        {mtInformation, mbAbortRetryIgnore, "Information", IDI_ASTERISK, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
        {mtConfirmation, mbYes | mbNo, "Confirmation", IDI_QUESTION, {IDYES, IDNO}, IDYES},
        {mtCustom, mbCancel | mbRetry, "Information", IDI_ASTERISK, {IDRETRY, IDCANCEL}, IDRETRY},
        {static_cast<TMsgDlgType>(9), mbOKCancel, "Information", IDI_ASTERISK, {IDOK, IDCANCEL}, IDCANCEL},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Snapshot s;
        // Numbered because the caption Information occurs more than once and its pictures would
        // overwrite each other.
        const std::string picture = "message_box_" + std::to_string(n++) + ".bmp";
        int result = Drive([&] { return ArchiverMessageBox("Insert the last disk", c.kind, c.set, 5); },
                           Click(c.press), s, picture);
        EXPECT_EQ(result, c.press);
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.caption, c.caption);
        // Sorted copies are compared, so the test fixes which buttons appear but not their order.
        std::vector<int> shown = s.buttons;
        std::vector<int> expected = c.buttons;
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        // System icons are shared, so loading one again gives the same handle and comparing
        // handles is enough.
        EXPECT_EQ(s.icon, LoadIconA(nullptr, c.icon));
        bool textShown = false;
        // Searches every control, so the test does not depend on the identifier the system gives
        // the message text.
        for (const auto& [id, text] : s.items) textShown |= text == "Insert the last disk";
        EXPECT_TRUE(textShown);
    }
}

TEST_F(WinDialogs, SizeAndDateFollowTheCzechLocale) {
    // Czech as Wine has it: a non-breaking space groups thousands, the short date is
    // "d. M. yyyy" and the long time "H:mm:ss".
    char separator[8] = {};
    // Asked of the system, so that the expected text has the separator in the bytes the ANSI code
    // page uses.
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator);
    const std::string sep = separator;
    EXPECT_EQ(SizeAndDateText(1234567, kExistingDate), "1" + sep + "234" + sep + "567 bytes  5. 3. 2024 14:07:09");
    // A date at exact midnight is shown without a time.
    EXPECT_EQ(SizeAndDateText(12, kNewDate), "12 bytes  6. 3. 2024");
    // A quarter of a day is 6:00:00, and a negative size keeps its sign.
    EXPECT_EQ(SizeAndDateText(-5, kNewDate + 0.25), "-5 bytes  6. 3. 2024 6:00:00");
}
