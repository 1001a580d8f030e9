/*
 * Converts between TDateTime values, calendar fields, packed DOS date-times and millisecond
 * counts. Dates pass through a day number counted from 1970-01-01, which kEpochShift moves to and
 * from the 1899-12-30 base, while times pass through whole milliseconds of a day. Encoding checks
 * the ranges of its fields before any arithmetic, and decoding checks the day range before it
 * converts to an integer. The DOS conversions are built on those checked steps, and nothing is
 * kept between calls.
 */
#include "archiver/support/datetime.h"

#include <cmath>

#include "platform/exceptions.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Day numbers of 0001-01-01 and 9999-12-31.
constexpr int64_t kMinDay = -693593;
constexpr int64_t kMaxDay = 2958465;
// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kEpochShift = -25569;

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's method).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years start in March here, so January and February belong to the year before and a leap day
    // comes last, where it shifts no other month.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are lowered first: year -1 lands in era -1
    // with yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Counting months from March, (153 * n + 2) / 5 gives the days before month n: 0, 31, 61, 92
    // and so on.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same March-based years and 400-year eras of 146097 days.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before dividing by 365. The last day of an era, doe 146096,
    // gives 146096 - 100 + 4 - 1 = 145999 and so year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

// The time of day of a finite value in whole milliseconds, 0 to 86400000 inclusive:
// rounding to the millisecond keeps 12:00:02 from reading back as 12:00:01.999...
int64_t TimeOfDayMs(TDateTime value) {
    return std::llround(std::fabs(value - std::trunc(value)) * static_cast<double>(kMsPerDay));
}

// The hour is not wrapped, so ms must be below 86400000; both callers reduce it first. 45296789
// splits into 12:34:56.789.
void SplitTime(int64_t ms, TDateTimeParts& parts) {
    parts.Millisecond = static_cast<int>(ms % 1000);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Hour = static_cast<int>(ms / 3600000);
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // Subtracting the negative shift adds 25569, so 1970-01-01 becomes 25569.0. On failure result
    // is left untouched.
    result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                 kEpochShift);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    result = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime result;
    if (!TryEncodeTime(hour, minute, second, millisecond, result)) throw EConvertError("Invalid argument to time encode");
    return result;
}

// -1 with 0.25 gives -1.25, which DecodeDateTime reads as 06:00 on day -1; adding would give
// -0.75, 18:00 on day 0.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

bool DecodeDateTime(TDateTime value, TDateTimeParts& parts) {
    if (!std::isfinite(value)) return false;
    const double whole = std::trunc(value);
    // Checked before the cast, since converting a double outside the integer's range is undefined.
    if (whole < static_cast<double>(kMinDay) || whole > static_cast<double>(kMaxDay)) return false;
    int64_t day = static_cast<int64_t>(whole);
    int64_t ms = TimeOfDayMs(value);
    // A fraction within half a millisecond of 1 rounds to a full 86400000, which must become 00:00
    // of the next day rather than hour 24.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;  // the next calendar day, also for negative day numbers
        if (day > kMaxDay) return false;
    }
    CivilFromDays(day + kEpochShift, parts.Year, parts.Month, parts.Day);
    SplitTime(ms, parts);
    return true;
}

bool DecodeTime(TDateTime value, TDateTimeParts& parts) {
    if (!std::isfinite(value)) return false;
    // The date fields of parts keep whatever they held.
    SplitTime(TimeOfDayMs(value) % kMsPerDay, parts);
    return true;
}

uint32_t DateTimeToDosDateTime(TDateTime value) {
    TDateTimeParts p;
    if (!DecodeDateTime(value, p) || p.Year < 1980 || p.Year > 2099) return 0;
    // The casts to unsigned matter from 2044 on, when the year offset reaches 64 and sets bit 31.
    return static_cast<uint32_t>(p.Year - 1980) << 25 | static_cast<uint32_t>(p.Month) << 21 |
           static_cast<uint32_t>(p.Day) << 16 | static_cast<uint32_t>(p.Hour) << 11 |
           static_cast<uint32_t>(p.Minute) << 5 | static_cast<uint32_t>(p.Second / 2);
}

bool DosDateTimeToDateTime(uint32_t dosDateTime, TDateTime& value) {
    // Seven bits reach 2107, so years 2100 to 2107 are read here although DateTimeToDosDateTime
    // packs them to 0.
    const int year = 1980 + static_cast<int>(dosDateTime >> 25);
    const int month = static_cast<int>(dosDateTime >> 21 & 0x0F);
    const int day = static_cast<int>(dosDateTime >> 16 & 0x1F);
    const int hour = static_cast<int>(dosDateTime >> 11 & 0x1F);
    const int minute = static_cast<int>(dosDateTime >> 5 & 0x3F);
    const int second = static_cast<int>(dosDateTime & 0x1F) * 2;
    TDateTime date, time;
    // A packed 0 has month 0 and is refused, as is a seconds field of 30 or 31, which would mean
    // 60 or 62.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time)) return false;
    value = date + time;
    return true;
}

TDateTime MillisecondsToDateTime(int32_t milliseconds) {
    // Day -693594 lies one below kMinDay, so for counts of 0 or more DecodeDateTime refuses the
    // result and DecodeTime must be used. 90000 ms reads back as 00:01:30, and 25 hours as 01:00.
    return -(693594.0 + static_cast<double>(milliseconds) / static_cast<double>(kMsPerDay));
}
