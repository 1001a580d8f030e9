// The product's entry in Windows' list of installed programs, under
// Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel HTML Editor of the
// current user, or of the machine when the run is elevated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnel HTML Editor";

struct TRegistrationValue {
    std::string Name;
    // A string value, or a 32-bit number.
    std::variant<std::string, uint32_t> Data;
};

struct TInstalledProduct {
    std::string Title;
    // Ends with a backslash.
    std::string TargetFolder;
    // From the version resource of varnel.exe, when it has them.
    std::optional<std::string> Version;
    std::optional<std::string> Publisher;
    // The sum of the sizes of the archive's files, in bytes.
    double Size = 0;
    int Year = 0, Month = 0, Day = 0;
};

// The values of the entry, in the order they are written.
std::vector<TRegistrationValue> RegistrationValues(const TInstalledProduct& product);

class TInstallTransaction;

// Writes the entry (Windows only); the hive it went to ("HKEY_CURRENT_USER" or
// "HKEY_LOCAL_MACHINE") into hive, or the system's reason into error. Through the
// transaction, when one is given, the values it replaces are kept first, so that an
// undo gives the entry back as it was.
bool RegisterInstalledProduct(const std::vector<TRegistrationValue>& values, std::string& hive, std::string& error,
                              TInstallTransaction* transaction = nullptr);

// The undo of the journal's registration records: a value as it was (type -1: no
// value), and the key removed when the run made it. hive is "HKCU" or "HKLM".
bool RestoreRegistryValue(const std::string& hive, const std::string& name, int64_t type, const std::string& data,
                          std::string& error);
bool RemoveRegistrationKey(const std::string& hive, std::string& error);
