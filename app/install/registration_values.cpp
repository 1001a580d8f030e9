/*
 * Turns the product's details into the list of values for its uninstall entry without touching the
 * registry, so the writing is left to RegisterInstalledProduct. Paths are formed by plain joining
 * and rely on TargetFolder ending with a backslash.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/install/registration.h"

std::vector<TRegistrationValue> RegistrationValues(const TInstalledProduct& product) {
    std::vector<TRegistrationValue> values;
    values.push_back({"DisplayName", product.Title});
    values.push_back({"DisplayIcon", product.TargetFolder + "varnel.exe"});
    values.push_back({"InstallLocation", product.TargetFolder});
    // Quoted, as the folder may hold blanks.
    values.push_back({"UninstallString", "\"" + product.TargetFolder + "uninstall.exe\""});
    if (product.Version) values.push_back({"DisplayVersion", *product.Version});
    if (product.Publisher) values.push_back({"Publisher", *product.Publisher});
    // Whole KiB, rounded up so that a small product does not show as nothing.
    const double kib = std::ceil(std::max(product.Size, 0.0) / 1024.0);
    // 1500 bytes give 2 KiB. The cap is the largest 32-bit number, as converting a larger double
    // would be undefined.
    values.push_back({"EstimatedSize", static_cast<uint32_t>(std::min(kib, 4294967295.0))});
    char date[16];
    // Zero padding keeps the date at eight digits: month 3 becomes 03.
    std::snprintf(date, sizeof date, "%04d%02d%02d", product.Year, product.Month, product.Day);
    values.push_back({"InstallDate", std::string(date)});
    values.push_back({"NoModify", uint32_t{1}});
    values.push_back({"NoRepair", uint32_t{1}});
    return values;
}
