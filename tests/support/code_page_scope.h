// Sets the ANSI code page for one test and puts back the system's own, which every
// test starts with.
#pragma once

#include <cstdint>

#include "platform/system.h"

namespace fixtures {

class TCodePageScope {
public:
    TCodePageScope() = default;
    ~TCodePageScope() { platform::SetAnsiCodePage(0); }
    TCodePageScope(const TCodePageScope&) = delete;
    TCodePageScope& operator=(const TCodePageScope&) = delete;

    // False where the system cannot convert the code page.
    bool Use(uint32_t codePage) { return platform::SetAnsiCodePage(codePage); }
};

}  // namespace fixtures
