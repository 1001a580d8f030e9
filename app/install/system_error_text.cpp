/*
 * Fetches the system's message and trims its end, so that the text fits inside a longer sentence
 * of the caller's.
 */
#include "app/install/system_error_text.h"

std::string SystemErrorText(DWORD error) {
    char buffer[512] = {};
    // No arguments are passed, so inserts stay unexpanded; a failure returns 0.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "system error " + std::to_string(error) : text;
}

std::string LastErrorText() { return SystemErrorText(GetLastError()); }
