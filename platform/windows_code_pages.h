// The ANSI code pages of Windows, known to both ports: a code page of names must be
// one of them, whichever system the program runs on.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint32_t kUtf8CodePage = 65001;

// The ANSI code pages of Windows; anything else is no ANSI code page on any system.
inline bool IsWindowsAnsiCodePage(uint32_t codePage) {
    switch (codePage) {
        case 874: case 932: case 936: case 949: case 950:
        case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
        case kUtf8CodePage:
            return true;
        default:
            return false;
    }
}

}  // namespace platform
