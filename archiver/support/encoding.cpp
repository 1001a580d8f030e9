#include "archiver/support/encoding.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

uint64_t LoadLE64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void StoreLE64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint64_t kDoubleSignBit = uint64_t{1} << 63;
constexpr uint64_t kDoubleFraction = (uint64_t{1} << 52) - 1;
constexpr uint64_t kDoubleQuietBit = uint64_t{1} << 51;
constexpr uint64_t kExtendedIntegerBit = uint64_t{1} << 63;
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;

}  // namespace

int32_t ReadInteger(TStream& s) {
    uint8_t b[4];
    s.ReadBuffer(b, 4);
    const uint32_t v = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return static_cast<int32_t>(v);
}

void WriteInteger(TStream& s, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    s.WriteBuffer(b, 4);
}

uint16_t ReadWord(TStream& s) {
    uint8_t b[2];
    s.ReadBuffer(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

void WriteWord(TStream& s, uint16_t value) {
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    s.WriteBuffer(b, 2);
}

uint8_t ReadByte(TStream& s) {
    uint8_t b;
    s.ReadBuffer(&b, 1);
    return b;
}

void WriteByte(TStream& s, uint8_t value) { s.WriteBuffer(&value, 1); }

double ExtendedToDouble(const uint8_t bytes[10]) {
    const uint64_t significand = LoadLE64(bytes);
    const unsigned signExponent = bytes[8] | bytes[9] << 8;
    const uint64_t sign = (signExponent & 0x8000u) ? kDoubleSignBit : 0;
    const int exponent = static_cast<int>(signExponent & 0x7FFFu);

    uint64_t bits;
    if (exponent == 0x7FFF) {
        // The integer bit is not consulted here: a pseudo-infinity still reads as an
        // infinity, and any fraction makes a NaN whose payload keeps its top bits.
        const uint64_t fraction = significand & ~kExtendedIntegerBit;
        if (fraction == 0) {
            bits = sign | (uint64_t{0x7FF} << 52);
        } else {
            uint64_t payload = (fraction >> 11) & kDoubleFraction;
            if (payload == 0) payload = kDoubleQuietBit;
            bits = sign | (uint64_t{0x7FF} << 52) | payload;
        }
    } else if (significand == 0) {
        bits = sign;
    } else {
        // The value is significand * 2^(e - bias - 63), where a zero exponent field
        // counts as 1 (denormals and pseudo-denormals). Unnormals, whose integer bit
        // is clear under a non-zero exponent, are taken for the number they spell.
        const int lead = std::countl_zero(significand);
        const uint64_t m = significand << lead;  // now in [2^63, 2^64)
        const int x = (exponent == 0 ? 1 : exponent) - kExtendedBias - lead;  // m * 2^(x - 63)
        if (x > kDoubleBias) {
            bits = sign | (uint64_t{0x7FF} << 52);
        } else {
            // Keep the bits down to the double's unit in the last place at this
            // magnitude (fixed at 2^-1074 below the normal range) and round the rest
            // to nearest, ties to even.
            const int base = x < 1 - kDoubleBias ? 1 - kDoubleBias : x;
            const int shift = 11 + (base - x);
            uint64_t q;
            if (shift > 64) {
                q = 0;  // below half of the smallest denormal
            } else {
                const uint64_t kept = shift == 64 ? 0 : m >> shift;
                const uint64_t rest = shift == 64 ? m : m & ((uint64_t{1} << shift) - 1);
                const uint64_t half = uint64_t{1} << (shift - 1);
                q = kept;
                if (rest > half || (rest == half && (kept & 1))) ++q;
            }
            // q carries the hidden bit at 2^52 for normal results, so adding it to the
            // exponent field lets a carry out of the fraction (and into infinity) fall
            // into place; for denormal results the exponent field is 0.
            bits = sign | ((static_cast<uint64_t>(base + kDoubleBias - 1) << 52) + q);
        }
    }
    return std::bit_cast<double>(bits);
}

void DoubleToExtended(double value, uint8_t bytes[10]) {
    const auto bits = std::bit_cast<uint64_t>(value);
    const unsigned sign = (bits & kDoubleSignBit) ? 0x8000u : 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & kDoubleFraction;

    uint64_t significand;
    unsigned biased;
    if (exponent == 0x7FF) {
        significand = kExtendedIntegerBit | (fraction << 11);
        biased = 0x7FFF;
    } else if (exponent == 0) {
        if (fraction == 0) {
            significand = 0;
            biased = 0;
        } else {
            // A double denormal is a normal number in the wider exponent range.
            const int lead = std::countl_zero(fraction);
            significand = fraction << lead;
            biased = static_cast<unsigned>(kExtendedBias - 1074 + 63 - lead);
        }
    } else {
        significand = kExtendedIntegerBit | (fraction << 11);
        biased = static_cast<unsigned>(exponent - kDoubleBias + kExtendedBias);
    }
    StoreLE64(bytes, significand);
    const unsigned se = sign | biased;
    bytes[8] = static_cast<uint8_t>(se);
    bytes[9] = static_cast<uint8_t>(se >> 8);
}

double ReadExtended(TStream& s) {
    uint8_t b[10];
    s.ReadBuffer(b, 10);
    return ExtendedToDouble(b);
}

void WriteExtended(TStream& s, double value) {
    uint8_t b[10];
    DoubleToExtended(value, b);
    s.WriteBuffer(b, 10);
}

void ReadString(TStream& s, std::string& out) {
    const int32_t length = ReadInteger(s);
    if (length == 0) {
        out.clear();
        return;
    }
    // A damaged length prefix must not turn into a huge allocation: a long text has to
    // be in the stream before room is made for it. A short one is simply read (a short
    // read fails the same way), without asking the stream for its size for each record.
    constexpr int32_t kAlwaysAffordable = 64 * 1024;
    if (length < 0 || (length > kAlwaysAffordable && length > s.Size() - s.Position())) throw EReadError();
    std::string text(static_cast<size_t>(length), '\0');
    s.ReadBuffer(text.data(), length);
    out = std::move(text);
}

std::string ReadString(TStream& s) {
    std::string text;
    ReadString(s, text);
    return text;
}

void WriteString(TStream& s, const std::string& value) {
    if (value.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EWriteError();
    const auto length = static_cast<int32_t>(value.size());
    WriteInteger(s, length);
    s.WriteBuffer(value.data(), length);
}
