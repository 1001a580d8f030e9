// The wizard's widget layer through real windows: the gauge's range, the list box
// as a line buffer, the page set's order of events, the folder list and the drive
// list, the error box's full stop, and the message and input boxes as a user meets
// them (a driver thread reads the box and answers it with a key).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/forms/application.h"
#include "app/forms/directory_list_box.h"
#include "app/forms/drive_combo_box.h"
#include "app/forms/form.h"
#include "app/forms/gauge.h"
#include "app/forms/input_box.h"
#include "app/forms/list_box.h"
#include "app/forms/message_dialog.h"
#include "app/forms/notebook.h"
#include "platform/exceptions.h"

namespace {

// The process id in the name keeps two test runs apart. GetTempPathA's result ends in a backslash,
// so the name follows directly, while the returned path has none and callers add their own. Within
// one process each call gives the same folder; one that already exists is simply used again.
std::string TempFolder() {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string folder = std::string(path) + "varnel-forms-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string CurrentFolder() {
    char path[MAX_PATH];
    // On success the length leaves out the terminating null, so it is the exact size of the
    // string.
    DWORD length = GetCurrentDirectoryA(MAX_PATH, path);
    return std::string(path, length);
}

// What a driver thread saw of a box before it answered.
struct TSeen {
    std::string caption;
    std::vector<std::string> texts;  // the texts of its child windows, in z-order
};

// Waits on another thread for a visible window with the caption, records it and
// sends it a key.
std::thread Answer(const std::string& caption, WORD key, TSeen& seen) {
    // caption and key are copied into the thread, but seen is a reference: the caller's TSeen must
    // outlive the thread, and may be read only after join.
    return std::thread([caption, key, &seen] {
        HWND box = nullptr;
        // At most 200 rounds of 25 ms, about five seconds; after that the thread ends and seen
        // stays empty.
        for (int i = 0; i < 200 && !box; ++i) {
            box = FindWindowA(nullptr, caption.c_str());
            if (!box || !IsWindowVisible(box)) {
                // A window can be found before it is shown. Resetting box keeps the loop going, so
                // a non-null box after it is a visible one.
                box = nullptr;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        if (!box) return;
        char text[256];
        GetWindowTextA(box, text, sizeof text);
        seen.caption = text;
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            GetWindowTextA(child, text, sizeof text);
            seen.texts.push_back(text);
        }
        // Keys as the dialog keys arrive: posted to the focused control's queue.
        HWND focus = nullptr;
        GUITHREADINFO info{};
        // GetGUIThreadInfo fails unless cbSize is set beforehand.
        info.cbSize = sizeof info;
        // Focus belongs to the box's thread, and GetFocus here would ask about the driver's own,
        // so the box's thread is queried instead.
        if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info)) focus = info.hwndFocus;
        HWND target = focus ? focus : box;
        PostMessageA(target, WM_KEYDOWN, key, 0);
        // The two top bits say the key was down before and is now being released, as in a real
        // key-up.
        PostMessageA(target, WM_KEYUP, key, 0xC0000000);
    });
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts) {
        if (t == text) return true;
    }
    return false;
}

}  // namespace

TEST(Forms, GaugeKeepsItsValueWithinTheRange) {
    TCustomForm form(false);
    auto* gauge = new TGauge(&form);
    gauge->SetBounds(0, 0, 100, 16);
    EXPECT_EQ(gauge->Progress(), 0);
    gauge->SetProgress(42);
    EXPECT_EQ(gauge->PercentDone(), 42);
    gauge->SetProgress(150);
    EXPECT_EQ(gauge->Progress(), 100);
    gauge->SetProgress(-5);
    EXPECT_EQ(gauge->Progress(), 0);
}

TEST(Forms, ListBoxIsALineBuffer) {
    TCustomForm form(false);
    auto* list = new TListBox(&form);
    list->SetText(std::string("first\r\nsecond\rthird\nfourth\r\n\0after", 37));
    // CR LF, a lone CR and a lone LF each end one line, the text stops at the null character, and
    // the ending after "fourth" opens no fifth line.
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ(list->Get(2), "third");
    list->Set(0, "C:\\Target\\");
    // Whatever endings came in, each line goes out with CR LF, the last one included.
    EXPECT_EQ(list->GetText(), "C:\\Target\\\r\nsecond\r\nthird\r\nfourth\r\n");
    try {
        list->Get(4);
        FAIL() << "no exception";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (4)");
    }
    list->Clear();
    // Set replaces an existing line and does not grow the list, so even index 0 is out of range
    // once it is empty.
    EXPECT_THROW(list->Set(0, "x"), EListError);

    std::string folder = TempFolder();
    std::string file = folder + "\\uninstal.log";
    list->SetText("a\nb");
    list->SaveToFile(file);
    list->Clear();
    list->LoadFromFile(file);
    EXPECT_EQ(list->GetText(), "a\r\nb\r\n");
    DeleteFileA(file.c_str());
    try {
        list->LoadFromFile(file);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + file);
    }
    RemoveDirectoryA(folder.c_str());
}

TEST(Forms, PageChangedRunsWhenTheNewPageIsVisible) {
    TCustomForm form(false);
    auto* notebook = new TNotebook(&form, {"One", "Two", "Three"});
    notebook->SetBounds(0, 0, 100, 100);
    std::vector<std::string> events;
    notebook->OnPageChanged = [&](TControl*) {
        // IsWindowVisible needs every parent shown too, so the sign is "-" until form.Show().
        // Visible() gives "one" even then if the first page is still on; "Two-" without it proves
        // the old page was hidden before the event ran.
        events.push_back(notebook->ActivePage() + (IsWindowVisible(notebook->Page(notebook->PageIndex())->Handle()) ? "+" : "-") +
                         (notebook->Page("One")->Visible() ? "one" : ""));
    };
    EXPECT_EQ(notebook->ActivePage(), "One");
    notebook->SetPageIndex(1);
    notebook->SetPageIndex(1);   // the active page: nothing
    notebook->SetPageIndex(-1);  // outside: nothing
    notebook->SetPageIndex(3);
    notebook->SetActivePage("Three");
    form.Show();
    notebook->SetPageIndex(0);
    EXPECT_EQ(events, (std::vector<std::string>{"Two-", "Three-", "One+one"}));
}

TEST(Forms, FolderListOpensFoldersAndTheDriveListFollows) {
    std::string saved = CurrentFolder();
    std::string folder = TempFolder();
    TCustomForm form(false);
    auto* folders = new TDirectoryListBox(&form);
    auto* drives = new TDriveComboBox(&form);
    drives->SetDirList(folders);

    folders->SetDirectory(folder + "\\");
    EXPECT_EQ(folders->Directory(), CurrentFolder());
    EXPECT_NE(folders->Directory().back(), '\\');
    // A failed change must leave both the list and the process in the folder they had.
    EXPECT_THROW(folders->SetDirectory(folder + "\\missing"), EInOutError);
    EXPECT_EQ(folders->Directory(), CurrentFolder());

    drives->SetDrive('C');
    EXPECT_EQ(drives->Drive(), 'C');
    EXPECT_EQ(folders->Drive(), 'C');
    EXPECT_EQ(folders->Directory(), DriveCurrentFolder('C'));
    EXPECT_EQ(CurrentFolder(), folders->Directory());

    // Windows does not remove a folder that is a process's current one, so the test steps out of
    // it first.
    SetCurrentDirectoryA(saved.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(Forms, ErrorTextEndsWithAFullStop) {
    EXPECT_EQ(WithFullStop("File not found"), "File not found.");
    EXPECT_EQ(WithFullStop("I/O error 183"), "I/O error 183.");
    EXPECT_EQ(WithFullStop("Done."), "Done.");
    EXPECT_EQ(WithFullStop(""), "");
}

TEST(Forms, QuestionBoxHasCzechButtonsAndEscapeMeansNo) {
    TSeen seen;
    // MessageDlg does not return until the box is answered, so the driver has to be started first.
    std::thread driver = Answer("Dotaz", VK_ESCAPE, seen);
    int result = MessageDlg("Opravdu chcete ukon\xE8it instalaci?", TMsgDlgType::mtConfirmation, mbYes | mbNo);
    driver.join();
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(seen.caption, "Dotaz");
    // The ampersand marking the access key is part of the window text, and Contains compares whole
    // strings.
    EXPECT_TRUE(Contains(seen.texts, "&Ano"));
    EXPECT_TRUE(Contains(seen.texts, "&Ne"));
}

TEST(Forms, QuestionBoxReturnMeansYesAndOtherKindsHaveTheirCaptions) {
    TSeen seen;
    std::thread driver = Answer("Dotaz", VK_RETURN, seen);
    EXPECT_EQ(MessageDlg("?", TMsgDlgType::mtConfirmation, mbYes | mbNo), mrYes);
    driver.join();

    TSeen error;
    // Assigning to a std::thread that is still joinable ends the program, hence the join before
    // each reuse of driver.
    driver = Answer("Chyba", VK_RETURN, error);
    EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtError, mbOK), mrOk);
    driver.join();
    EXPECT_TRUE(Contains(error.texts, "OK"));

    TSeen info;
    driver = Answer("Informace", VK_ESCAPE, info);
    // With OK as the only button, Escape gives mrOk.
    EXPECT_EQ(MessageDlg("09.04.1999", TMsgDlgType::mtInformation, mbOK), mrOk);
    driver.join();
    EXPECT_EQ(info.caption, "Informace");
}

TEST(Forms, InputBoxStornoGivesTheDefault) {
    TSeen seen;
    std::thread driver = Answer("Nov\xFD adres\xE1\xF8", VK_ESCAPE, seen);
    // The literal is split before "e:" because a hex escape takes in every hex digit that follows,
    // and "\xF8e" would be read as one number.
    EXPECT_EQ(InputBox("Nov\xFD adres\xE1\xF8", "Jm\xE9no adres\xE1\xF8" "e:", "default"), "default");
    driver.join();
    EXPECT_TRUE(Contains(seen.texts, "OK"));
    EXPECT_TRUE(Contains(seen.texts, "Storno"));
    EXPECT_TRUE(Contains(seen.texts, "default"));
}
