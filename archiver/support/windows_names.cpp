/*
 * Checks names against the Windows naming rules by text alone. AlteredNameKind decides for one
 * component; FindAlteredStoredName applies it to each part of a path, and AlteredNameReason puts
 * its verdict into words.
 */
#include "archiver/support/windows_names.h"

#include "archiver/support/paths.h"

bool IsReservedDeviceName(const std::string& component) {
    // Cut at the first dot, not the last: "nul .tar.gz" becomes "NUL " and, once the spaces are
    // gone, "NUL".
    std::string stem = UpperCaseAscii(component.substr(0, component.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;
    // The length test keeps "COM10" out, and the digit range keeps "COM0" out.
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0))
        return stem[3] >= '1' && stem[3] <= '9';
    return false;
}

TAlteredName AlteredNameKind(const std::string& component) {
    // Tested first, because "." and ".." would otherwise match the trailing-dot rule below.
    if (component.empty() || component == "." || component == "..") return TAlteredName::None;
    if (component.back() == '.' || component.back() == ' ') return TAlteredName::EndsInDotOrSpace;
    if (IsReservedDeviceName(component)) return TAlteredName::ReservedDevice;
    return TAlteredName::None;
}

std::string AlteredNameReason(const std::string& component) {
    switch (AlteredNameKind(component)) {
        case TAlteredName::EndsInDotOrSpace: return "a part of it ends in a dot or a space";
        case TAlteredName::ReservedDevice: return "\"" + component + "\" is a reserved device name";
        case TAlteredName::None: break;
    }
    return {};
}

TAlteredNamePart FindAlteredStoredName(const std::string& storedName) {
    size_t start = 0;
    // Runs one step past the last character, so that the final part, which no separator follows,
    // is checked too.
    for (size_t i = 0; i <= storedName.size(); ++i) {
        if (i == storedName.size() || storedName[i] == '\\' || storedName[i] == '/') {
            std::string part = storedName.substr(start, i - start);
            if (const TAlteredName kind = AlteredNameKind(part); kind != TAlteredName::None)
                return {kind, std::move(part)};
            start = i + 1;
        }
    }
    return {};
}
