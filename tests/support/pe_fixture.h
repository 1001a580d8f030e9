// The PE files that the version-information tests read, built beside the tests
// (VARNEL_PE_FIXTURES), by the path the engine takes: under Wine the whole file system
// shows as drive Z:, natively the drive map translates.
#pragma once

#ifdef VARNEL_PE_FIXTURES
#include <string>

#include "platform/drive_map.h"

inline std::string PeFixture(const std::string& name) {
    const std::string native = std::string(VARNEL_PE_FIXTURES) + "/" + name;
#ifdef _WIN32
    std::string path = "Z:" + native;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
#else
    return platform::FromNativePath(native);
#endif
}
#endif
