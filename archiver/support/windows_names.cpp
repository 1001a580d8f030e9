#include "archiver/support/windows_names.h"

#include "archiver/support/paths.h"

bool IsReservedDeviceName(const std::string& component) {
    std::string stem = UpperCaseAscii(component.substr(0, component.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0))
        return stem[3] >= '1' && stem[3] <= '9';
    return false;
}

std::string AlteredNameReason(const std::string& component) {
    if (component.empty() || component == "." || component == "..") return {};
    if (component.back() == '.' || component.back() == ' ') return "a part of it ends in a dot or a space";
    if (IsReservedDeviceName(component)) return "\"" + component + "\" is a reserved device name";
    return {};
}

std::string AlteredStoredNameReason(const std::string& storedName) {
    size_t start = 0;
    for (size_t i = 0; i <= storedName.size(); ++i) {
        if (i == storedName.size() || storedName[i] == '\\' || storedName[i] == '/') {
            const std::string reason = AlteredNameReason(storedName.substr(start, i - start));
            if (!reason.empty()) return reason;
            start = i + 1;
        }
    }
    return {};
}
