// Tables as delimited text: tab-separated as copied, CSV with the locale's separator as saved.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/DelimitedText.h"

using namespace pelmora;

namespace {
// Fields are passed to the writer in row order and EndLine closes each row, so the returned text
// holds every row the writer has seen, each with its separators and line end.
std::string Write(TDelimitedTextFormat format, const std::vector<std::vector<std::string>>& rows)
{
    TDelimitedTextWriter writer(format);
    for (const auto& row : rows) {
        for (const std::string& field : row)
            writer.Field(field);
        writer.EndLine();
    }
    return writer.Text();
}
}  // namespace

// The CSV separator is picked from the settings: English gives a comma, German, whose decimal mark
// is a comma, a semicolon. Only CSV quotes its fields.
TEST(DelimitedText, CsvSeparatorFollowsTheDecimalSeparator)
{
    EXPECT_EQ(TDelimitedTextFormat::Csv(TFormatSettings::English()).Separator, ',');
    EXPECT_EQ(TDelimitedTextFormat::Csv(TFormatSettings::German()).Separator, ';');
    EXPECT_TRUE(TDelimitedTextFormat::Csv(TFormatSettings::German()).Quoted);
    EXPECT_FALSE(TDelimitedTextFormat::TabSeparated().Quoted);
}

TEST(DelimitedText, QuotesOnlyTheFieldsThatNeedIt)
{
    const std::vector<std::vector<std::string>> rows = {
        {"Dates\\Prices", "Fund \"B\"", "Index, wide"},
        {"02/01/2024", "1,234.50", "-0.50%"},
        {"", "two\r\nlines", "a;b"},
    };
    // A field is quoted when it holds the active separator, a quote or a line break, and inner
    // quotes are doubled. So "Index, wide" is quoted with the comma separator but bare with the
    // semicolon, and "a;b" the reverse. Backslashes, percent signs and empty fields stay as they
    // are, and every line ends in CR LF.
    EXPECT_EQ(Write(TDelimitedTextFormat::Csv(TFormatSettings::English()), rows),
              "Dates\\Prices,\"Fund \"\"B\"\"\",\"Index, wide\"\r\n"
              "02/01/2024,\"1,234.50\",-0.50%\r\n"
              ",\"two\r\nlines\",a;b\r\n");
    EXPECT_EQ(Write(TDelimitedTextFormat::Csv(TFormatSettings::German()), rows),
              "Dates\\Prices;\"Fund \"\"B\"\"\";Index, wide\r\n"
              "02/01/2024;1,234.50;-0.50%\r\n"
              ";\"two\r\nlines\";\"a;b\"\r\n");
    // Tab-separated text is the copy's: fields as they are.
    EXPECT_EQ(Write(TDelimitedTextFormat::TabSeparated(), {{"a,b", "\"q\""}, {"x"}}), "a,b\t\"q\"\r\nx\r\n");
}

// A saved table is data: numbers that read back to the same double, in the locale's decimal mark
// without grouping, ISO dates, and empty cells where a value is missing.
TEST(DelimitedText, DataCellsAreFullPrecisionNumbersAndIsoDates)
{
    // Each value has its expected text in both settings. There is no digit grouping, 1/3 takes 16
    // significant digits, and 2e-9 switches to exponent form with a capital E that is the same in
    // both settings.
    const struct {
        double Value;
        const char* English;
        const char* German;
    } numbers[] = {
        {0.1, "0.1", "0,1"},
        {1234.5, "1234.5", "1234,5"},
        {-0.0044, "-0.0044", "-0,0044"},
        {1.0 / 3.0, "0.3333333333333333", "0,3333333333333333"},
        {2e-9, "2E-9", "2E-9"},
        {std::numeric_limits<double>::quiet_NaN(), "", ""},
    };
    // Each number must also parse back from its German text to the identical double. NaN is
    // skipped because it is written as an empty cell.
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.English);
        EXPECT_EQ(DataNumberText(n.Value, TFormatSettings::English()), n.English);
        EXPECT_EQ(DataNumberText(n.Value, TFormatSettings::German()), n.German);
        double back = 0;
        if (!std::isnan(n.Value)) {
            ASSERT_TRUE(
                TryParseFloat(DataNumberText(n.Value, TFormatSettings::German()), back, TFormatSettings::German()));
            EXPECT_EQ(back, n.Value);
        }
    }
    // Days count from 1899-12-30 as day 0, so 1 is 1899-12-31 and -1 is 1899-12-29. Day 60 is
    // 1900-02-28. The fraction is the time of day: .5 is 12:00:00, and .75 plus 30/86400 is
    // 18:00:30. A whole day prints without a time, and so does 45351.9999999999, which stays on
    // the same date. NaN and 1e9 give an empty cell.
    const std::pair<double, const char*> dates[] = {
        {43831, "2020-01-01"},
        {1, "1899-12-31"},
        {0, "1899-12-30"},
        {-1, "1899-12-29"},
        {60, "1900-02-28"},
        {45351, "2024-02-29"},
        {45351.5, "2024-02-29 12:00:00"},
        {45351.75 + 30.0 / 86400, "2024-02-29 18:00:30"},
        {45351.9999999999, "2024-02-29"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {1e9, ""},
    };
    for (const auto& [day, text] : dates) {
        SCOPED_TRACE(day);
        EXPECT_EQ(DataDateText(day), text);
    }
}
