#include "platform/system.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/drive_map.h"

namespace platform {
namespace {

// Language identifiers for the primary language of a POSIX locale name.
struct LocaleLanguage {
    const char* code;
    uint16_t id;
};
constexpr LocaleLanguage kLanguages[] = {
    {"cs", 0x0405}, {"de", 0x0407}, {"fr", 0x040C}, {"it", 0x0410}, {"es", 0x0C0A}, {"pt", 0x0416},
    {"ru", 0x0419}, {"zh", 0x0404}, {"sk", 0x041B}, {"pl", 0x0415}, {"en", 0x0409},
};
constexpr uint16_t kEnglishUS = 0x0409;

uint16_t LanguageOfLocale(const char* locale) {
    size_t n = 0;
    while (locale[n] && locale[n] != '_' && locale[n] != '.' && locale[n] != '@') ++n;
    for (const auto& l : kLanguages)
        if (std::strlen(l.code) == n && std::strncmp(locale, l.code, n) == 0) return l.id;
    return kEnglishUS;
}

const char* NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

uint32_t GetTickCount() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint16_t GetUserDefaultLangID() {
    // Tests choose a language without touching the locale of the whole process.
    if (const char* forced = NonEmptyEnv("VARNEL_LANGID")) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(forced, &end, 16);
        if (end != forced && *end == '\0' && id > 0 && id <= 0xFFFF) return static_cast<uint16_t>(id);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* locale = NonEmptyEnv(name)) return LanguageOfLocale(locale);
    return kEnglishUS;
}

void SettleLocalTimeZone() {
    // ':' asks for a zone file; the one the C library reads when TZ is unset.
    if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
}

std::string GetTempPath() {
    const char* dir = NonEmptyEnv("TMPDIR");
    std::string path = FromNativePath(dir ? dir : "/tmp");
    if (path.back() != '\\') path += '\\';
    return path;
}

}  // namespace platform
