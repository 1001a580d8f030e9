// The system's own text for an error code, as the run shows and logs it: one line,
// without the closing full stop, or "system error N" when the system has none.
#pragma once

#include <windows.h>

#include <string>

std::string SystemErrorText(DWORD error);
// The text of the calling thread's last error.
std::string LastErrorText();
