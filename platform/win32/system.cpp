#include <windows.h>

#include <vector>

#include "platform/system.h"

namespace platform {

uint32_t GetTickCount() { return ::GetTickCount(); }

uint16_t GetUserDefaultLangID() { return ::GetUserDefaultLangID(); }

void SettleLocalTimeZone() {}

std::string GetTempPath() {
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
