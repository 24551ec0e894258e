// The sampled frontier written as CSV, read back against the sample itself, in two locales.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ExactTestSupport.h"
#include "model/NumberFormat.h"
#include "optimization/exact/core/FrontierCsv.h"
#include "optimization/exact/core/FrontierExplorer.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// Splits CSV text into rows of fields. Every line must end in '\r' (CRLF endings), which is
// checked and dropped before splitting.
std::vector<std::vector<std::string>> Rows(const std::string& text, char separator)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.back(), '\r');
        line.pop_back();
        std::vector<std::string> fields;
        std::string field;
        std::istringstream cells(line);
        while (std::getline(cells, field, separator))
            fields.push_back(field);
        // getline yields no field after a final separator, so "a,b," would give only a and b; this
        // adds the empty last cell.
        if (!line.empty() && line.back() == separator)
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace

TEST(FrontierCsv, OneRowPerSampledPortfolioAtFullPrecision)
{
    // Five assets, so each row has 5 figures and 5 weights: 10 cells.
    const TProblem problem = RandomProblem(5, 9);
    const TExactFrontier frontier = Solve(problem, 1e-4);
    ASSERT_TRUE(frontier.Ok()) << frontier.Error;
    const std::vector<std::string> names = {"A", "B", "C", "E", "F"};
    const std::vector<TFrontierPortfolio> sample = SampleFrontier(frontier, 20);
    for (const TFormatSettings& fs : {TFormatSettings::English(), TFormatSettings::German()}) {
        SCOPED_TRACE(fs.DecimalSeparator);
        // With a decimal comma the fields are split on ';', otherwise on ','.
        const char separator = fs.DecimalSeparator == "," ? ';' : ',';
        // 252 days a year and 20 points, the same count given to SampleFrontier, so rows and
        // sample line up one to one.
        const std::string text = FrontierCsv(frontier, names, 252, 20, fs);
        const std::vector<std::vector<std::string>> rows = Rows(text, separator);
        ASSERT_EQ(rows.size(), sample.size() + 1);
        EXPECT_EQ(rows[0].size(), 10u);
        EXPECT_EQ(rows[0][0], "Daily return");
        EXPECT_EQ(rows[0][3], "Annual std. dev.");
        EXPECT_EQ(rows[0][5], "A");
        for (std::size_t i = 0; i < sample.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            const std::vector<std::string>& row = rows[i + 1];
            ASSERT_EQ(row.size(), 10u);
            const auto number = [&fs](const std::string& cell) {
                double value = 0.0;
                EXPECT_TRUE(TryParseFloat(cell, value, fs)) << cell;
                return value;
            };
            const TFrontierPortfolio& p = sample[i];
            // Exact equality: each number must read back to the very double it was written from.
            EXPECT_EQ(number(row[0]), p.Return);
            // Annual values: return times 252, std. dev. times sqrt(252).
            EXPECT_EQ(number(row[1]), p.Return * 252);
            EXPECT_EQ(number(row[2]), p.StdDev);
            EXPECT_EQ(number(row[3]), p.StdDev * std::sqrt(252.0));
            EXPECT_EQ(number(row[4]), p.Sharpe);
            for (std::size_t a = 0; a < 5; ++a)
                EXPECT_EQ(number(row[5 + a]), p.Weights[a]) << a;
        }
    }
}

TEST(FrontierCsv, APortfolioWithoutRiskHasNoSharpeRatio)
{
    // One asset without risk that earns the least: the minimum-variance portfolio, first row.
    const TProblem problem = RandomProblem(4, 11, 1, false, 1);
    const TExactFrontier frontier = Solve(problem, 1e-4);
    ASSERT_TRUE(frontier.Ok()) << frontier.Error;
    // The minimum-variance portfolio must carry exactly zero risk for the empty Sharpe cell to be
    // tested.
    ASSERT_EQ(frontier.MinVariance.StdDev, 0.0);
    const std::string text = FrontierCsv(frontier, {"A", "B", "C", "D"}, 360, 5, TFormatSettings::English());
    const std::vector<std::vector<std::string>> rows = Rows(text, ',');
    ASSERT_GE(rows.size(), 3u);
    // First data row: std. dev. written as "0", the Sharpe cell left empty, while the next row,
    // which has risk, has a Sharpe ratio.
    EXPECT_EQ(rows[1][2], "0");
    EXPECT_EQ(rows[1][4], "");
    EXPECT_NE(rows[2][4], "");
}
