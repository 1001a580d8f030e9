// Windows programs get the command line in the ANSI code page already, and the console
// is switched to it while the tool runs; only texts of another code page are converted,
// through UTF-16.
#include <windows.h>

#include <string>

#include "platform/locale_text.h"
#include "platform/system.h"

namespace platform {
namespace {

std::wstring Wide(const std::string& text, UINT codePage) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), needed);
    return wide;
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

uint32_t AnsiCodePage() { return GetACP(); }

bool SetAnsiCodePage(uint32_t codePage) { return codePage == GetACP(); }

std::string ToLocaleText(const std::string& text, uint32_t codePage) {
    if (codePage == kAnsiCodePage || codePage == GetACP() || text.empty()) return text;
    const std::wstring wide = Wide(text, codePage);
    if (wide.empty()) return text;
    const int size = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, "?", nullptr);
    if (needed <= 0) return text;
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, out.data(), needed, "?", nullptr);
    return out;
}

std::string ToAnsiText(const std::string& text) { return text; }

bool AnsiToLocaleText(const std::string& ansi, std::string& out) {
    out = ansi;
    return true;
}

bool LocaleTextToAnsi(const std::string& text, std::string& out) {
    out = text;
    return true;
}

// The terminal speaks the ANSI code page, which the tool's texts are in already.
bool IsLocaleText(const std::string&) { return true; }

std::string LocaleEncodingName() { return "code page " + std::to_string(GetACP()); }

std::u16string ToUtf16(const std::string& text, uint32_t codePage) {
    const std::wstring wide = Wide(text, codePage == kAnsiCodePage ? CP_ACP : codePage);
    return std::u16string(wide.begin(), wide.end());
}

std::string FromUtf16(const std::u16string& text, uint32_t codePage) {
    if (text.empty()) return {};
    const UINT target = codePage == kAnsiCodePage ? GetACP() : codePage;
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
