/*
 * Writes the log of a run as UTF-8 text, one time-stamped line at a time. Open has to succeed
 * first, since it sets the handle that Line writes to; until then Line does nothing, so callers
 * need not check. A named path that cannot be made falls back to a dated file in the temporary
 * folder, whose first line tells why. The file stays open until the destructor closes it.
 */
#include "app/run_log.h"

#include <windows.h>

#include <cstdio>

namespace {

// Goes through UTF-16, and each of the two steps calls once for the length and once for the text.
// On a system with code page 1250 the byte F8 becomes the two bytes C5 99.
std::string AnsiToUtf8(const std::string& text) {
    if (text.empty()) return text;
    int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), wideLength);
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string SystemErrorText(DWORD error) {
    char buffer[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                                  sizeof buffer, nullptr);
    std::string text(buffer, length);
    // System messages usually end in a full stop and a line break, which would break up the
    // bracketed reason in Open's line: "Access is denied." loses both.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "system error " + std::to_string(error) : text;
}

}  // namespace

TRunLog::~TRunLog() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool TRunLog::CreateNew(const std::string& path) {
    // CREATE_NEW fails on any existing name, a link (even a dangling one) included,
    // so nothing is ever written through something planted under the log's name.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle_ = file;
    path_ = path;
    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    DWORD written = 0;
    // Three bytes, not sizeof, which would also write the literal's closing zero.
    WriteFile(file, kByteOrderMark, 3, &written, nullptr);
    return true;
}

bool TRunLog::CreateInTemporaryFolder() {
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return false;
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string name = DefaultLogFileName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    // Drops the four-character ending so that a number can go before it: stem.log is tried first,
    // then stem (2).log up to stem (99).log.
    std::string stem = std::string(folder) + name.substr(0, name.size() - 4);
    if (CreateNew(stem + ".log")) return true;
    // Another run in the same second, or a name someone made first.
    for (int i = 2; i <= 99; ++i)
        if (CreateNew(stem + " (" + std::to_string(i) + ").log")) return true;
    return false;
}

bool TRunLog::Open(const std::string& path) {
    if (path.empty()) return CreateInTemporaryFolder();
    // The named file is replaced, not written into: deleting a link removes the link.
    DeleteFileA(path.c_str());
    if (CreateNew(path)) return true;
    // Read before the fallback, whose own system calls would overwrite the error.
    DWORD error = GetLastError();
    if (!CreateInTemporaryFolder()) return false;
    Line("The log file \"" + path + "\" cannot be made (" + SystemErrorText(error) + "); the log is here instead.");
    return true;
}

void TRunLog::Line(const std::string& text) {
    if (!handle_) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u ", now.wHour, now.wMinute, now.wSecond);
    std::string line = stamp + AnsiToUtf8(text) + "\r\n";
    DWORD written = 0;
    WriteFile(static_cast<HANDLE>(handle_), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
