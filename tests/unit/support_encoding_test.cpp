/*
 * Checks how integers, words, bytes, strings and 10-byte extended reals are written to a stream
 * and read back. Numbers are little-endian and a string is a 4-byte length followed by its raw
 * bytes. DoubleToExtended widens without loss, while ExtendedToDouble has to round and must cope
 * with encodings that no double produces. The expected results come from fixed byte patterns, from
 * round trips over random bit patterns and, where the compiler offers it, from the processor's own
 * conversion. Short or damaged data must raise EReadError.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "archiver/support/encoding.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Extended(double value) {
    Bytes b(10);
    DoubleToExtended(value, b.data());
    return b;
}

// Builds the 10 bytes from the significand and the sign/exponent word.
Bytes ExtendedOf(uint64_t significand, uint16_t signExponent) {
    Bytes b(10);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(significand >> (8 * i));
    // Bit 15 of this word is the sign and the low 15 bits are the exponent, biased by 16383. The
    // significand carries its integer bit explicitly as bit 63, so 1.0 is 0x8000000000000000 with
    // 0x3FFF.
    b[8] = static_cast<uint8_t>(signExponent);
    b[9] = static_cast<uint8_t>(signExponent >> 8);
    return b;
}

// Comparing bits instead of values tells -0.0 from 0.0 and lets a NaN equal itself.
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

// A memory stream that remembers the largest read asked of it.
class WatchedStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int32_t Read(void* buffer, int32_t count) override {
        // Records the size asked for, not the size delivered, so an oversized request shows even
        // when the stream is short.
        largestRead = std::max(largestRead, count);
        return TMemoryStream::Read(buffer, count);
    }
    int32_t largestRead = 0;
};

}  // namespace

TEST(StreamEncoding, IntegersAndWordsAreLittleEndian) {
    TMemoryStream s;
    WriteInteger(s, -2);
    WriteInteger(s, 0x12345678);
    WriteWord(s, 0xBEEF);
    WriteByte(s, 0x7F);
    EXPECT_EQ(s.Bytes(), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE, 0x7F}));
    s.SetPosition(0);
    EXPECT_EQ(ReadInteger(s), -2);
    EXPECT_EQ(ReadInteger(s), 0x12345678);
    EXPECT_EQ(ReadWord(s), 0xBEEF);
    EXPECT_EQ(ReadByte(s), 0x7F);
    // The five reads above and below consume 4 + 4 + 2 + 1 bytes, so this one starts at the end of
    // the stream.
    EXPECT_THROW(ReadByte(s), EReadError);
}

TEST(StreamEncoding, ShortDataRaisesReadError) {
    TMemoryStream three({1, 2, 3});
    EXPECT_THROW(ReadInteger(three), EReadError);
    TMemoryStream one({1});
    EXPECT_THROW(ReadWord(one), EReadError);
    TMemoryStream nine(Bytes(9, 0));
    EXPECT_THROW(ReadExtended(nine), EReadError);
}

TEST(ExtendedReal, KnownBytePatterns) {
    const double minDenormal = std::numeric_limits<double>::denorm_min();
    // 45000.5 is 0xAFC8.8 in hexadecimal, so its significand starts with AF C8 80 and its exponent
    // is 0x3FFF + 15 = 0x400E. The smallest denormal, 2^-1074, is stored normalized with exponent
    // 0x3BCD, since the extended range reaches far lower. The row for 0.1 widens the double, so
    // its low bits stay zero and it differs from the nearest extended value to 0.1.
    const struct {
        double value;
        Bytes bytes;
    } rows[] = {
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
        {0.5, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
        {3.0, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},
        {10.0, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40}},
        // 2023-03-15 12:00 as a date stamp
        {45000.5, {0, 0, 0, 0, 0, 0x80, 0xC8, 0xAF, 0x0E, 0x40}},
        {0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {DBL_MAX, {0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43}},
        {DBL_MIN, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x3C}},
        {minDenormal, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},
        {-DBL_MIN + minDenormal, {0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xBC}},
        {HUGE_VAL, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {-HUGE_VAL, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
        {std::bit_cast<double>(uint64_t{0x7FF8000000000000}), {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(Extended(row.value), row.bytes);
        // Widening keeps all 53 significant bits, so reading back must reproduce the exact bit
        // pattern, including the sign of zero and the quiet NaN.
        EXPECT_EQ(Bits(ExtendedToDouble(row.bytes.data())), Bits(row.value));
    }
}

TEST(ExtendedReal, NarrowingRoundsToNearestEven) {
    const double one = 1.0, ulp = std::ldexp(1.0, -52), tiny = std::numeric_limits<double>::denorm_min();
    // A normal double keeps 53 of the 64 significand bits, so one step is 0x800 and a tie is
    // 0x400. The tail 0xC00 is one and a half steps and goes up to two. At exponent 0x3C00 the
    // result is denormal and one more bit is lost: there a step is 0x1000, the tie is 0x800, and
    // 0xFFFFFFFFFFFFF800 rounds up to DBL_MIN.
    const struct {
        uint64_t significand;
        uint16_t signExponent;
        double expected;
    } rows[] = {
        {0x8000000000000400, 0x3FFF, one},                        // tie, even stays
        {0x8000000000000401, 0x3FFF, one + ulp},                  // just above the tie
        {0x80000000000003FF, 0x3FFF, one},                        // just below
        {0x8000000000000C00, 0x3FFF, one + 2 * ulp},              // tie, odd goes up
        {0xCCCCCCCCCCCCCCCD, 0x3FFB, 0.1},                        // the nearest extended to 0.1
        {0xFFFFFFFFFFFFFBFF, 0x43FE, DBL_MAX},                    // below the tie with 2^1024
        {0xFFFFFFFFFFFFFC00, 0x43FE, HUGE_VAL},                   // rounds past the largest double
        {0x8000000000000000, 0x7FFE, HUGE_VAL},                   // beyond the double range
        {0x8000000000000000, 0xFFFE, -HUGE_VAL},
        {0x8000000000000000, 0x3BCC, 0.0},                        // half the smallest denormal: tie to 0
        {0x8000000000000001, 0x3BCC, tiny},                       // a hair above it
        {0xC000000000000000, 0x3BCD, 2 * tiny},                   // 1.5 denormal steps: tie to even
        {0xFFFFFFFFFFFFF800, 0x3C00, DBL_MIN},                    // carries out of the denormals
        {0xFFFFFFFFFFFFF7FF, 0x3C00, DBL_MIN - tiny},
        {0x8000000000000000, 0x0001, 0.0},                        // far below the double range
        {0x8000000000000000, 0x8001, -0.0},
        {0x0000000000000001, 0x0000, 0.0},                        // extended denormal
        {0x8000000000000000, 0x0000, 0.0},                        // pseudo-denormal
        {0x4000000000000000, 0x3FFF, 0.5},                        // unnormal: the value its bits spell
        {0x0000000000000000, 0x3FFF, 0.0},                        // unnormal zero
        {0x0000000000000000, 0x7FFF, HUGE_VAL},                   // pseudo-infinity
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.significand << " " << row.signExponent);
        const Bytes b = ExtendedOf(row.significand, row.signExponent);
        EXPECT_EQ(Bits(ExtendedToDouble(b.data())), Bits(row.expected));
    }
}

TEST(ExtendedReal, NaNsStayNaNs) {
    // With the exponent all ones, any fraction bit makes a NaN, whether or not the integer bit is
    // set. The value 0x8000000000000001 is the delicate one: its only fraction bit lies below the
    // 53 that are kept, so plain truncation would turn it into infinity.
    for (uint64_t significand : {0xC000000000000000ull, 0x8000000000000001ull, 0x4000000000000000ull,
                                 0xFFFFFFFFFFFFFFFFull}) {
        const Bytes b = ExtendedOf(significand, 0xFFFF);
        const double d = ExtendedToDouble(b.data());
        EXPECT_TRUE(std::isnan(d)) << std::hex << significand;
        EXPECT_TRUE(std::signbit(d));
    }
}

TEST(ExtendedReal, EveryDoubleSurvivesTheRoundTrip) {
    std::mt19937_64 random(20240611);
    // The fixed patterns are both zeros, the smallest and largest denormal, DBL_MIN, DBL_MAX,
    // infinity, a signalling NaN, a quiet NaN and a NaN with every bit set. NaNs must come back
    // bit for bit too, so a signalling NaN may not be quieted on the way.
    std::vector<uint64_t> patterns = {0, 0x8000000000000000, 1, 0x000FFFFFFFFFFFFF, 0x0010000000000000,
                                      0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000, 0x7FF0000000000001,
                                      0x7FF8000000000000, 0xFFFFFFFFFFFFFFFF};
    for (int i = 0; i < 1000000; ++i) patterns.push_back(random());
    // Denormals and the edges of the exponent range are rare among random patterns.
    for (int i = 0; i < 100000; ++i) patterns.push_back(random() & 0x800FFFFFFFFFFFFF);
    // The mask keeps the sign, the lowest exponent bit and the fraction, so the exponent becomes
    // 0x7FE or 0x7FF: the largest finite doubles, infinities and NaNs.
    for (int i = 0; i < 100000; ++i) patterns.push_back((random() & 0x801FFFFFFFFFFFFF) | 0x7FE0000000000000);
    for (const uint64_t bits : patterns) {
        uint8_t b[10];
        DoubleToExtended(std::bit_cast<double>(bits), b);
        const uint64_t back = Bits(ExtendedToDouble(b));
        // Only a mismatch reaches the test framework, which keeps more than a million rounds
        // cheap, and FAIL leaves the test at the first one.
        if (back != bits) FAIL() << std::hex << bits << " came back as " << back;
    }
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// The x87 unit does the same narrowing in hardware; it is an independent reference
// for every canonical extended value (integer bit set exactly when the exponent is not 0).
TEST(ExtendedReal, NarrowingMatchesTheX87Unit) {
    std::mt19937_64 random(77);
    // The range runs from 2^-1100, below half the smallest denormal, to 2^1030, above the largest
    // double, so both edges are crossed often. The other distribution stops at 0x7FFE and so
    // leaves out infinities and NaNs.
    std::uniform_int_distribution<int> nearDoubles(16383 - 1100, 16383 + 1030);
    std::uniform_int_distribution<int> anyExponent(0, 0x7FFE);
    for (int i = 0; i < 500000; ++i) {
        const int exponent = i % 4 == 0 ? anyExponent(random) : nearDoubles(random);
        uint64_t significand = random();
        // Clearing the low ten bits leaves bit 10, the tie bit for normal doubles, as the highest
        // bit to be dropped. Setting it as well, when i is a multiple of 15, gives an exact tie.
        if (i % 3 == 0) significand &= ~uint64_t{0x3FF};  // many exact ties and near-ties
        if (i % 5 == 0) significand |= 0x400;
        significand = exponent == 0 ? significand & ~(uint64_t{1} << 63) : significand | (uint64_t{1} << 63);
        const auto signExponent = static_cast<uint16_t>(exponent | (i & 1 ? 0x8000 : 0));
        const Bytes b = ExtendedOf(significand, signExponent);
        // A long double takes more than 10 bytes in memory, so it is zeroed first and only its 10
        // value bytes are copied in.
        long double reference = 0;
        std::memcpy(&reference, b.data(), 10);
        const double expected = static_cast<double>(reference);
        const double got = ExtendedToDouble(b.data());
        if (Bits(got) != Bits(expected))
            FAIL() << std::hex << significand << " " << signExponent << ": " << Bits(got) << " vs " << Bits(expected);
    }
}
#endif

TEST(ExtendedReal, ThroughAStream) {
    TMemoryStream s;
    WriteExtended(s, 45000.5);
    WriteExtended(s, -1.25);
    ASSERT_EQ(s.Bytes().size(), 20u);
    s.SetPosition(0);
    EXPECT_EQ(ReadExtended(s), 45000.5);
    EXPECT_EQ(ReadExtended(s), -1.25);
}

TEST(StreamString, LengthPrefixThenVerbatimBytes) {
    TMemoryStream s;
    // The explicit length is needed because a plain literal would end at the zero byte.
    WriteString(s, std::string("a\0\xE8", 3));
    WriteString(s, "");
    EXPECT_EQ(s.Bytes(), (Bytes{3, 0, 0, 0, 'a', 0, 0xE8, 0, 0, 0, 0}));
    s.SetPosition(0);
    EXPECT_EQ(ReadString(s), std::string("a\0\xE8", 3));
    std::string out = "old";
    ReadString(s, out);
    EXPECT_EQ(out, "");
    // The two strings take 4 + 3 and 4 + 0 bytes, so the position ends at 11.
    EXPECT_EQ(s.Position(), 11);
}

TEST(StreamString, DamagedLengthRaisesBeforeAnythingIsRead) {
    const Bytes damaged[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 'x'},  // -1
        {0x00, 0x00, 0x00, 0x80, 'x'},  // -2^31
        {0xFF, 0xFF, 0xFF, 0x7F, 'x'},  // 2^31 - 1, far past the end
        {0x02, 0x00, 0x00, 0x00, 'x'},  // one byte short
    };
    for (const Bytes& bytes : damaged) {
        WatchedStream s(bytes);
        std::string out = "kept";
        EXPECT_THROW(ReadString(s, out), EReadError);
        EXPECT_EQ(out, "kept");
        // The length has to be checked against the rest of the stream first: only the 4-byte
        // prefix may have been requested, and the output string keeps its old content.
        EXPECT_EQ(s.largestRead, 4);
    }
}
