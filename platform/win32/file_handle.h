// The Win32 port's side of TFileStream: the file handle, shared with the port's
// destination folders.
#pragma once

#include <windows.h>

#include <string>

#include "platform/stream.h"
#include "platform/win32/handle.h"
#include "platform/win32/names.h"  // SystemErrorText

struct TFileStream::Impl {
    platform::win32::UniqueFile handle;
    // GetLastError of the last write that came up short; 0 when the system gave none.
    DWORD writeError = 0;
};
