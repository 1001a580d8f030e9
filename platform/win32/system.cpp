#include <windows.h>

#include <vector>

#include "platform/system.h"
#include "platform/win32/names.h"

namespace platform {

uint32_t GetTickCount() { return ::GetTickCount(); }

uint16_t GetUserDefaultLangID() { return ::GetUserDefaultLangID(); }

void SettleLocalTimeZone() {}

std::string GetTempPath() {
    if (win32::WideNames()) {
        std::vector<wchar_t> buf(512);
        DWORD n = ::GetTempPathW(static_cast<DWORD>(buf.size()), buf.data());
        if (n > buf.size()) {
            buf.resize(n + 1);
            n = ::GetTempPathW(static_cast<DWORD>(buf.size()), buf.data());
        }
        // A folder the code page cannot spell is no folder to make files in.
        std::string folder;
        if (n == 0 || n >= buf.size() || !win32::FromWide(buf.data(), n, folder)) return "";
        return folder;
    }
    std::vector<char> buf(512);
    DWORD n = ::GetTempPathA(static_cast<DWORD>(buf.size()), buf.data());
    if (n > buf.size()) {
        // Longer than the usual buffer: the call told us the size it needs.
        buf.resize(n + 1);
        n = ::GetTempPathA(static_cast<DWORD>(buf.size()), buf.data());
        if (n >= buf.size()) return "";
    }
    return std::string(buf.data(), n);
}

}  // namespace platform
