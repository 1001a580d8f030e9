#include "tools/text_output.h"

#include <cstdio>

#include "archiver/format.h"
#include "archiver/support/datetime.h"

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
    for (const auto& f : kFlagNames)
        if (flags & f.Bit) out += (out.size() > 1 ? ", \"" : "\"") + std::string(f.Long) + "\"";
    return out + "]";
}

std::string JsonString(const std::string& text) {
    // Code page 1252's characters 0x80..0x9F; the rest of the upper half is Latin-1.
    static const uint16_t k1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x80) {
            const unsigned code = c >= 0x80 && c < 0xA0 ? k1252[c - 0x80] : c;
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", code);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool WantsHelp(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}
