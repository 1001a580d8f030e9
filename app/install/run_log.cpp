#include "app/install/run_log.h"
#include "app/install/system_error_text.h"

#include <windows.h>

#include <cstdio>

namespace {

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

}  // namespace

std::string EscapedForLog(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            shown += "\\x";
            shown += kDigits[u >> 4];
            shown += kDigits[u & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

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
    WriteFile(file, kByteOrderMark, 3, &written, nullptr);
    return true;
}

// The name, or when a file of that name is there already (an earlier log, or a link
// someone planted), the first free one of "name (2).log" to "name (99).log".
bool TRunLog::CreateBeside(const std::string& path) {
    if (CreateNew(path)) return true;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const size_t slash = path.find_last_of("\\/:");
    const size_t dot = path.rfind('.');
    const size_t split = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    for (int i = 2; i <= 99; ++i)
        if (CreateNew(path.substr(0, split) + " (" + std::to_string(i) + ")" + path.substr(split))) return true;
    return false;
}

bool TRunLog::CreateInTemporaryFolder() {
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return false;
    SYSTEMTIME now;
    GetLocalTime(&now);
    return CreateBeside(std::string(folder) +
                        DefaultLogFileName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond));
}

bool TRunLog::Open(const std::string& path) {
    if (path.empty()) return CreateInTemporaryFolder();
    // An existing file is neither deleted nor written: what the name leads to may not
    // be ours (a link is followed by both on some systems).
    if (CreateBeside(path)) {
        if (path_ != path) Line("The log file \"" + path + "\" exists already; this log is \"" + path_ + "\".");
        return true;
    }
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
    // A value from outside (a path from a journal, a name from the archive) may hold
    // any character: none of them starts a line of its own.
    std::string line = stamp + AnsiToUtf8(EscapedForLog(text)) + "\r\n";
    DWORD written = 0;
    WriteFile(static_cast<HANDLE>(handle_), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
