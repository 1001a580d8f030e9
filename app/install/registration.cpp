/*
 * Writes the product's uninstall entry to the registry and holds the steps that undo it.
 * RegisterInstalledProduct picks the hive by elevation, hands the present values to the
 * transaction when there is one, and only then creates the key and writes the new values. An undo
 * works the other way: RestoreRegistryValue puts back or deletes single values, and
 * RemoveRegistrationKey then drops the key if nothing is left in it.
 */
#include "app/install/registration.h"

#include "app/install/journal_folder.h"
#include "app/install/system_error_text.h"
#include "app/install/transaction.h"

#include <windows.h>

namespace {

// Expects the short names: any text but "HKLM", even "HKEY_LOCAL_MACHINE", selects the current
// user's hive.
HKEY HiveKey(const std::string& hive) { return hive == "HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// The entry's values of these names as they are now.
bool KeepEarlierValues(const std::string& hive, const std::vector<TRegistrationValue>& values,
                       TInstallTransaction& transaction) {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(HiveKey(hive), kUninstallKey, 0, KEY_QUERY_VALUE, &key);
    std::vector<TInstallTransaction::TKeptValue> kept;
    for (const TRegistrationValue& value : values) {
        TInstallTransaction::TKeptValue earlier;
        earlier.Name = value.Name;
        DWORD type = 0, size = 0;
        // The first query only asks for the size, the second fetches the raw bytes with their
        // type; the second resize follows the size actually returned.
        if (opened == ERROR_SUCCESS && RegQueryValueExA(key, value.Name.c_str(), nullptr, &type, nullptr, &size) ==
                                           ERROR_SUCCESS && size <= 4096) {
            earlier.Data.resize(size);
            if (RegQueryValueExA(key, value.Name.c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE*>(earlier.Data.data()), &size) == ERROR_SUCCESS) {
                earlier.Data.resize(size);
                earlier.Type = type;
            } else {
                earlier.Data.clear();
            }
        }
        kept.push_back(earlier);
    }
    if (opened == ERROR_SUCCESS) RegCloseKey(key);
    // The flag tells the transaction whether the key could be opened before this run touched it.
    transaction.KeepRegistration(hive, opened == ERROR_SUCCESS, kept);
    return true;
}

}  // namespace

// A negative type means that there was no such value, so the value is deleted. A value or key that
// is already gone then counts as success, which lets an undo be repeated; putting a value back
// into a missing key is an error.
bool RestoreRegistryValue(const std::string& hive, const std::string& name, int64_t type, const std::string& data,
                          std::string& error) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(HiveKey(hive), kUninstallKey, 0, KEY_SET_VALUE, &key);
    if (result == ERROR_FILE_NOT_FOUND && type < 0) return true;
    if (result == ERROR_SUCCESS) {
        result = type < 0 ? RegDeleteValueA(key, name.c_str())
                          : RegSetValueExA(key, name.c_str(), 0, static_cast<DWORD>(type),
                                           reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
        if (result == ERROR_FILE_NOT_FOUND && type < 0) result = ERROR_SUCCESS;
        RegCloseKey(key);
    }
    if (result != ERROR_SUCCESS) error = SystemErrorText(result);
    return result == ERROR_SUCCESS;
}

bool RemoveRegistrationKey(const std::string& hive, std::string& error) {
    // Only an empty key goes: a value someone else added keeps it.
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(HiveKey(hive), kUninstallKey, 0, KEY_QUERY_VALUE, &key);
    if (result == ERROR_FILE_NOT_FOUND) return true;
    DWORD values = 0, subkeys = 0;
    if (result == ERROR_SUCCESS) {
        result = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                  nullptr, nullptr, nullptr);
        RegCloseKey(key);
    }
    // A key that still holds values or subkeys is left in place and reported as success. The run's
    // own values must therefore be restored or deleted before this call, or they would keep the
    // key.
    if (result == ERROR_SUCCESS && values == 0 && subkeys == 0) result = RegDeleteKeyA(HiveKey(hive), kUninstallKey);
    else if (result == ERROR_SUCCESS) return true;
    if (result != ERROR_SUCCESS) error = SystemErrorText(result);
    return result == ERROR_SUCCESS;
}

bool RegisterInstalledProduct(const std::vector<TRegistrationValue>& values, std::string& hive, std::string& error,
                              TInstallTransaction* transaction) {
    // An elevated run installs for every user of the machine.
    const bool machine = RunIsElevated();
    // The caller gets the long hive name even if a later step fails; the transaction gets the
    // short one that HiveKey understands.
    hive = machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    if (transaction) {
        try {
            // This must come before the key is created: afterwards a new key could not be told
            // from an old one, and the old values would be overwritten. If keeping them throws,
            // nothing has been written yet.
            KeepEarlierValues(machine ? "HKLM" : "HKCU", values, *transaction);
        } catch (const EInstallStep& e) {
            error = e.what();
            return false;
        }
    }
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kUninstallKey, 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        error = SystemErrorText(result);
        return false;
    }
    for (const TRegistrationValue& value : values) {
        if (const auto* text = std::get_if<std::string>(&value.Data)) {
            // The size of a REG_SZ value includes its terminating zero, hence the added 1.
            result = RegSetValueExA(key, value.Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                                    static_cast<DWORD>(text->size() + 1));
        } else {
            DWORD number = std::get<uint32_t>(value.Data);
            result = RegSetValueExA(key, value.Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                    sizeof number);
        }
        // The first failure ends the loop, and its message names the value. Values already written
        // stay; taking them back is left to an undo.
        if (result != ERROR_SUCCESS) {
            error = value.Name + ": " + SystemErrorText(result);
            break;
        }
    }
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
