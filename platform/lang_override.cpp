/*
 * Keeps one process-wide optional language that, while set, takes precedence over the system's.
 */
#include "platform/lang_override.h"

#include "platform/system.h"

namespace platform {

namespace {

std::optional<uint16_t>& Override() {
    static std::optional<uint16_t> language;
    return language;
}

}  // namespace

uint16_t UserLanguageID() {
    return Override() ? *Override() : GetUserDefaultLangID();
}

void OverrideUserDefaultLangID(std::optional<uint16_t> language) {
    Override() = language;
}

ScopedUserLanguage::ScopedUserLanguage(uint16_t language) : previous_(Override()) {
    Override() = language;
}

// Scopes must end in reverse order of creation, or an older setting comes back too early.
ScopedUserLanguage::~ScopedUserLanguage() {
    Override() = previous_;
}

}  // namespace platform
