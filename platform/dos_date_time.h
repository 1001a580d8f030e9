// Checks packed DOS date-time values (date in the high word) before they reach the
// system, so that both ports refuse the same impossible dates instead of letting one
// system roll 29 February 2021 over into March.
#pragma once

#include <cstdint>

namespace platform {

// True when every field names a real moment: month 1-12, a day that the month has,
// hour below 24, minute below 60, seconds below 60.
bool DosDateTimeIsValid(uint32_t dosDateTime);

}  // namespace platform
