/*
 * Tests locale-aware formatting and parsing under English and German settings. It covers grouped
 * fixed-point output, printf-like templates mixing numbers and strings, a general form that must
 * read back to the identical double, and strict float and integer parsing that rejects partial,
 * malformed or out-of-range text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/NumberFormat.h"

using namespace pelmora;

namespace {
// Both settings are built once and shared by every test here.
const TFormatSettings English = TFormatSettings::English();
const TFormatSettings German = TFormatSettings::German();
}  // namespace

TEST(NumberFormat, FixedPointWithGroupingInBothLocales)
{
    struct Case {
        double value;
        int decimals;
        const char* english;
        const char* german;
    };
    // Rounding can carry into a new group: 999.995 becomes 1,000.00. -0.001 rounds to zero and
    // prints without a minus sign. 1e20 prints every digit, grouped, never in exponent form.
    const Case cases[] = {
        {1500, 0, "1,500", "1.500"},
        {12345, 0, "12,345", "12.345"},
        {4938.0, 0, "4,938", "4.938"},
        {1234567.891, 2, "1,234,567.89", "1.234.567,89"},
        {0.666666666, 4, "0.6667", "0,6667"},
        {-0.5, 2, "-0.50", "-0,50"},
        {1.0, 4, "1.0000", "1,0000"},
        {999.995, 2, "1,000.00", "1.000,00"},
        {0.125, 2, "0.13", "0,13"},  // ties round away from zero
        {-0.001, 2, "0.00", "0,00"},
        {0, 0, "0", "0"},
        {123, 0, "123", "123"},
        {1e20, 0, "100,000,000,000,000,000,000", "100.000.000.000.000.000.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatN(c.value, c.decimals, English), c.english) << c.value;
        EXPECT_EQ(FormatN(c.value, c.decimals, German), c.german) << c.value;
    }
    // Non-finite values print as fixed words rather than digits.
    EXPECT_EQ(FormatN(std::nan(""), 2, English), "NAN");
    EXPECT_EQ(FormatN(-std::numeric_limits<double>::infinity(), 2, English), "-INF");
}

TEST(NumberFormat, FormatFillsNumbersTextsAndPercentSigns)
{
    // %.0n is a grouped number with the given decimals, so 12345/2.5 = 4938 prints as 4,938. %% is
    // a literal percent and %s takes a string from the same argument list.
    EXPECT_EQ(Format("%.0n portfolios analyzed (%.0n per second)", {12345.0, 12345.0 / 2.5}, English),
              "12,345 portfolios analyzed (4,938 per second)");
    EXPECT_EQ(Format("%.2n%%", {-0.5}, German), "-0,50%");
    EXPECT_EQ(Format("Data successfully imported.\r\n%.0n observations for %.0n assets", {1500.0, 2.0}, English),
              "Data successfully imported.\r\n1,500 observations for 2 assets");
    EXPECT_EQ(Format("'%s' is not", {std::string("n/a")}, English), "'n/a' is not");
}

TEST(NumberFormat, GeneralFormReadsBackExactly)
{
    struct Case {
        double value;
        const char* english;
    };
    // The exponent form starts below 1e-5 (1.5e-7) and at 1e20, with a capital E and no plus sign.
    // A 15-digit integer still prints in full.
    const Case cases[] = {{0, "0"},           {3.5, "3.5"},   {-2.25, "-2.25"},
                          {0.1, "0.1"},       {100, "100"},   {1e-5, "0.00001"},
                          {1.5e-7, "1.5E-7"}, {1e20, "1E20"}, {123456789012345.0, "123456789012345"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatGeneral(c.value, English), c.english);
    EXPECT_EQ(FormatGeneral(3.5, German), "3,5");

    // Sums that need 17 digits, like 0.1 + 0.2, and the subnormal -4.9e-324 must round-trip
    // exactly in both settings.
    for (double v : {0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0 * 1e-9, 6.02214076e23, -4.9e-324, 3.14159}) {
        for (const TFormatSettings& fs : {English, German}) {
            double back = 0;
            ASSERT_TRUE(TryParseFloat(FormatGeneral(v, fs), back, fs)) << FormatGeneral(v, fs);
            EXPECT_EQ(back, v) << FormatGeneral(v, fs);
        }
    }
}

TEST(NumberFormat, ParsingFloatsInTheLocale)
{
    double v = 0;
    // Surrounding spaces are trimmed, and a leading plus with no integer digits is accepted.
    EXPECT_TRUE(TryParseFloat(" 3.5 ", v, English));
    EXPECT_EQ(v, 3.5);
    EXPECT_TRUE(TryParseFloat("3,5", v, German));
    EXPECT_EQ(v, 3.5);
    EXPECT_TRUE(TryParseFloat("-1.5E-7", v, English));
    EXPECT_EQ(v, -1.5e-7);
    EXPECT_TRUE(TryParseFloat("+.5", v, English));
    EXPECT_EQ(v, 0.5);
    // Rejected: a decimal comma under English, blank text, repeated points, a dangling exponent,
    // group separators, a doubled sign, and values that overflow such as 1e999.
    for (const char* bad : {"3,5", "", " ", "abc", "1.2.3", "1e", "1,000.5", "--1", "1e999"})
        EXPECT_FALSE(TryParseFloat(bad, v, English)) << bad;
    EXPECT_FALSE(TryParseFloat("3.5", v, German));
}

TEST(NumberFormat, ParsingIntegers)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Hex takes 0x or 0X. INT32_MIN is accepted but 2147483648 is not, and fractions and trailing
    // letters fail.
    const Case cases[] = {{"360", true, 360}, {"0x10", true, 16},       {"0X1f", true, 31},
                          {" -7 ", true, -7}, {"abc", false, 0},        {"", false, 0},
                          {"1.5", false, 0},  {"2147483648", false, 0}, {"0x", false, 0},
                          {"--1", false, 0},  {"12abc", false, 0},      {"-2147483648", true, INT32_MIN}};
    for (const Case& c : cases) {
        // The sentinel shows that a failed parse leaves the output untouched.
        int32_t v = 12345;
        EXPECT_EQ(TryParseInteger(c.text, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, 12345) << c.text;
    }
}
