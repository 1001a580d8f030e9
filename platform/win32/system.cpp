#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/system.h"

namespace platform {

uint32_t GetTickCount() { return ::GetTickCount(); }

uint16_t GetUserDefaultLangID() { return ::GetUserDefaultLangID(); }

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

bool ReadVersionStrings(const std::string& fileName, const std::vector<std::string>& names,
                        std::vector<std::pair<std::string, std::string>>& values) {
    values.clear();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(fileName.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<char> block(size);
    if (!::GetFileVersionInfoA(fileName.c_str(), 0, size, block.data())) return false;

    void* translation = nullptr;
    UINT length = 0;
    if (!::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &length) || length < 4)
        return false;
    WORD pair[2];
    std::memcpy(pair, translation, sizeof pair);
    char table[9];
    std::snprintf(table, sizeof table, "%04X%04X", pair[0], pair[1]);

    for (const std::string& name : names) {
        const std::string query = std::string("\\StringFileInfo\\") + table + "\\" + name;
        void* text = nullptr;
        UINT chars = 0;
        if (!::VerQueryValueA(block.data(), query.c_str(), &text, &chars) || !text) continue;
        // The reported length may count the terminator; the value ends before it.
        const char* p = static_cast<const char*>(text);
        values.emplace_back(name, std::string(p, strnlen(p, chars)));
    }
    return true;
}

}  // namespace platform
