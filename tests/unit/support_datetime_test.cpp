/*
 * Checks the conversions between calendar fields, TDateTime, packed DOS stamps and millisecond
 * counts. A TDateTime is a double that counts days from 1899-12-30, with the time of day as its
 * fraction; for negative values the fraction still counts away from zero. At composes such values
 * from calendar fields and Dos packs the matching stamps, so most expectations can be written as
 * dates. Encoding reports bad fields by an exception, while decoding and unpacking return false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "archiver/support/datetime.h"

namespace {

// Composing cannot be a plain sum before the epoch: 1899-12-29 06:00 is day -1 and time 0.25,
// which gives -1.25 and not -0.75.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

// Packs the year since 1980 from bit 25, then month, day, hour, minute and half seconds. Nothing
// is range-checked, which lets the tests build stamps with month 13 or hour 24. Second 57 is
// stored as 28 and so means 56.
uint32_t Dos(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<uint32_t>(y - 1980) << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | s / 2;
}

}  // namespace

TEST(SupportDateTime, DayNumbers) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    // 1900 is no leap year: 28 February is day 60 and 1 March is day 61.
    EXPECT_EQ(EncodeDate(1900, 3, 1), 61.0);
    EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_EQ(EncodeDate(2023, 3, 15), 45000.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(At(1899, 12, 29, 6), -1.25);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
}

TEST(SupportDateTime, DecodeRoundsToTheMillisecondOnBothSidesOfTheEpoch) {
    const struct {
        TDateTime value;
        TDateTimeParts parts;
    } rows[] = {
        {45000.5, {2023, 3, 15, 12, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
        {-0.5, {1899, 12, 30, 12, 0, 0, 0}},
        {At(2004, 2, 29, 23, 59, 58, 999), {2004, 2, 29, 23, 59, 58, 999}},
        // A hair below midnight is midnight of the next day.
        {45001.0 - 1e-10, {2023, 3, 16, 0, 0, 0, 0}},
        // Before the epoch the time counts away from zero: just above -2 (12-28 00:00)
        // is the end of 12-29, which rounds to 12-30.
        {-2.0 + 1e-10, {1899, 12, 30, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        TDateTimeParts p;
        // The offset of 1e-10 days in the rows is about 9 microseconds, well under half a
        // millisecond, so rounding carries it into the next day.
        ASSERT_TRUE(DecodeDateTime(row.value, p));
        EXPECT_EQ(std::tie(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.Millisecond),
                  std::tie(row.parts.Year, row.parts.Month, row.parts.Day, row.parts.Hour, row.parts.Minute,
                           row.parts.Second, row.parts.Millisecond));
    }
    TDateTimeParts p;
    EXPECT_FALSE(DecodeDateTime(std::numeric_limits<double>::quiet_NaN(), p));
    EXPECT_FALSE(DecodeDateTime(HUGE_VAL, p));
    // The last day that can be encoded, 9999-12-31, is 2958465, so 3e6 lies past the range.
    EXPECT_FALSE(DecodeDateTime(3e6, p));
}

// A result of 0 stands for any value without a stamp: NaN, or a date outside 1980 to 2099. Packing
// stops at 2099 although unpacking accepts stamps up to 2107.
TEST(SupportDateTime, DosPacking) {
    const struct {
        TDateTime value;
        uint32_t dos;
    } rows[] = {
        {At(2023, 3, 15, 12, 34, 56), Dos(2023, 3, 15, 12, 34, 56)},
        {At(2023, 3, 15, 12, 34, 57, 999), Dos(2023, 3, 15, 12, 34, 56)},  // rounded down to even
        {At(1980, 1, 1), Dos(1980, 1, 1, 0, 0, 0)},
        {At(2099, 12, 31, 23, 59, 59), Dos(2099, 12, 31, 23, 59, 58)},
        {At(1979, 12, 31, 23, 59, 59), 0},
        {At(2100, 1, 1), 0},
        {0.0, 0},
        {-1.25, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        // Seconds are cut down to even, yet a time a hair below an even second must first be
        // rounded up to it. Cutting the raw fraction would lose two seconds.
        EXPECT_EQ(DateTimeToDosDateTime(row.value), row.dos);
    }
    // 12:00:02 is not exactly representable; it must not fall back to 12:00:00.
    EXPECT_EQ(DateTimeToDosDateTime(45000.0 + 43202.0 / 86400.0), Dos(2023, 3, 15, 12, 0, 2));
}

TEST(SupportDateTime, DosUnpacking) {
    TDateTime value = -1;
    ASSERT_TRUE(DosDateTimeToDateTime(Dos(2023, 3, 15, 12, 34, 56), value));
    EXPECT_DOUBLE_EQ(value, At(2023, 3, 15, 12, 34, 56));
    EXPECT_EQ(DateTimeToDosDateTime(value), Dos(2023, 3, 15, 12, 34, 56));
    ASSERT_TRUE(DosDateTimeToDateTime(Dos(2107, 12, 31, 23, 59, 58), value));
    EXPECT_DOUBLE_EQ(value, At(2107, 12, 31, 23, 59, 58));
    // Fields that form no date or time.
    for (const uint32_t bad : {0u, Dos(2023, 2, 30, 0, 0, 0), Dos(2023, 13, 1, 0, 0, 0),
                               Dos(2023, 1, 1, 24, 0, 0), Dos(2023, 1, 1, 0, 60, 0), Dos(2023, 1, 1, 0, 0, 60)}) {
        // The marker 7 shows that a refused stamp leaves the output untouched. Among the bad
        // stamps, 0 has month and day 0, and second 60 is stored as 30, which still fits its
        // field.
        value = 7;
        EXPECT_FALSE(DosDateTimeToDateTime(bad, value)) << std::hex << bad;
        EXPECT_EQ(value, 7);
    }
}

TEST(SupportDateTime, MillisecondsToDateTime) {
    // Zero milliseconds is the day before 0001-01-01, which is -693593. Doubles of this size are
    // about 10 microseconds apart, so the exact milliseconds expected below depend on rounding.
    EXPECT_EQ(MillisecondsToDateTime(0), -693594.0);
    TDateTimeParts p;
    ASSERT_TRUE(DecodeTime(MillisecondsToDateTime(43200000), p));
    EXPECT_EQ(std::tie(p.Hour, p.Minute, p.Second, p.Millisecond), std::make_tuple(12, 0, 0, 0));
    ASSERT_TRUE(DecodeTime(MillisecondsToDateTime(3723004), p));  // 1:02:03.004
    EXPECT_EQ(std::tie(p.Hour, p.Minute, p.Second, p.Millisecond), std::make_tuple(1, 2, 3, 4));
    ASSERT_TRUE(DecodeTime(MillisecondsToDateTime(86399999), p));
    EXPECT_EQ(std::tie(p.Hour, p.Minute, p.Second, p.Millisecond), std::make_tuple(23, 59, 59, 999));
    // Its date lies before the year 1, so only the time decodes.
    EXPECT_FALSE(DecodeDateTime(MillisecondsToDateTime(1000), p));
    EXPECT_FALSE(DecodeTime(std::numeric_limits<double>::infinity(), p));
}
