/*
 * Unpacks a packed DOS date and time and refuses any field out of range.
 */
#include "platform/dos_date_time.h"

namespace platform {

bool DosDateTimeIsValid(uint32_t dosDateTime) {
    const int year = 1980 + static_cast<int>(dosDateTime >> 25);
    const int month = static_cast<int>(dosDateTime >> 21 & 0x0F);
    const int day = static_cast<int>(dosDateTime >> 16 & 0x1F);
    const int hour = static_cast<int>(dosDateTime >> 11 & 0x1F);
    const int minute = static_cast<int>(dosDateTime >> 5 & 0x3F);
    // Seconds are stored halved: fields 30 and 31 give 60 and 62, refused below.
    const int second = static_cast<int>(dosDateTime & 0x1F) * 2;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Checking month first keeps kDays[month - 1] within its table.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] && !(month == 2 && day == 29 && !leap);
}

}  // namespace platform
