// The engine's dialogs as their callers see them: which icon, caption and buttons a
// message box gets, which texts each dialog shows, and what comes back. A dialog hook
// answers in place of the user; on POSIX the terminal prompts are also driven through
// a pseudo-terminal. (The real Win32 dialogs are exercised in the Windows tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/support/dialog_texts.h"
#include "archiver/support/dialogs.h"
#include "platform/dialogs.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/posix/code_page.h"
#include "support/code_page_scope.h"
#endif

using platform::DialogAnswer;
using platform::DialogKind;
using platform::DialogRequest;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;
using platform::ScopedDialogHook;

namespace {

// DialogTexts() hands out a reference to texts shared by the whole process. Each test starts from
// the defaults and puts the former texts back, so a caption changed in one test cannot reach the
// next.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy has to be taken before the reset on the next line, or TearDown would restore
        // the defaults instead of what was there.
        saved_ = DialogTexts();
        DialogTexts() = TDialogTexts{};
    }
    void TearDown() override { DialogTexts() = saved_; }

private:
    TDialogTexts saved_;
};

// Records the last request (with copies of what it pointed at) and answers with a
// fixed answer.
struct Recorder {
    // Read at the moment a dialog is asked for, so a test may change it between calls while the
    // same hook stays in place.
    DialogAnswer answer;
    int calls = 0;
    DialogKind kind{};
    platform::MessageBoxParams box;
    platform::InputQueryParams input;
    platform::OverwriteDialogParams overwrite;
    platform::ContinueDialogParams cont;
    // The value the dialog was opened with, not the one it answers.
    std::string value;

    // The hook keeps a pointer to this Recorder, so the Recorder must outlive it and must not be
    // moved. Tests declare it before the ScopedDialogHook, which is therefore destroyed first.
    platform::DialogHook Hook() {
        return [this](const DialogRequest& r) {
            ++calls;
            kind = r.Kind;
            // Only the parameter blocks that the request points to are copied. The others keep
            // what an earlier request left, so kind tells which one is current.
            if (r.MessageBox) box = *r.MessageBox;
            if (r.Input) input = *r.Input;
            if (r.Overwrite) overwrite = *r.Overwrite;
            if (r.Continue) cont = *r.Continue;
            value = r.Value;
            return answer;
        };
    }
};

}  // namespace

TEST_F(Dialogs, DefaultTextsAreEnglish) {
    // A fresh object, not the shared one, so this checks the defaults of the type itself.
    const TDialogTexts d;
    EXPECT_EQ(d.Ok, "OK");
    EXPECT_EQ(d.Cancel, "&Cancel");
    EXPECT_EQ(d.Information, "Information");
    EXPECT_EQ(d.Warning, "Warning");
    EXPECT_EQ(d.Confirmation, "Confirmation");
    EXPECT_EQ(d.Error, "Error");
    EXPECT_EQ(d.Yes, "&Yes");
    EXPECT_EQ(d.YesToAll, "Yes to &All");
    EXPECT_EQ(d.No, "&No");
    EXPECT_EQ(d.ReplaceFile, "Replace File :");
    EXPECT_EQ(d.WithFile, "With File :");
    EXPECT_EQ(d.ConfirmFileOverwrite, "Confirm File Overwrite");
    EXPECT_EQ(d.AFile, "File");
    EXPECT_EQ(d.CanContinue, "Do you want to continue ?");
}

TEST_F(Dialogs, MessageBoxKindChoosesIconAndCaption) {
    // One-letter captions show that the caption is taken from the current texts when the box is
    // opened and is not fixed in the code.
    DialogTexts().Information = "I";
    DialogTexts().Warning = "W";
    DialogTexts().Confirmation = "C";
    DialogTexts().Error = "E";
    const struct {
        // An int, because the last case uses 9, which stands for a kind the function does not
        // know. Like mtCustom, it falls back to the Information icon and caption.
        int kind;
        MessageBoxIcon icon;
        const char* caption;
    } cases[] = {
        {mtWarning, MessageBoxIcon::Exclamation, "W"}, {mtError, MessageBoxIcon::Stop, "E"},
        {mtInformation, MessageBoxIcon::Information, "I"}, {mtConfirmation, MessageBoxIcon::Question, "C"},
        {mtCustom, MessageBoxIcon::Information, "I"},  {9, MessageBoxIcon::Information, "I"},
    };
    Recorder r;
    r.answer.Result = 1;
    ScopedDialogHook hook(r.Hook());
    for (const auto& c : cases) {
        EXPECT_EQ(ArchiverMessageBox("the text", static_cast<TMsgDlgType>(c.kind), mbOK, 77), 1);
        EXPECT_EQ(r.kind, DialogKind::MessageBox);
        EXPECT_EQ(r.box.Text, "the text");
        EXPECT_EQ(r.box.Icon, c.icon) << c.kind;
        EXPECT_EQ(r.box.Caption, c.caption) << c.kind;
    }
    // These are the Win32 MB_ICON values, so the enumerators must keep their numbers if they are
    // to serve as message box flags.
    EXPECT_EQ(static_cast<uint32_t>(MessageBoxIcon::Stop), 0x10u);
    EXPECT_EQ(static_cast<uint32_t>(MessageBoxIcon::Question), 0x20u);
    EXPECT_EQ(static_cast<uint32_t>(MessageBoxIcon::Exclamation), 0x30u);
    EXPECT_EQ(static_cast<uint32_t>(MessageBoxIcon::Information), 0x40u);
}

// The order tried is Abort/Retry/Ignore, Yes/No/Cancel, Yes/No, Retry/Cancel, OK/Cancel, then OK
// alone. A group counts only when all its buttons are in the set, and surplus buttons are dropped:
// OK, Cancel and Retry together show Retry/Cancel, and Yes alone shows just OK.
TEST_F(Dialogs, MessageBoxButtonSetChoosesTheFirstCompleteGroup) {
    const struct {
        TMsgDlgButtons set;
        MessageBoxButtons shown;
    } cases[] = {
        {0, MessageBoxButtons::Ok},
        {mbOK, MessageBoxButtons::Ok},
        {mbYes, MessageBoxButtons::Ok},
        {mbAbort | mbRetry | mbIgnore, MessageBoxButtons::AbortRetryIgnore},
        {mbAbort | mbRetry | mbIgnore | mbYes | mbNo | mbCancel, MessageBoxButtons::AbortRetryIgnore},
        {mbYes | mbNo | mbCancel, MessageBoxButtons::YesNoCancel},
        {mbYes | mbNo | mbCancel | mbRetry, MessageBoxButtons::YesNoCancel},  // group 2 before group 4
        {mbYes | mbNo, MessageBoxButtons::YesNo},
        {mbYes | mbNo | mbOK, MessageBoxButtons::YesNo},
        {mbCancel | mbRetry, MessageBoxButtons::RetryCancel},
        {mbOK | mbCancel | mbRetry, MessageBoxButtons::RetryCancel},
        {mbOK | mbCancel, MessageBoxButtons::OkCancel},
        {mbAbort | mbRetry, MessageBoxButtons::Ok},
        {0xFF80, MessageBoxButtons::Ok},  // bits past Ignore are not looked at
    };
    Recorder r;
    ScopedDialogHook hook(r.Hook());
    for (const auto& c : cases) {
        r.answer.Result = 4;
        EXPECT_EQ(ArchiverMessageBox("t", mtWarning, c.set), 4);  // the result comes back unchanged
        EXPECT_EQ(r.box.Buttons, c.shown) << std::hex << c.set;
    }
}

TEST_F(Dialogs, InputQueryShowsItsTextsAndReplacesTheValueOnlyOnOk) {
    DialogTexts().Ok = "O";
    DialogTexts().Cancel = "Z";
    Recorder r;
    ScopedDialogHook hook(r.Hook());

    const struct {
        int result;
        bool confirmed;
    } cases[] = {{1, true}, {0, false}, {-1, false}};
    // Only 1 means OK. Both 0, a dialog ended without a choice, and -1, no dialog shown, must
    // leave the caller's value alone.
    for (const auto& c : cases) {
        for (bool password : {false, true}) {
            // The typed text is supplied even when the result is not OK, so the check on value
            // proves that it is then ignored.
            r.answer = {c.result, "typed"};
            std::string value = "initial";
            bool ok = password ? QueryPassword("Cap", "Prompt:", value) : QueryInput("Cap", "Prompt:", value);
            EXPECT_EQ(ok, c.confirmed);
            EXPECT_EQ(value, c.confirmed ? "typed" : "initial");
            EXPECT_EQ(r.kind, DialogKind::InputQuery);
            EXPECT_EQ(r.input.Password, password);
            EXPECT_EQ(r.input.Caption, "Cap");
            EXPECT_EQ(r.input.Prompt, "Prompt:");
            EXPECT_EQ(r.input.OkText, "O");
            EXPECT_EQ(r.input.CancelText, "Z");
            // The old value is handed to the dialog in both forms, for a password as well.
            EXPECT_EQ(r.value, "initial");
        }
    }
}

TEST_F(Dialogs, InputLongerThan511CharactersIsCut) {
    Recorder r;
    r.answer = {1, std::string(600, 'k')};
    ScopedDialogHook hook(r.Hook());
    std::string value;
    ASSERT_TRUE(QueryInput("c", "p", value));
    // Of 600 characters the last 89 are dropped, and the query still counts as confirmed: the
    // caller is not told of the cut.
    EXPECT_EQ(value, std::string(511, 'k'));
}

TEST_F(Dialogs, OverwriteQuestionShowsBothFilesAndReturnsTheButton) {
    Recorder r;
    ScopedDialogHook hook(r.Hook());
    // In order: Yes, Yes to All, No, Cancel, ended without an answer, and no dialog shown. All of
    // them come back as they are, so callers have to handle 0 and -1 too.
    for (int result : {6, 102, 101, 2, 0, -1}) {
        r.answer.Result = result;
        EXPECT_EQ(QueryOverwrite("C:\\dir\\old.txt", "new.txt", 1234567, 5, 45000.5, 45001.0), result);
    }
    EXPECT_EQ(r.kind, DialogKind::Overwrite);
    const auto& p = r.overwrite;
    EXPECT_EQ(p.Caption, "Confirm File Overwrite");
    EXPECT_EQ(p.ReplaceFileLabel, "Replace File :");
    EXPECT_EQ(p.WithFileLabel, "With File :");
    EXPECT_EQ(p.YesText, "&Yes");
    EXPECT_EQ(p.YesToAllText, "Yes to &All");
    EXPECT_EQ(p.NoText, "&No");
    EXPECT_EQ(p.CancelText, "&Cancel");
    EXPECT_EQ(p.ExistingName, "C:\\dir\\old.txt");
    EXPECT_EQ(p.NewName, "new.txt");
    // Compared with the formatter's own output, because separators and date format depend on the
    // platform. The exact text is checked in the size and date test.
    EXPECT_EQ(p.ExistingDetails, SizeAndDateText(1234567, 45000.5));
    EXPECT_EQ(p.NewDetails, SizeAndDateText(5, 45001.0));
}

TEST_F(Dialogs, ContinueQuestionShowsTheFailureAndReturnsTheButton) {
    DialogTexts().Error = "Fehler";
    DialogTexts().AFile = "Datei";
    Recorder r;
    ScopedDialogHook hook(r.Hook());
    // There is no 101 here: No in this dialog returns 2, the number that means Cancel in the
    // overwrite question.
    for (int result : {6, 102, 2, 0, -1}) {
        r.answer.Result = result;
        EXPECT_EQ(QueryContinue("Bad CRC", "a\\b.txt", 10, 45000.0), result);
    }
    EXPECT_EQ(r.kind, DialogKind::Continue);
    const auto& p = r.cont;
    EXPECT_EQ(p.Caption, "Confirmation");
    // The " :" is added to the plain word by the code, unlike the overwrite labels, whose texts
    // already contain the colon. A translation of this text must leave it out.
    EXPECT_EQ(p.ErrorLabel, "Fehler :");
    EXPECT_EQ(p.FileLabel, "Datei :");
    EXPECT_EQ(p.Question, "Do you want to continue ?");
    EXPECT_EQ(p.YesText, "&Yes");
    EXPECT_EQ(p.YesToAllText, "Yes to &All");
    EXPECT_EQ(p.NoText, "&No");
    EXPECT_EQ(p.ErrorText, "Bad CRC");
    EXPECT_EQ(p.EntryName, "a\\b.txt");
    EXPECT_EQ(p.EntryDetails, SizeAndDateText(10, 45000.0));
}

TEST_F(Dialogs, SizeAndDateLeaveOutTheTimeAtMidnight) {
    // Dates are day numbers counted from 1899-12-30, with the time of day as the fraction. A
    // fraction of zero is taken as a date without a time.
    const std::string midnight = SizeAndDateText(1234, 45356.0);       // 2024-03-05
    // 14 * 3600 + 7 * 60 + 9 = 50829 seconds, divided by the 86400 of a day.
    const std::string afternoon = SizeAndDateText(1234, 45356 + 50829.0 / 86400); // 14:07:09
    // Position 5 allows for a thousands separator of one character, whichever it is, since that
    // depends on the system's settings.
    EXPECT_EQ(midnight.find(" bytes  "), 5u);  // "1" separator "234"
    // The text with a time starts with the complete text without one; the time is only appended.
    EXPECT_EQ(afternoon.compare(0, midnight.size(), midnight), 0);
    EXPECT_GT(afternoon.size(), midnight.size() + 5);
    EXPECT_EQ(SizeAndDateText(7, 45356.0).substr(0, 9), "7 bytes  ");
#ifndef _WIN32
    EXPECT_EQ(SizeAndDateText(1234567, 45356 + 50829.0 / 86400), "1,234,567 bytes  2024-03-05 14:07:09");
    EXPECT_EQ(midnight, "1,234 bytes  2024-03-05");
    // In a negative day number the whole part counts days backwards, but the fraction still counts
    // forwards from midnight: -1.25 is one day before the start, at a quarter of the day, 06:00,
    // and not 18:00 two days before.
    EXPECT_EQ(SizeAndDateText(-1000, -1.25), "-1,000 bytes  1899-12-29 06:00:00");
    // Zero is shown as a date like any other and does not mean "no date".
    EXPECT_EQ(SizeAndDateText(0, 0.0), "0 bytes  1899-12-30");
#endif
}

#ifndef _WIN32

namespace {

// A pseudo-terminal standing in for the user's terminal: the dialogs open its slave
// by name, the test reads their prompts and types through the master.
class PseudoTerminal {
public:
    // A failed step leaves slave_ at -1 and the dialog terminal unchanged, so a test has to check
    // Ready() first. O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of
    // the test process.
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        // The order is fixed by POSIX: the slave can be opened only after grantpt and unlockpt
        // have succeeded on the master.
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        name_ = ptsname(master_);
        // Held open so the terminal keeps its settings between the dialogs' opens.
        slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
        platform::SetDialogTerminal(name_);
    }
    // Sends later dialogs back to the default terminal before the pseudo-terminal disappears. The
    // descriptors are checked because the constructor may have stopped half way.
    ~PseudoTerminal() {
        platform::SetDialogTerminal("/dev/tty");
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    bool Ready() const { return slave_ >= 0; }

    // Reads what the dialog writes until `until` appears after position `from`, or five
    // seconds pass; the position after it, or npos.
    size_t WaitFor(const std::string& until, size_t from) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            // Searches the whole text from `from` again each time, so a prompt that arrives split
            // over two reads is still found. Looking before checking the deadline also finds text
            // that an earlier read has already brought in.
            size_t at = screen_.find(until, from);
            if (at != std::string::npos) return at + until.size();
            if (std::chrono::steady_clock::now() > deadline) return std::string::npos;
            // A short wait, so that the deadline is looked at again even when the dialog writes
            // nothing.
            ReadSome(50);
        }
    }
    // Takes in whatever the dialog still writes.
    void Drain() {
        // Ends after 100 milliseconds without output, or when reading fails.
        while (ReadSome(100)) {
        }
    }
    // An ASSERT leaves only this function, so the caller goes on after a failed write; the failure
    // is still recorded for the test.
    void Type(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
    const std::string& Screen() const { return screen_; }

    // Runs a dialog on its own thread and answers each prompt that ends with `prompt`
    // with the next of the answers.
    template <class Dialog>
    auto Answer(Dialog dialog, const std::string& prompt, const std::vector<std::string>& answers) {
        // The async policy is needed: a deferred call would not run the dialog before get(), and
        // waiting for its prompt would time out.
        auto result = std::async(std::launch::async, dialog);
        // Moves behind each prompt that was found, so when a question is repeated the next answer
        // waits for the new prompt and not the old one.
        size_t from = 0;
        for (const std::string& a : answers) {
            from = WaitFor(prompt, from);
            EXPECT_NE(from, std::string::npos) << screen_;
            if (from == std::string::npos) break;
            Type(a);
        }
        if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the dialog did not end: " << screen_;
            Type("\x04\x04\x04");  // let it end so the thread can be joined
        }
        // Joins the dialog's work and passes on an exception it threw. What the dialog wrote to
        // variables captured by reference may be read after this.
        auto value = result.get();
        // The dialog may write more after its last answer, and the tests look at the complete
        // screen.
        Drain();
        return value;
    }

private:
    // Returns true only when something was read, so both a timeout and an error end Drain.
    bool ReadSome(int milliseconds) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, milliseconds) <= 0) return false;
        char buffer[256];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\r') screen_ += buffer[i];  // the terminal ends lines with CR LF
        }
        return true;
    }

private:
    // -1 marks a descriptor that is not open, which Ready() and the destructor rely on.
    int master_ = -1;
    int slave_ = -1;
    std::string name_;
    // Everything written so far, without carriage returns. It only grows, so positions returned by
    // WaitFor stay valid.
    std::string screen_;
};

}  // namespace

TEST_F(Dialogs, TerminalOverwriteQuestionByAcceleratorDefaultAndEnd) {
    const struct {
        // One entry for each prompt. "what" matches no button, so the question is put again and
        // the second entry answers it.
        std::vector<std::string> keys;
        int result;
    } cases[] = {
        {{"y\n"}, 6}, {{"A\n"}, 102}, {{"n\n"}, 101}, {{"c\n"}, 2}, {{"\n"}, 6},
        {{"Yes to All\n"}, 102}, {{"what\n", "n\n"}, 101}, {{"\x04"}, 0},
    };
    for (const auto& c : cases) {
        PseudoTerminal tty;
        ASSERT_TRUE(tty.Ready());
        int result = tty.Answer([] { return QueryOverwrite("C:\\x\\old.txt", "old.txt", 2048, 10, 45356.0, 45357.0); },
                                "? ", c.keys);
        EXPECT_EQ(result, c.result) << c.keys.front();
        EXPECT_NE(tty.Screen().find("Confirm File Overwrite"), std::string::npos);
        EXPECT_NE(tty.Screen().find("Replace File : C:\\x\\old.txt"), std::string::npos);
        EXPECT_NE(tty.Screen().find("2,048 bytes  2024-03-05"), std::string::npos);
        // Built from the button texts: the letter after "&" goes into brackets, so "Yes to &All"
        // is shown as "Yes to [A]ll".
        EXPECT_NE(tty.Screen().find("[Y]es, Yes to [A]ll, [N]o, [C]ancel? "), std::string::npos) << tty.Screen();
    }
}

TEST_F(Dialogs, TerminalContinueQuestionNoIsTwo) {
    PseudoTerminal tty;
    ASSERT_TRUE(tty.Ready());
    // The same key returns 101 in the overwrite question. Callers must not share one meaning of No
    // between the two dialogs.
    EXPECT_EQ(tty.Answer([] { return QueryContinue("Bad CRC", "a.txt", 1, 45356.0); }, "? ", {"n\n"}), 2);
    EXPECT_NE(tty.Screen().find("Error : Bad CRC"), std::string::npos) << tty.Screen();
    EXPECT_NE(tty.Screen().find("Do you want to continue ?"), std::string::npos);
}

TEST_F(Dialogs, TerminalMessageBoxButtonsAndEnd) {
    // The end of input picks Cancel if the box has one and OK if that is the only button;
    // Abort/Retry/Ignore has neither, so it gives 0. An empty line takes the first button shown,
    // which is Retry (4) for Retry/Cancel.
    const struct {
        TMsgDlgButtons set;
        std::string keys;
        int result;
    } cases[] = {
        {mbOK, "\n", 1},          {mbOK, "\x04", 1},         {mbYesNoCancel, "n\n", 7},
        {mbYesNoCancel, "\x04", 2}, {mbAbortRetryIgnore, "i\n", 5}, {mbAbortRetryIgnore, "\x04", 0},
        {mbCancel | mbRetry, "\n", 4},
    };
    for (const auto& c : cases) {
        PseudoTerminal tty;
        ASSERT_TRUE(tty.Ready());
        int result = tty.Answer([&] { return ArchiverMessageBox("Insert disk", mtWarning, c.set); }, "? ", {c.keys});
        EXPECT_EQ(result, c.result);
        EXPECT_NE(tty.Screen().find("Warning\nInsert disk"), std::string::npos) << tty.Screen();
    }
}

TEST_F(Dialogs, TerminalInputQueryKeepsOrReplacesTheValue) {
    // An empty line confirms the old value, while the end of input cancels. Both leave the same
    // text, so only the returned bool tells them apart. The cut at 511 characters applies to typed
    // text as well.
    const struct {
        std::string keys;
        bool confirmed;
        std::string value;
    } cases[] = {
        {"C:\\target\n", true, "C:\\target"}, {"\n", true, "C:\\old"}, {"\x04", false, "C:\\old"},
        {std::string(600, 'x') + "\n", true, std::string(511, 'x')},
    };
    for (const auto& c : cases) {
        PseudoTerminal tty;
        ASSERT_TRUE(tty.Ready());
        std::string value = "C:\\old";
        // The prompt shows the old value in brackets, and Answer waits for that. The lambda may
        // capture value by reference because Answer does not return before the dialog has ended.
        bool ok = tty.Answer([&] { return QueryInput("System Message", "Select a directory:", value); },
                             "[C:\\old] ", {c.keys});
        EXPECT_EQ(ok, c.confirmed);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(Dialogs, TerminalPasswordIsNotEchoed) {
    PseudoTerminal tty;
    ASSERT_TRUE(tty.Ready());
    std::string key = "previous";
    // The keys must be sent only after the prompt: the terminal echoes a character when it
    // arrives, so anything typed before echo is off would appear on the screen.
    bool ok = tty.Answer([&] { return QueryPassword("System Message", "Enter the decrypt key:", key); },
                         "key: ", {"s3cret-key\n"});
    EXPECT_TRUE(ok);
    EXPECT_EQ(key, "s3cret-key");
    // An echo would come back through the master and so be part of Screen().
    EXPECT_EQ(tty.Screen().find("s3cret"), std::string::npos) << tty.Screen();
    // Unlike QueryInput, the password prompt does not show the value it was given.
    EXPECT_EQ(tty.Screen().find("previous"), std::string::npos);
}

// A catalogue's texts come in its own code page and names in the ANSI one; the
// terminal shows both in its encoding, where an accelerator may take several bytes.
TEST_F(Dialogs, TerminalShowsCatalogueTextsAndNamesInItsOwnEncoding) {
    if (platform::posix::LocaleEncoding() != "UTF-8") GTEST_SKIP() << "the texts are spelled in UTF-8";
    fixtures::TCodePageScope scope;
    // The names use 1250 and the texts below use 1251, so a conversion with the wrong one is
    // noticed: byte 0xF8 is ř in the first and ш in the second.
    ASSERT_TRUE(scope.Use(1250));
    DialogTexts().ConfirmFileOverwrite = "\xCF\xEE\xE4\xF2\xE2\xE5\xF0\xE6\xE4\xE5\xED\xE8\xE5";  // Подтверждение
    DialogTexts().Yes = "&\xC4\xE0";  // &Да
    DialogTexts().CodePage = 1251;
    PseudoTerminal tty;
    ASSERT_TRUE(tty.Ready());
    const int result = tty.Answer(
        [] { return QueryOverwrite("C:\\P\xF8\xE8ti si.txt", "P\xF8\xE8ti si.txt", 1, 2, 45356.0, 45357.0); }, "? ",
        {"\xD0\x94\n"});  // Д
    // The accelerator is one byte in code page 1251 but two in UTF-8, D0 94. The answer has to be
    // compared as a whole character to select Yes.
    EXPECT_EQ(result, 6);
    EXPECT_NE(tty.Screen().find("\xD0\x9F\xD0\xBE\xD0\xB4\xD1\x82\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB6\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\n"),
              std::string::npos)
        << tty.Screen();
    EXPECT_NE(tty.Screen().find("Replace File : C:\\P\xC5\x99\xC4\x8Dti si.txt"), std::string::npos);
    // Only Yes was translated, so the untouched English buttons stand beside it in the same
    // prompt.
    EXPECT_NE(tty.Screen().find("[\xD0\x94]\xD0\xB0, Yes to [A]ll"), std::string::npos);
}

// What is typed comes back in the ANSI code page; a character it lacks is asked again.
TEST_F(Dialogs, TerminalInputComesBackInTheCodePage) {
    if (platform::posix::LocaleEncoding() != "UTF-8") GTEST_SKIP() << "the texts are spelled in UTF-8";
    fixtures::TCodePageScope scope;
    ASSERT_TRUE(scope.Use(1250));
    PseudoTerminal tty;
    ASSERT_TRUE(tty.Ready());
    std::string key;
    // The first answer has no place in code page 1250, so the prompt comes a second time and the
    // second answer is the one returned.
    const bool ok = tty.Answer([&] { return QueryPassword("System Message", "Enter the decrypt key:", key); },
                               "key: ", {"\xD0\x96\n", "heslo-\xC5\xBE\n"});  // Ж, then heslo-ž
    EXPECT_TRUE(ok);
    // ž is two bytes when typed, C5 BE, and the single byte 9E in code page 1250.
    EXPECT_EQ(key, "heslo-\x9E");
    EXPECT_NE(tty.Screen().find("code page 1250 lacks"), std::string::npos) << tty.Screen();
    // Echo must be off for the repeated prompt too, not only for the first.
    EXPECT_EQ(tty.Screen().find("heslo"), std::string::npos);
}

TEST_F(Dialogs, WithoutHookOrTerminalNoDialogCanBeShown) {
    // A path that cannot be opened stands for a process without a terminal.
    platform::SetDialogTerminal("/nonexistent/tty");
    std::string value = "kept";
    EXPECT_FALSE(QueryInput("c", "p", value));
    EXPECT_FALSE(QueryPassword("c", "p", value));
    EXPECT_EQ(value, "kept");
    // The two questions report -1, which no button returns, while the message box below gives 0
    // and the two queries above give false.
    EXPECT_EQ(QueryOverwrite("a", "b", 1, 2, 0, 0), -1);
    EXPECT_EQ(QueryContinue("e", "n", 1, 0), -1);
    EXPECT_EQ(ArchiverMessageBox("t", mtError, mbOK), 0);
    // The fixture restores only the texts, so the terminal is set back by hand. The checks above
    // are EXPECTs, so a failed one does not skip this line.
    platform::SetDialogTerminal("/dev/tty");
}

#endif
