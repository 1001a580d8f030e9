/*
 * Asks Windows for the path of the running module and cuts it after the last backslash; a failed
 * call gives an empty string.
 */
#include "app/executable_folder.h"

#include <windows.h>

std::string ExecutableFolder() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        // A length equal to the buffer's size means the path was cut off, so the buffer is
        // doubled, 260 to 520, and the call repeated.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
