// The user language as the engine sees it, with a seam for tests: the port's
// GetUserDefaultLangID unless a language has been set in its place. Under Wine the
// user language follows the locale of the whole prefix, so tests that need German or
// Chinese texts set it here instead.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The overriding language, or the system's user default language identifier.
uint16_t UserLanguageID();

// Sets (or with nullopt removes) the language that UserLanguageID reports.
void OverrideUserDefaultLangID(std::optional<uint16_t> language);

// Sets the language for one scope and puts the previous setting back.
class ScopedUserLanguage {
public:
    explicit ScopedUserLanguage(uint16_t language);
    ~ScopedUserLanguage();
    ScopedUserLanguage(const ScopedUserLanguage&) = delete;
    ScopedUserLanguage& operator=(const ScopedUserLanguage&) = delete;

private:
    std::optional<uint16_t> previous_;
};

}  // namespace platform
