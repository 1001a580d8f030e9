/*
 * Converts between system time and packed DOS date-time through the C library's local-time calls,
 * so both directions depend on the process's time zone.
 */
#include "platform/posix/dos_time.h"

#include "platform/dos_date_time.h"

namespace platform::posix {

bool UnixToDos(time_t t, uint32_t& dosDateTime) {
    struct tm lt {};
    if (!localtime_r(&t, &lt)) return false;
    const int year = lt.tm_year + 1900;
    // Seven bits hold the year, 0 to 127 counted from 1980.
    if (year < 1980 || year > 2107) return false;
    // Halving drops an odd second: 59 is stored as 29 and comes back as 58.
    dosDateTime = static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(lt.tm_mon + 1) << 21 |
                  static_cast<uint32_t>(lt.tm_mday) << 16 | static_cast<uint32_t>(lt.tm_hour) << 11 |
                  static_cast<uint32_t>(lt.tm_min) << 5 | static_cast<uint32_t>(lt.tm_sec / 2);
    return true;
}

bool DosToUnix(uint32_t dosDateTime, time_t& t) {
    const int year = 1980 + static_cast<int>(dosDateTime >> 25);
    const int month = static_cast<int>(dosDateTime >> 21 & 0x0F);
    const int day = static_cast<int>(dosDateTime >> 16 & 0x1F);
    const int hour = static_cast<int>(dosDateTime >> 11 & 0x1F);
    const int minute = static_cast<int>(dosDateTime >> 5 & 0x3F);
    const int second = static_cast<int>(dosDateTime & 0x1F) * 2;
    if (!DosDateTimeIsValid(dosDateTime)) return false;

    struct tm lt {};
    lt.tm_year = year - 1900;
    lt.tm_mon = month - 1;
    lt.tm_mday = day;
    lt.tm_hour = hour;
    lt.tm_min = minute;
    lt.tm_sec = second;
    // Lets mktime work out daylight saving for that date; 0 would put summer times an hour off.
    lt.tm_isdst = -1;
    t = mktime(&lt);
    return t != static_cast<time_t>(-1);
}

}  // namespace platform::posix
