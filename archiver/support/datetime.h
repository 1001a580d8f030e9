// TDateTime arithmetic: days since 1899-12-30 00:00 with the time of day as the
// fraction. Before that day the value is negative and the time of day is the magnitude
// of the fraction (-1.25 is 1899-12-29 06:00). The DOS date-time form packs a local
// time into 32 bits with two-second resolution.
#pragma once

#include <cstdint>

#include "archiver/support/encoding.h"  // TDateTime

struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// False for dates outside 0001-01-01..9999-12-31 or an invalid time; never raises.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);
// The same, raising EConvertError for invalid arguments.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
// A date and a time of day as one value (the time counts away from zero for dates
// before 1899-12-30).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// Calendar fields of a value, to the nearest millisecond. False when the value is not
// finite or lies outside the years 1 to 9999.
bool DecodeDateTime(TDateTime value, TDateTimeParts& parts);
// Only the time of day (Hour..Millisecond), for any finite value whatever its date:
// elapsed times made by MillisecondsToDateTime lie before the year 1. A time that
// rounds up to 24:00 reads as 00:00.
bool DecodeTime(TDateTime value, TDateTimeParts& parts);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Year - 1980 in bits 25-31, month 21-24, day 16-20, hour 11-15, minute 5-10 and
// seconds / 2 in bits 0-4. Seconds are rounded down to an even number; a value whose
// year lies outside 1980..2099 (or that is no date at all) packs to 0.
uint32_t DateTimeToDosDateTime(TDateTime value);
// False when the packed fields do not form a valid date and time.
bool DosDateTimeToDateTime(uint32_t dosDateTime, TDateTime& value);

// -(693594 + ms / 86400000): day number 0 with ms as its time of day. Elapsed and
// remaining times are shown this way.
TDateTime MillisecondsToDateTime(int32_t milliseconds);
