#include "app/forms/trace.h"

#include <windows.h>

#include <cstdio>

namespace {

const std::string& TraceFile() {
    static const std::string path = [] {
        char buffer[MAX_PATH] = {};
        DWORD length = GetEnvironmentVariableA("VARNEL_WIZARD_TRACE", buffer, sizeof buffer);
        return (length > 0 && length < sizeof buffer) ? std::string(buffer, length) : std::string();
    }();
    return path;
}

}  // namespace

void Trace(const std::string& line) {
    const std::string& path = TraceFile();
    if (path.empty()) return;
    // Opened per line so that a test reading the file sees every line at once, and
    // a wizard that is killed loses nothing.
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}
