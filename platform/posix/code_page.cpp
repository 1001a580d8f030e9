// The ANSI code page of the POSIX port and the conversions through iconv. Every text
// the engine holds is in the ANSI code page, as on Windows; the file system, the
// terminal and the command line speak the locale's multibyte encoding. Wine draws the
// same line, and chooses the ANSI code page from the locale the same way.
#include "platform/posix/code_page.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/locale_text.h"
#include "platform/system.h"
#include "platform/windows_code_pages.h"

namespace platform {
namespace {

std::string IconvName(uint32_t codePage) {
    return codePage == kUtf8CodePage ? "UTF-8" : "CP" + std::to_string(codePage);
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

bool IsUtf8Name(const std::string& encoding) {
    return strcasecmp(encoding.c_str(), "UTF-8") == 0 || strcasecmp(encoding.c_str(), "UTF8") == 0;
}

// The bytes of the UTF-8 sequence at text[0], at most left; a stray byte counts one.
size_t Utf8SequenceLength(const unsigned char* text, size_t left) {
    const unsigned char lead = text[0];
    const size_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t n = 1;
    while (n < length && n < left && (text[n] & 0xC0) == 0x80) ++n;
    return n;
}

// One iconv descriptor per direction, opened on first use and kept for the thread's
// life: opening one loads the conversion's module, which is not cheap.
class Converter {
public:
    Converter() = default;
    ~Converter() {
        if (Valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Open(const std::string& from, const std::string& to) {
        if (!Valid()) cd_ = iconv_open(to.c_str(), from.c_str());
        return Valid();
    }
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return cd_; }

private:
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

Converter* FindConverter(const std::string& from, const std::string& to) {
    thread_local std::map<std::pair<std::string, std::string>, Converter> converters;
    Converter& converter = converters[{from, to}];
    return converter.Open(from, to) ? &converter : nullptr;
}

// Converts the whole text; false when a character has no place in the target or the
// source's bytes read as no character. With a replacement the conversion goes on
// past each such character, which the replacement then stands for.
bool Convert(const std::string& from, const std::string& to, const std::string& in, std::string& out,
             const std::string* replacement) {
    out.clear();
    Converter* converter = FindConverter(from, to);
    if (!converter) return false;
    iconv_t cd = converter->Get();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool utf8Source = IsUtf8Name(from);
    char* source = const_cast<char*>(in.data());
    size_t left = in.size();
    bool exact = true;
    char chunk[1024];
    for (;;) {
        char* target = chunk;
        size_t room = sizeof chunk;
        // With the source used up, one more call hands out what a stateful
        // conversion still holds back (code pages 1255 and 1258 combine characters).
        const size_t result = left > 0 ? iconv(cd, &source, &left, &target, &room)
                                       : iconv(cd, nullptr, nullptr, &target, &room);
        const int error = errno;
        out.append(chunk, static_cast<size_t>(target - chunk));
        if (result != static_cast<size_t>(-1)) {
            if (left == 0) return exact;
            continue;
        }
        if (error == E2BIG) continue;
        exact = false;
        if (!replacement || left == 0) return false;
        out += *replacement;
        size_t skip = utf8Source ? Utf8SequenceLength(reinterpret_cast<unsigned char*>(source), left) : 1;
        if (error == EINVAL) skip = left;  // the text ends inside a character
        source += skip;
        left -= skip;
        if (left == 0) {
            char* tail = chunk;
            size_t tailRoom = sizeof chunk;
            if (iconv(cd, nullptr, nullptr, &tail, &tailRoom) != static_cast<size_t>(-1))
                out.append(chunk, static_cast<size_t>(tail - chunk));
            return false;
        }
    }
}

const char* NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The locale that decides character matters, as setlocale(LC_CTYPE, "") finds it.
std::string CharacterLocaleName() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* locale = NonEmptyEnv(name)) return locale;
    return "C";
}

// 0 until chosen; a dialog may ask for it from a thread of its own.
std::atomic<uint32_t>& ChosenCodePage() {
    static std::atomic<uint32_t> codePage{0};
    return codePage;
}

bool CanConvert(uint32_t codePage) {
    const std::string ansi = IconvName(codePage);
    return FindConverter(ansi, posix::LocaleEncoding()) && FindConverter(posix::LocaleEncoding(), ansi);
}

}  // namespace

namespace posix {

uint32_t CodePageOfLocale(const std::string& locale) {
    const size_t languageEnd = locale.find_first_of("_.@");
    const std::string language = locale.substr(0, languageEnd);
    std::string territory;
    if (languageEnd != std::string::npos && locale[languageEnd] == '_')
        territory = locale.substr(languageEnd + 1, locale.find_first_of(".@", languageEnd) - languageEnd - 1);
    const size_t at = locale.find('@');
    const std::string modifier = at == std::string::npos ? "" : locale.substr(at + 1);

    // Scripts that a modifier chooses against the language's usual one.
    if (language == "sr" && modifier == "latin") return 1250;
    if ((language == "uz" || language == "az") && modifier == "cyrillic") return 1251;
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;

    struct TLanguageCodePage {
        const char* Language;
        uint32_t CodePage;
    };
    static constexpr TLanguageCodePage kLanguages[] = {
        {"cs", 1250}, {"pl", 1250}, {"hu", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250}, {"ro", 1250},
        {"sq", 1250}, {"bs", 1250}, {"tk", 1250},
        {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251}, {"kk", 1251},
        {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"ba", 1251}, {"tg", 1251},
        {"el", 1253},
        {"tr", 1254}, {"az", 1254}, {"uz", 1254},
        {"he", 1255}, {"iw", 1255},
        {"ar", 1256}, {"fa", 1256}, {"ur", 1256},
        {"lt", 1257}, {"lv", 1257}, {"et", 1257},
        {"vi", 1258},
        {"th", 874}, {"ja", 932}, {"ko", 949},
    };
    for (const auto& entry : kLanguages)
        if (language == entry.Language) return entry.CodePage;
    return 1252;
}

const std::string& LocaleEncoding() {
    static const std::string encoding = [] {
        std::string codeset;
        if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
            codeset = nl_langinfo_l(CODESET, locale);
            freelocale(locale);
        } else {
            // A locale that is not installed still names its encoding.
            const std::string name = CharacterLocaleName();
            const size_t dot = name.find('.');
            if (dot != std::string::npos) codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
        }
        if (codeset.empty() || codeset == "ANSI_X3.4-1968" || strcasecmp(codeset.c_str(), "ASCII") == 0 ||
            strcasecmp(codeset.c_str(), "US-ASCII") == 0)
            codeset = "UTF-8";
        return codeset;
    }();
    return encoding;
}

size_t LocaleCharLength(const std::string& text, size_t at) {
    if (at >= text.size()) return 1;
    if (!IsUtf8Name(LocaleEncoding())) return 1;
    return Utf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at);
}

}  // namespace posix

uint32_t AnsiCodePage() {
    std::atomic<uint32_t>& chosen = ChosenCodePage();
    if (chosen == 0) {
        uint32_t codePage = posix::CodePageOfLocale(CharacterLocaleName());
        // A system without the conversion still reads and writes ASCII names.
        if (!CanConvert(codePage)) codePage = 1252;
        uint32_t none = 0;
        chosen.compare_exchange_strong(none, codePage);
    }
    return chosen;
}

bool SetAnsiCodePage(uint32_t codePage) {
    if (codePage != 0 && (!IsWindowsAnsiCodePage(codePage) || !CanConvert(codePage))) return false;
    ChosenCodePage() = codePage;
    return true;
}

std::string ToLocaleText(const std::string& text, uint32_t codePage) {
    if (IsAscii(text)) return text;
    const uint32_t from = codePage == kAnsiCodePage ? AnsiCodePage() : codePage;
    std::string out;
    const std::string question = "?";
    if (Convert(IconvName(from), posix::LocaleEncoding(), text, out, &question) || !out.empty()) return out;
    // No conversion from that code page at all: the ASCII part still reads.
    for (unsigned char c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::string ToAnsiText(const std::string& text) {
    if (IsAscii(text)) return text;
    std::string out;
    const std::string question = "?";
    if (Convert(posix::LocaleEncoding(), IconvName(AnsiCodePage()), text, out, &question) || !out.empty()) return out;
    for (unsigned char c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

bool AnsiToLocaleText(const std::string& ansi, std::string& out) {
    if (IsAscii(ansi)) {
        out = ansi;
        return true;
    }
    return Convert(IconvName(AnsiCodePage()), posix::LocaleEncoding(), ansi, out, nullptr);
}

bool LocaleTextToAnsi(const std::string& text, std::string& out) {
    if (IsAscii(text)) {
        out = text;
        return true;
    }
    return Convert(posix::LocaleEncoding(), IconvName(AnsiCodePage()), text, out, nullptr);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool ArgumentToAnsi(const std::string& argument, std::string& out) {
    if (LocaleTextToAnsi(argument, out)) return true;
    out = ToAnsiText(argument);
    return false;
}

std::string AnsiToArgument(const std::string& ansi) { return ToLocaleText(ansi); }

bool IsLocaleText(const std::string& text) {
    if (IsAscii(text)) return true;
    std::string converted;
    const bool valid = Convert(posix::LocaleEncoding(), "UTF-16LE", text, converted, nullptr);
    // The text may be a key: its copy goes as the original would.
    for (volatile char& c : converted) c = 0;
    return valid;
}

std::string LocaleEncodingName() { return posix::LocaleEncoding(); }

std::u16string ToUtf16(const std::string& text, uint32_t codePage) {
    std::u16string result;
    if (IsAscii(text)) {
        for (unsigned char c : text) result += static_cast<char16_t>(c);
        return result;
    }
    const uint32_t from = codePage == kAnsiCodePage ? AnsiCodePage() : codePage;
    std::string bytes;
    const std::string replacement("\xFD\xFF", 2);  // U+FFFD, little-endian
    if (!Convert(IconvName(from), "UTF-16LE", text, bytes, &replacement) && bytes.empty()) {
        for (unsigned char c : text) result += c < 0x80 ? static_cast<char16_t>(c) : u'\uFFFD';
        return result;
    }
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        result += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        static_cast<unsigned char>(bytes[i + 1]) << 8);
    return result;
}

std::string FromUtf16(const std::u16string& text, uint32_t codePage) {
    // Through UTF-8, whose characters the conversion steps over one by one; a lone
    // surrogate stands for no character and comes out as '?' too.
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = '?';
        }
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | c >> 18);
            utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    if (IsAscii(utf8)) return utf8;
    const uint32_t to = codePage == kAnsiCodePage ? AnsiCodePage() : codePage;
    std::string out;
    const std::string question = "?";
    if (Convert("UTF-8", IconvName(to), utf8, out, &question) || !out.empty()) return out;
    for (unsigned char c : utf8)
        if (c < 0x80 || c >= 0xC0) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Terminals speak the locale's encoding, which the conversions above serve.
TAnsiConsoleScope::TAnsiConsoleScope() = default;
TAnsiConsoleScope::~TAnsiConsoleScope() = default;

}  // namespace platform
