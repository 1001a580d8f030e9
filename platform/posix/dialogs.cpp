// The engine's dialogs without a window system: plain prompts on the controlling
// terminal. Each dialog becomes a few lines of text and one answer line; the buttons
// are chosen by their accelerator letters, an empty line takes the default button
// (as Enter does in the dialog), and the end of input acts as the close box. Without
// a terminal the dialogs behave as dialogs that could not be created.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/source_node.h"
#include "platform/dialogs_native.h"
#include "platform/locale_text.h"
#include "platform/posix/code_page.h"
#include "platform/system.h"

namespace platform {

namespace {

std::string& TerminalPath() {
    static std::string path = "/dev/tty";
    return path;
}

// The terminal opened for one dialog; closed on every way out.
class Terminal {
public:
    Terminal() : fd_(::open(TerminalPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~Terminal() {
        if (fd_ >= 0) ::close(fd_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    void Write(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // One line without its end; nothing at the end of input.
    std::optional<std::string> ReadLine() {
        std::string line;
        char c;
        for (;;) {
            ssize_t n = ::read(fd_, &c, 1);
            if (n <= 0) {
                if (line.empty()) return std::nullopt;
                return line;
            }
            if (c == '\n') return line;
            if (c != '\r') line += c;
        }
    }

    // Turns echo off for its lifetime. Typed-ahead input is discarded when it starts,
    // since the terminal would already have shown it.
    class EchoOff {
    public:
        explicit EchoOff(Terminal& terminal) : fd_(terminal.fd_) {
            if (tcgetattr(fd_, &saved_) == 0) {
                termios quiet = saved_;
                quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
                active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
            }
        }
        ~EchoOff() {
            if (active_) tcsetattr(fd_, TCSANOW, &saved_);
        }
        EchoOff(const EchoOff&) = delete;
        EchoOff& operator=(const EchoOff&) = delete;

    private:
        int fd_;
        termios saved_{};
        bool active_ = false;
    };

private:
    int fd_;
};

struct Choice {
    std::string Label;  // as the button shows it, "&" marking the accelerator
    int Result;
};

// Labels reach these helpers in the terminal's encoding, where a letter may take
// several bytes.

// The accelerator letter of a button label, "" when it has none.
std::string Accelerator(const std::string& label) {
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] == '&') {
            if (label[i + 1] != '&') return label.substr(i + 1, posix::LocaleCharLength(label, i + 1));
            ++i;
        }
    }
    return {};
}

// "&Yes" reads "[Y]es" on the terminal; "&&" stays one "&".
std::string ShownLabel(const std::string& label) {
    std::string shown;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size()) {
            if (label[i + 1] == '&') {
                shown += '&';
                ++i;
            } else {
                const size_t length = posix::LocaleCharLength(label, i + 1);
                shown += "[" + label.substr(i + 1, length) + "]";
                i += length;
            }
        } else {
            shown += label[i];
        }
    }
    return shown;
}

std::string Plain(const std::string& label) {
    std::string plain;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size()) ++i;
        plain += label[i];
    }
    return plain;
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Shows the lines and asks until one of the choices is named. An empty answer is the
// default choice; the end of input gives endResult.
int Ask(const std::string& lines, const std::vector<Choice>& choices, int defaultResult, int endResult,
        int noTerminalResult) {
    Terminal terminal;
    if (!terminal.IsOpen()) return noTerminalResult;
    std::string question;
    for (const Choice& choice : choices) {
        if (!question.empty()) question += ", ";
        question += ShownLabel(choice.Label);
    }
    question += "? ";
    terminal.Write("\n" + lines);
    for (;;) {
        terminal.Write(question);
        std::optional<std::string> line = terminal.ReadLine();
        if (!line) {
            terminal.Write("\n");
            return endResult;
        }
        std::string answer = Trim(*line);
        if (answer.empty()) return defaultResult;
        for (const Choice& choice : choices) {
            const std::string key = Accelerator(choice.Label);
            if ((!key.empty() && SameText(answer, key)) || SameText(answer, Plain(choice.Label))) return choice.Result;
        }
    }
}

std::string Line(const std::string& label, const std::string& text) {
    return label.empty() ? text + "\n" : label + " " + text + "\n";
}

// A text of the given code page (0: ANSI) as the terminal shows it.
std::string Shown(const std::string& text, uint32_t codePage = kAnsiCodePage) { return ToLocaleText(text, codePage); }

// The width of a label on the terminal, for the lines that continue below it.
std::string Under(const std::string& label) {
    size_t width = 0;
    for (size_t i = 0; i < label.size(); i += posix::LocaleCharLength(label, i)) ++width;
    return std::string(width, ' ');
}

}  // namespace

void SetDialogTerminal(const std::string& path) {
    TerminalPath() = path;
}

namespace native {

int ShowMessageBox(const MessageBoxParams& params) {
    std::vector<Choice> choices;
    int endResult = 0;  // a box without Cancel cannot be closed: no answer
    switch (params.Buttons) {
        case MessageBoxButtons::OkCancel:
            choices = {{"&OK", idOk}, {"&Cancel", idCancel}};
            endResult = idCancel;
            break;
        case MessageBoxButtons::AbortRetryIgnore:
            choices = {{"&Abort", idAbort}, {"&Retry", idRetry}, {"&Ignore", idIgnore}};
            break;
        case MessageBoxButtons::YesNoCancel:
            choices = {{"&Yes", idYes}, {"&No", idNo}, {"&Cancel", idCancel}};
            endResult = idCancel;
            break;
        case MessageBoxButtons::YesNo:
            choices = {{"&Yes", idYes}, {"&No", idNo}};
            break;
        case MessageBoxButtons::RetryCancel:
            choices = {{"&Retry", idRetry}, {"&Cancel", idCancel}};
            endResult = idCancel;
            break;
        default:
            choices = {{"&OK", idOk}};
            endResult = idOk;
            break;
    }
    return Ask(Shown(params.Caption, params.TextsCodePage) + "\n" + Shown(ShownPathsIn(params.Text)) + "\n", choices,
               choices.front().Result, endResult, 0);
}

int RunInputQuery(const InputQueryParams& params, std::string& value) {
    Terminal terminal;
    if (!terminal.IsOpen()) return idDialogFailed;
    std::string prompt = "\n" + Shown(params.Caption, params.TextsCodePage) + "\n" +
                         Shown(ShownPathsIn(params.Prompt), params.TextsCodePage);
    // A password is never shown, not even the one already entered.
    if (!params.Password && !value.empty()) prompt += " [" + Shown(value) + "]";
    prompt += " ";
    std::optional<Terminal::EchoOff> quiet;
    if (params.Password) quiet.emplace(terminal);
    for (;;) {
        terminal.Write(prompt);
        const std::optional<std::string> line = terminal.ReadLine();
        // The user's Enter was not echoed; nor is there a line end after the end of input.
        if (params.Password || !line) terminal.Write("\n");
        if (!line) return idClosed;
        // An empty line confirms the value as it stands, as Enter does in the edit box.
        if (line->empty()) return idOk;
        std::string typed;
        if (LocaleTextToAnsi(*line, typed)) {
            value = typed.substr(0, kMaxInputLength);
            return idOk;
        }
        terminal.Write("The text holds a character that code page " + std::to_string(AnsiCodePage()) +
                       " lacks; type it again.\n");
    }
}

int RunOverwriteDialog(const OverwriteDialogParams& p) {
    const uint32_t cp = p.TextsCodePage;
    const std::string replaceLabel = Shown(p.ReplaceFileLabel, cp);
    const std::string withLabel = Shown(p.WithFileLabel, cp);
    std::string lines = Shown(p.Caption, cp) + "\n" + Line(replaceLabel, Shown(ShownPathsIn(p.ExistingName))) +
                        Line(Under(replaceLabel), Shown(p.ExistingDetails)) + Line(withLabel, Shown(p.NewName)) +
                        Line(Under(withLabel), Shown(p.NewDetails));
    return Ask(lines,
               {{Shown(p.YesText, cp), idYes}, {Shown(p.YesToAllText, cp), idYesToAll},
                {Shown(p.NoText, cp), idOverwriteNo}, {Shown(p.CancelText, cp), idCancel}},
               idYes, idClosed, idDialogFailed);
}

int RunContinueDialog(const ContinueDialogParams& p) {
    const uint32_t cp = p.TextsCodePage;
    const std::string fileLabel = Shown(p.FileLabel, cp);
    std::string lines = Shown(p.Caption, cp) + "\n" + Line(Shown(p.ErrorLabel, cp), Shown(ShownPathsIn(p.ErrorText))) +
                        Line(fileLabel, Shown(p.EntryName)) + Line(Under(fileLabel), Shown(p.EntryDetails)) +
                        Shown(p.Question, cp) + "\n";
    return Ask(lines,
               {{Shown(p.YesText, cp), idYes}, {Shown(p.YesToAllText, cp), idYesToAll},
                {Shown(p.NoText, cp), idCancel}},
               idYes, idClosed, idDialogFailed);
}

std::string FormatSizeAndDate(int32_t size, double date) {
    // The thousands separator of the C library's locale when the program chose one,
    // otherwise a comma; the date in the unambiguous year-month-day form. The text goes
    // to the engine, so the separator is taken in the ANSI code page (a locale's
    // no-break space is a multibyte character).
    const char* separator = std::localeconv()->thousands_sep;
    std::string thousands;
    if (separator == nullptr || *separator == '\0' || !LocaleTextToAnsi(separator, thousands)) thousands = ",";
    std::string digits = std::to_string(size < 0 ? -static_cast<int64_t>(size) : static_cast<int64_t>(size));
    std::string number;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) number += thousands;
        number += digits[i];
    }
    if (size < 0) number = "-" + number;

    std::string text = number + " bytes  ";
    DateTimeFields f{};
    if (DecodeDateTime(date, f)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", f.Year, f.Month, f.Day);
        text += buffer;
        if (f.Hour != 0 || f.Minute != 0 || f.Second != 0 || f.Millisecond != 0) {
            std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", f.Hour, f.Minute, f.Second);
            text += buffer;
        }
    }
    return text;
}

}  // namespace native

}  // namespace platform
