/*
 * Checks the results table built from an asset group, its clipboard and CSV text, and the
 * list-view sort. ResultsTableColumns gives captions, widths, alignments and a sort kind per
 * column in Tag. ResultsTableRows gives one row per asset plus a summary row, formatted in the
 * passed locale. ListViewTabSeparatedText and ListViewText turn columns and rows into text.
 * SortListViewByColumn produces a signed column tag, which CompareListViewItems and SortListRows
 * use to order rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../optimization/RunTestSupport.h"
#include "optimization/results/core/ListViewSort.h"
#include "optimization/results/core/ListViewText.h"
#include "optimization/results/core/ResultsTable.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {
using pelmora::TFormatSettings;

// Names, optimum weights and optimum values are all set, so every cell of the table is known in
// advance.
std::unique_ptr<TAssetGroup> TwoAssetResults()
{
    auto group = TwoAssetExample();
    group->Item(0).FName = "Alpha Fund";
    group->Item(1).FName = "beta";
    group->StdDevOptimumWeights = {0.8, 0.2};
    group->SharpeOptimumWeights = {0.1, 0.9};
    group->StdDevOptimum = 0.0045;
    group->SharpeOptimum = 0.1234;
    return group;
}

std::vector<int32_t> Tags(const std::vector<TListColumn>& columns)
{
    std::vector<int32_t> tags;
    for (const auto& c : columns)
        tags.push_back(c.Tag);
    return tags;
}
}  // namespace

TEST(ResultsTable, ColumnsAndRowsAfterARun)
{
    const auto columns = ResultsTableColumns();
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].Caption, "ID");
    EXPECT_EQ(columns[1].Caption, "Asset");
    EXPECT_EQ(columns[2].Caption, "Optimum Min StdDev");
    EXPECT_EQ(columns[3].Caption, "Optimum Max Sharpe");
    EXPECT_EQ(columns[0].Width, 50);
    EXPECT_EQ(columns[1].Width, 200);
    EXPECT_EQ(columns[2].Width, 130);
    EXPECT_EQ(columns[3].Width, 130);
    EXPECT_EQ(columns[0].Alignment, TListAlignment::Center);
    EXPECT_EQ(columns[1].Alignment, TListAlignment::Left);
    EXPECT_EQ(columns[3].Alignment, TListAlignment::Right);
    // Tags are sort kinds: 2 for numbers in ID and both optimum columns, 1 for text in Asset.
    EXPECT_EQ(Tags(columns), (std::vector<int32_t>{2, 1, 2, 2}));

    auto group = TwoAssetResults();
    const auto rows = ResultsTableRows(*group, TFormatSettings::English());
    // Weights print as percentages with two decimals. StdDevOptimum 0.0045 shows as 0.45%, while
    // SharpeOptimum shows as a plain number.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Caption, "1");
    EXPECT_EQ(rows[0].SubItems, (std::vector<std::string>{"Alpha Fund", "80.00%", "10.00%"}));
    EXPECT_EQ(rows[1].SubItems, (std::vector<std::string>{"beta", "20.00%", "90.00%"}));
    // The summary row repeats the ID 2 of the last asset.
    EXPECT_EQ(rows[2].Caption, "2");
    EXPECT_EQ(rows[2].SubItems, (std::vector<std::string>{"Optimum StdDev | Sharpe", "0.45%", "0.12"}));

    group->SharpeOptimum = 1234.5;
    const auto german = ResultsTableRows(*group, TFormatSettings::German());
    EXPECT_EQ(german[0].SubItems[1], "80,00%");
    // German settings swap the separators: 1234.5 becomes 1.234,50.
    EXPECT_EQ(german[2].SubItems[2], "1.234,50");
}

TEST(ResultsTable, CopiedTextForTwoAssets)
{
    auto group = TwoAssetResults();
    const auto text =
        ListViewTabSeparatedText(ResultsTableColumns(), ResultsTableRows(*group, TFormatSettings::English()));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "ID\tAsset\tOptimum Min StdDev\tOptimum Max Sharpe\r\n"
              "1\tAlpha Fund\t80.00%\t10.00%\r\n"
              "2\tbeta\t20.00%\t90.00%\r\n"
              "2\tOptimum StdDev | Sharpe\t0.45%\t0.12\r\n");

    // Saved as CSV in the locale: its separator, and quotes where a field holds it.
    group->SharpeOptimum = 1234.5;
    EXPECT_EQ(ListViewText(ResultsTableColumns(), ResultsTableRows(*group, TFormatSettings::German()),
                           TDelimitedTextFormat::Csv(TFormatSettings::German())),
              "ID;Asset;Optimum Min StdDev;Optimum Max Sharpe\r\n"
              "1;Alpha Fund;80,00%;10,00%\r\n"
              "2;beta;20,00%;90,00%\r\n"
              "2;Optimum StdDev | Sharpe;0,45%;1.234,50\r\n");
    const auto english = ListViewText(ResultsTableColumns(), ResultsTableRows(*group, TFormatSettings::English()),
                                      TDelimitedTextFormat::Csv(TFormatSettings::English()));
    ASSERT_TRUE(english);
    // An English CSV uses a comma, so the field 1,234.50 is quoted. Searching back from size - 3
    // skips the final line break and isolates the last line.
    EXPECT_EQ(english->substr(english->rfind("\r\n", english->size() - 3) + 2),
              "2,Optimum StdDev | Sharpe,0.45%,\"1,234.50\"\r\n");

    // Before any run the list has no columns and no rows.
    EXPECT_EQ(ListViewTabSeparatedText({}, {}), std::optional<std::string>(""));
    // A row short of sub-items fails the whole copy.
    auto rows = ResultsTableRows(*group, TFormatSettings::English());
    rows[1].SubItems.pop_back();
    // One row short of a sub-item makes the whole copy nullopt rather than partial text.
    EXPECT_EQ(ListViewTabSeparatedText(ResultsTableColumns(), rows), std::nullopt);
}

// The tag is the column number, signed by direction. Clicking the current column flips the sign,
// and any other column starts ascending.
TEST(ListViewSort, TagAfterAColumnClick)
{
    EXPECT_EQ(SortListViewByColumn(0, 2), 2);   // never sorted: ascending
    EXPECT_EQ(SortListViewByColumn(2, 2), -2);  // same column: reversed
    EXPECT_EQ(SortListViewByColumn(-2, 2), 2);
    EXPECT_EQ(SortListViewByColumn(-2, 1), 1);  // another column: ascending
    EXPECT_EQ(SortListViewByColumn(3, 1), 1);
}

// Kinds by column: 1 is text, 2 number, 3 short date, 0 text, and 7 is outside the known kinds.
// Each case is compared with Tag = +column, and Tag = -column must give the negation, or nullopt
// when there is no order.
TEST(ListViewSort, ComparisonRules)
{
    const std::vector<int32_t> kinds = {2, 1, 2, 3, 0, 7};
    const auto en = TFormatSettings::English();
    struct Case {
        const char* a;
        const char* b;
        int32_t column;
        std::optional<int> ascending;  // Compare with Tag = +column; Tag = -column gives the opposite
    };
    const std::vector<Case> cases = {
        // text: a-z folded to A-Z, character codes, a prefix first
        {"apple", "Banana", 2, -1},
        {"ALPHA", "alpha", 2, 0},
        {"Alpha", "Alpha Fund", 2, -1},
        {"a_b", "aZ", 2, 1},  // '_' (95) after 'Z' (90)
        {"é", "z", 2, 1},     // beyond ASCII: by code, not folded
        {"", "x", 5, -1},     // Tag 0 is text as well
        // numbers: percentages as hundredths, thousands separators, the special texts
        {"25.00%", "0.12", 3, 1},
        {"80.00%", "9.00%", 3, 1},
        {"1,234.50", "999", 3, 1},
        {"-0.5", "0.25%", 3, -1},
        {"NAN", "omitted", 3, -1},
        {"Omitted", "  ", 3, -1},
        {"", "-2147483644", 3, -1},
        {"nan%", "NaN", 3, 0},
        {"2", "2", 3, 0},
        {"abc", "1", 3, std::nullopt},  // does not parse
        {"1", "12/31/2020", 3, std::nullopt},
        // dates in the short form (month/day/year by default)
        {"12/31/2020", "1/1/2021", 4, -1},
        {"2/29/2020", "02/29/20", 4, 0},
        {"2/30/2020", "1/1/2021", 4, std::nullopt},
        {"NAN", "1/1/2021", 4, std::nullopt},
        // a sort kind outside 0-3
        {"1", "2", 6, std::nullopt},
        // a column that does not exist
        {"1", "2", 7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " in column " + std::to_string(c.column));
        // Column 1 is the caption and column c >= 2 is sub-item c - 2. Six sub-items give column 7
        // a text even though kinds has no entry for it.
        TListRow r1{"1", std::vector<std::string>(6)}, r2{"2", std::vector<std::string>(6)};
        if (c.column == 1) {
            r1.Caption = c.a;
            r2.Caption = c.b;
        } else {
            r1.SubItems[std::size_t(c.column - 2)] = c.a;
            r2.SubItems[std::size_t(c.column - 2)] = c.b;
        }
        EXPECT_EQ(CompareListViewItems(r1, r2, kinds, c.column, en), c.ascending);
        const auto descending = CompareListViewItems(r1, r2, kinds, -c.column, en);
        if (c.ascending)
            EXPECT_EQ(descending, -*c.ascending);
        else
            EXPECT_EQ(descending, std::nullopt);
    }
}

// In German settings the comma is the decimal mark and the point groups thousands. 25,00% reads as
// 0,25, which is above 0,12.
TEST(ListViewSort, NumbersInALocaleWithADecimalComma)
{
    const std::vector<int32_t> kinds = {2};
    const auto de = TFormatSettings::German();
    auto compare = [&](const char* a, const char* b) {
        return CompareListViewItems(TListRow{a, {}}, TListRow{b, {}}, kinds, 1, de);
    };
    EXPECT_EQ(compare("12,5", "3,25"), 1);
    EXPECT_EQ(compare("0,12", "25,00%"), -1);
    EXPECT_EQ(compare("1.234,50", "999,99"), 1);
}

TEST(ListViewSort, SortingTheResultsTable)
{
    auto group = TwoAssetResults();
    group->Item(0).FName = "zeta";
    const auto tags = Tags(ResultsTableColumns());
    auto rows = ResultsTableRows(*group, TFormatSettings::English());

    // Tag 2 is the Asset column, the first sub-item, sorted ascending.
    int32_t tag = SortListViewByColumn(0, 2);  // "Asset", ascending
    SortListRows(rows, tags, tag, TFormatSettings::English());
    EXPECT_EQ(rows[0].SubItems[0], "beta");
    EXPECT_EQ(rows[1].SubItems[0], "Optimum StdDev | Sharpe");
    EXPECT_EQ(rows[2].SubItems[0], "zeta");

    tag = SortListViewByColumn(tag, 2);  // descending
    SortListRows(rows, tags, tag, TFormatSettings::English());
    EXPECT_EQ(rows[0].SubItems[0], "zeta");
    EXPECT_EQ(rows[2].SubItems[0], "beta");

    // By ID the summary row ties with the last asset and keeps its place after it.
    tag = SortListViewByColumn(tag, 1);
    SortListRows(rows, tags, tag, TFormatSettings::English());
    EXPECT_EQ(rows[0].Caption, "1");
    EXPECT_EQ(rows[1].SubItems[0], "Optimum StdDev | Sharpe");
    EXPECT_EQ(rows[2].SubItems[0], "beta");
    // Equal IDs compare as 0, and here the tied rows kept the order they had before this sort.
    EXPECT_EQ(CompareListViewItems(rows[1], rows[2], tags, 1, TFormatSettings::English()), 0);

    // "Optimum Max Sharpe" mixes weights and the Sharpe ratio: 10.00% < 0.12 < 90.00%.
    SortListRows(rows, tags, 4, TFormatSettings::English());
    EXPECT_EQ(rows[0].SubItems[2], "10.00%");
    EXPECT_EQ(rows[1].SubItems[2], "0.12");
    EXPECT_EQ(rows[2].SubItems[2], "90.00%");

    // The copy follows the displayed order.
    const auto text = ListViewTabSeparatedText(ResultsTableColumns(), rows);
    ASSERT_TRUE(text);
    // After the header line, the first data row is zeta's, with ID 1.
    EXPECT_EQ(text->substr(text->find("\r\n") + 2, 5), "1\tzet");
}

TEST(ListViewSort, RowsWithoutAnOrderStayInTheList)
{
    // Texts that do not parse have no order against the numbers; sorting still keeps every row.
    const std::vector<int32_t> kinds = {2};
    std::vector<TListRow> rows = {{"3", {}}, {"x", {}}, {"1", {}}, {"y", {}}, {"2", {}}, {"0", {}}};
    // Tag -1 sorts captions descending as numbers.
    SortListRows(rows, kinds, -1, TFormatSettings::English());
    std::vector<std::string> order;
    for (const auto& r : rows)
        order.push_back(r.Caption);
    // Only the set of captions is checked, since unparsed texts have no order against the numbers.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "x", "y"}));
}
