// The terminal's side on Windows is the system's ANSI code page: the console is
// switched to it while the tool runs. Texts of another code page - a catalogue's, or
// the names of a tool that chose the code page of its names - are converted through
// UTF-16, and the command line is read in UTF-16, where no character is lost yet.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/locale_text.h"
#include "platform/system.h"

namespace platform {
namespace {

constexpr UINT kUtf8CodePage = 65001;

std::wstring Wide(const std::string& text, UINT codePage, bool exact = false) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const DWORD flags = exact ? MB_ERR_INVALID_CHARS : 0;
    const int needed = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), needed);
    return wide;
}

// The text of one code page in another; false when a character has no place in the
// target (out then holds '?' there) or a byte stands for none in the source.
bool Convert(const std::string& text, UINT from, UINT to, std::string& out) {
    out.clear();
    if (text.empty() || from == to) {
        out = text;
        return true;
    }
    const std::wstring wide = Wide(text, from, true);
    const bool read = !wide.empty();
    const std::wstring& shown = read ? wide : Wide(text, from);
    const int size = static_cast<int>(shown.size());
    // No look-alikes: a character the target lacks is lacking, not another letter.
    const bool utf8 = to == kUtf8CodePage;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const int needed = WideCharToMultiByte(to, flags, shown.data(), size, nullptr, 0, utf8 ? nullptr : "?",
                                           utf8 ? nullptr : &usedDefault);
    if (needed <= 0) {
        out.assign(text.size(), '?');
        return false;
    }
    out.assign(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(to, flags, shown.data(), size, out.data(), needed, utf8 ? nullptr : "?", nullptr);
    return read && !usedDefault;
}

}  // namespace

TAnsiConsoleScope::TAnsiConsoleScope() {
    // Without a console (output to a file or a pipe) both queries give 0: nothing to do.
    const UINT ansi = GetACP();
    const UINT output = GetConsoleOutputCP();
    if (output != 0 && output != ansi && SetConsoleOutputCP(ansi)) FOutputCodePage = output;
    const UINT input = GetConsoleCP();
    if (input != 0 && input != ansi && SetConsoleCP(ansi)) FInputCodePage = input;
}

TAnsiConsoleScope::~TAnsiConsoleScope() {
    if (FOutputCodePage != 0) SetConsoleOutputCP(FOutputCodePage);
    if (FInputCodePage != 0) SetConsoleCP(FInputCodePage);
}

std::string ToLocaleText(const std::string& text, uint32_t codePage) {
    std::string out;
    Convert(text, codePage == kAnsiCodePage ? AnsiCodePage() : codePage, GetACP(), out);
    return out;
}

std::string ToAnsiText(const std::string& text) {
    std::string out;
    Convert(text, GetACP(), AnsiCodePage(), out);
    return out;
}

bool AnsiToLocaleText(const std::string& ansi, std::string& out) { return Convert(ansi, AnsiCodePage(), GetACP(), out); }

bool LocaleTextToAnsi(const std::string& text, std::string& out) { return Convert(text, GetACP(), AnsiCodePage(), out); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // The C library's arguments are in the system's code page already, where a
    // character it lacks has become a look-alike or '?'.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        const int size = static_cast<int>(wcslen(wide[i]));
        const int needed = WideCharToMultiByte(CP_UTF8, 0, wide[i], size, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
        if (needed > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], size, argument.data(), needed, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    return arguments;
}

bool ArgumentToAnsi(const std::string& argument, std::string& out) {
    return Convert(argument, kUtf8CodePage, AnsiCodePage(), out);
}

std::string AnsiToArgument(const std::string& ansi) {
    std::string out;
    Convert(ansi, AnsiCodePage(), kUtf8CodePage, out);
    return out;
}

// The terminal speaks the system's ANSI code page, in which every byte reads.
bool IsLocaleText(const std::string&) { return true; }

std::string LocaleEncodingName() { return "code page " + std::to_string(GetACP()); }

std::u16string ToUtf16(const std::string& text, uint32_t codePage) {
    const std::wstring wide = Wide(text, codePage == kAnsiCodePage ? AnsiCodePage() : codePage);
    return std::u16string(wide.begin(), wide.end());
}

std::string FromUtf16(const std::u16string& text, uint32_t codePage) {
    if (text.empty()) return {};
    const UINT target = codePage == kAnsiCodePage ? AnsiCodePage() : codePage;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    // UTF-8 takes no replacement character: it has a place for every one.
    const char* question = target == CP_UTF8 ? nullptr : "?";
    const int needed = WideCharToMultiByte(target, 0, wide, size, nullptr, 0, question, nullptr);
    if (needed <= 0) return std::string(text.size(), '?');
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(target, 0, wide, size, out.data(), needed, question, nullptr);
    return out;
}

}  // namespace platform
