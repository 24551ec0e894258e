// Tables as delimited text: tab-separated as copied, CSV with the locale's separator as saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/DelimitedText.h"

using namespace pelmora;

namespace {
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
