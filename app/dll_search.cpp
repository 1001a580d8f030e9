#include "app/dll_search.h"

#include <windows.h>

void RestrictDllSearchToSystemFolder() {
    // Looked up at run time: older systems and headers lack it.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                             : nullptr;
    if (setDefault && setDefault(kSearchSystem32)) return;
    // Without it, at least take the current folder out of the search.
    SetDllDirectoryA("");
}
