// Packed DOS date-time values (local time, 2-second steps) and the system clock.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform::posix {

// False for a time the DOS form cannot hold (before 1980, after 2107).
bool UnixToDos(time_t t, uint32_t& dosDateTime);

// False for a value with a field out of range (month 0, day 31 in April, seconds 60...).
bool DosToUnix(uint32_t dosDateTime, time_t& t);

}  // namespace platform::posix
