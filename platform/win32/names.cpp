#include "platform/win32/names.h"

#include <atomic>
#include <cwchar>
#include <vector>

#include "platform/system.h"
#include "platform/windows_code_pages.h"

namespace platform {
namespace {

// 0 while no code page was chosen: names are the system's own and go to the ANSI
// functions.
std::atomic<uint32_t> g_chosen{0};

}  // namespace

uint32_t AnsiCodePage() {
    const uint32_t chosen = g_chosen;
    return chosen != 0 ? chosen : GetACP();
}

bool SetAnsiCodePage(uint32_t codePage) {
    if (codePage != 0 && (!IsWindowsAnsiCodePage(codePage) || !IsValidCodePage(codePage))) return false;
    g_chosen = codePage;
    return true;
}

namespace win32 {

bool WideNames() { return g_chosen != 0; }

bool ToWide(const std::string& name, std::wstring& wide) {
    wide.clear();
    if (name.empty()) return true;
    const UINT codePage = AnsiCodePage();
    const int size = static_cast<int>(name.size());
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (n <= 0) return false;
    wide.assign(static_cast<size_t>(n), L'\0');
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), n) == n;
}

bool FromWide(const wchar_t* text, size_t size, std::string& out) {
    out.clear();
    if (size == 0) return true;
    const UINT codePage = AnsiCodePage();
    const int length = static_cast<int>(size);
    // No look-alikes: a character the code page lacks must show as lacking. UTF-8 has
    // a place for every character and fails only on a broken surrogate pair.
    const bool utf8 = codePage == kUtf8CodePage;
    const DWORD exact = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(codePage, exact, text, length, nullptr, 0, nullptr, utf8 ? nullptr : &usedDefault);
    if (n > 0 && !usedDefault) {
        out.assign(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(codePage, exact, text, length, out.data(), n, nullptr, nullptr);
        return true;
    }
    const DWORD lossy = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* question = utf8 ? nullptr : "?";
    n = WideCharToMultiByte(codePage, lossy, text, length, nullptr, 0, question, nullptr);
    if (n <= 0) {
        out.assign(size, '?');
        return false;
    }
    out.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, lossy, text, length, out.data(), n, question, nullptr);
    return false;
}

namespace {

// The name for a wide function; false (with the system's error set) when it has none.
bool WideFor(const std::string& name, std::wstring& wide) {
    if (ToWide(name, wide)) return true;
    SetLastError(ERROR_INVALID_NAME);
    return false;
}

}  // namespace

HANDLE OpenNamed(const std::string& name, DWORD access, DWORD sharing, DWORD disposition, DWORD flags) {
    if (!WideNames()) return CreateFileA(name.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
    std::wstring wide;
    if (!WideFor(name, wide)) return INVALID_HANDLE_VALUE;
    return CreateFileW(wide.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
}

DWORD AttributesOf(const std::string& name) {
    if (!WideNames()) return GetFileAttributesA(name.c_str());
    std::wstring wide;
    return WideFor(name, wide) ? GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
}

bool AttributeDataOf(const std::string& name, WIN32_FILE_ATTRIBUTE_DATA& data) {
    if (!WideNames()) return GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data) != 0;
    std::wstring wide;
    return WideFor(name, wide) && GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) != 0;
}

bool SetAttributesOf(const std::string& name, DWORD attributes) {
    if (!WideNames()) return SetFileAttributesA(name.c_str(), attributes) != 0;
    std::wstring wide;
    return WideFor(name, wide) && SetFileAttributesW(wide.c_str(), attributes) != 0;
}

bool MakeFolder(const std::string& name) {
    if (!WideNames()) return CreateDirectoryA(name.c_str(), nullptr) != 0;
    std::wstring wide;
    return WideFor(name, wide) && CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

bool RemoveFolder(const std::string& name) {
    if (!WideNames()) return RemoveDirectoryA(name.c_str()) != 0;
    std::wstring wide;
    return WideFor(name, wide) && RemoveDirectoryW(wide.c_str()) != 0;
}

bool RemoveFile(const std::string& name) {
    if (!WideNames()) return DeleteFileA(name.c_str()) != 0;
    std::wstring wide;
    return WideFor(name, wide) && DeleteFileW(wide.c_str()) != 0;
}

bool MoveNamed(const std::string& from, const std::string& to, DWORD flags) {
    if (!WideNames()) return MoveFileExA(from.c_str(), to.c_str(), flags) != 0;
    std::wstring wideFrom, wideTo;
    return WideFor(from, wideFrom) && WideFor(to, wideTo) && MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags) != 0;
}

bool FullPathOf(const std::string& name, std::string& full) {
    if (!WideNames()) {
        char buffer[MAX_PATH * 2];
        const DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
        if (n == 0 || n >= sizeof buffer) return false;
        full.assign(buffer, n);
        return true;
    }
    std::wstring wide;
    if (!WideFor(name, wide)) return false;
    wchar_t buffer[MAX_PATH * 2];
    const DWORD n = GetFullPathNameW(wide.c_str(), MAX_PATH * 2, buffer, nullptr);
    return n != 0 && n < MAX_PATH * 2 && FromWide(buffer, n, full);
}

TNameSearch::TNameSearch(const std::string& pattern) : wide_(WideNames()) {
    if (!wide_) {
        handle_ = UniqueFind(FindFirstFileA(pattern.c_str(), &ansi_));
    } else {
        std::wstring wide;
        if (WideFor(pattern, wide)) handle_ = UniqueFind(FindFirstFileW(wide.c_str(), &wideData_));
    }
    pending_ = static_cast<bool>(handle_);
}

bool TNameSearch::Next(TFoundName& found) {
    if (!pending_) {
        if (!handle_) return false;
        if (!(wide_ ? FindNextFileW(handle_.get(), &wideData_) : FindNextFileA(handle_.get(), &ansi_))) return false;
    }
    pending_ = false;
    if (wide_) {
        found.Exact = FromWide(wideData_.cFileName, wcslen(wideData_.cFileName), found.Name);
        found.Attributes = wideData_.dwFileAttributes;
        found.Size = static_cast<uint64_t>(wideData_.nFileSizeHigh) << 32 | wideData_.nFileSizeLow;
    } else {
        found.Name = ansi_.cFileName;
        found.Exact = true;
        found.Attributes = ansi_.dwFileAttributes;
        found.Size = static_cast<uint64_t>(ansi_.nFileSizeHigh) << 32 | ansi_.nFileSizeLow;
    }
    return true;
}

std::string SystemErrorText(DWORD code) {
    std::string text;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    if (!WideNames()) {
        char* buffer = nullptr;
        const DWORD n = FormatMessageA(flags, nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
        if (n && buffer) text.assign(buffer, n);
        if (buffer) LocalFree(buffer);
    } else {
        // The system's texts are in its own code page; the tool's are in the one chosen.
        wchar_t* buffer = nullptr;
        const DWORD n = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        if (n && buffer) FromWide(buffer, n, text);
        if (buffer) LocalFree(buffer);
    }
    if (text.empty()) text = "error " + std::to_string(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

}  // namespace win32
}  // namespace platform
