/*
 * Turns the raw fields of an archive entry into text for the console or for JSON, and spots a
 * request for help among the arguments. The functions keep no state between calls. Both flag
 * printers walk one table, so a flag added there shows up in each, in table order.
 */
#include "tools/text_output.h"

#include <cstdio>

#include "archiver/format.h"
#include "archiver/support/datetime.h"
#include "platform/locale_text.h"

std::string IsoDateTime(TDateTime value) {
    TDateTimeParts p;
    if (!DecodeDateTime(value, p)) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return buf;
}

std::string AttributeLetters(int32_t attributes) {
    const char* letters = "RHSDA";
    // Each bit pairs with the letter at the same index, and 0x08 has none: 0x21 gives "R---A".
    const int32_t bits[] = {0x01, 0x02, 0x04, 0x10, 0x20};
    std::string out;
    for (int i = 0; i < 5; ++i) out += (attributes & bits[i]) ? letters[i] : '-';
    return out;
}

namespace {

struct TFlagName {
    uint8_t Bit;
    const char* Short;
    const char* Long;
};
const TFlagName kFlagNames[] = {
    {efFolder, "dir", "folder"}, {efLastPart, "last", "last-part"}, {efEncrypted, "enc", "encrypted"}};

}  // namespace

std::string FlagWords(uint8_t flags) {
    std::string out;
    for (const auto& f : kFlagNames)
        if (flags & f.Bit) out += (out.empty() ? "" : ",") + std::string(f.Short);
    return out.empty() ? "-" : out;
}

std::string JsonFlags(uint8_t flags) {
    std::string out = "[";
    // The opening bracket already makes the size 1, so only a longer string needs a comma first.
    for (const auto& f : kFlagNames)
        if (flags & f.Bit) out += (out.size() > 1 ? ", \"" : "\"") + std::string(f.Long) + "\"";
    return out + "]";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char16_t unit : platform::ToUtf16(text)) {
        if (unit == '"' || unit == '\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit < 0x20 || unit >= 0x80) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
            out += buf;
        } else {
            out += static_cast<char>(unit);
        }
    }
    return out + "\"";
}

bool WantsHelp(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        // After "--" a word such as "-h" is an operand, not an option.
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}
