// Sets the ANSI code page for one test and puts the previous one back.
#pragma once

#include <cstdint>

#include "platform/system.h"

namespace fixtures {

class TCodePageScope {
public:
    TCodePageScope() = default;
    ~TCodePageScope() { platform::SetAnsiCodePage(previous_); }
    TCodePageScope(const TCodePageScope&) = delete;
    TCodePageScope& operator=(const TCodePageScope&) = delete;

    // False where the system cannot use the code page (on Windows: any but its own).
    bool Use(uint32_t codePage) { return platform::SetAnsiCodePage(codePage); }

private:
    uint32_t previous_ = platform::AnsiCodePage();
};

}  // namespace fixtures
