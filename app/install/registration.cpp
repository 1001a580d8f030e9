#include "app/install/registration.h"

#include "app/install/system_error_text.h"

#include <windows.h>

namespace {

// An elevated run installs for every user of the machine.
bool RunIsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                    elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

}  // namespace

bool RegisterInstalledProduct(const std::vector<TRegistrationValue>& values, std::string& hive, std::string& error) {
    const bool machine = RunIsElevated();
    hive = machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kUninstallKey, 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        error = SystemErrorText(result);
        return false;
    }
    for (const TRegistrationValue& value : values) {
        if (const auto* text = std::get_if<std::string>(&value.Data)) {
            result = RegSetValueExA(key, value.Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                                    static_cast<DWORD>(text->size() + 1));
        } else {
            DWORD number = std::get<uint32_t>(value.Data);
            result = RegSetValueExA(key, value.Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                    sizeof number);
        }
        if (result != ERROR_SUCCESS) {
            error = value.Name + ": " + SystemErrorText(result);
            break;
        }
    }
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
