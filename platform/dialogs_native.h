// Between the portable dialog entry points (platform/dialogs.cpp, which also asks the
// test hook) and the port that shows the real thing.
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

namespace platform::native {

int ShowMessageBox(const MessageBoxParams& params);
int RunInputQuery(const InputQueryParams& params, std::string& value);
int RunOverwriteDialog(const OverwriteDialogParams& params);
int RunContinueDialog(const ContinueDialogParams& params);
std::string FormatSizeAndDate(int32_t size, double date);

}  // namespace platform::native

namespace platform {

// A date-time split into its calendar fields (the proleptic Gregorian calendar, as
// the system's date functions use it).
struct DateTimeFields {
    int Year, Month, Day, Hour, Minute, Second, Millisecond;
};

// False when the value is no representable date (not finite, or beyond year 9999).
// Before 1899-12-30 the fraction still counts forward from midnight: -1.25 is
// 1899-12-29 06:00.
bool DecodeDateTime(double date, DateTimeFields& fields);

}  // namespace platform
