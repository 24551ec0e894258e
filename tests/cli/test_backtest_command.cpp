// pelmora-cli backtest, run as a user runs it, on a table of three assets over the first quarter
// of 2021 (business days).
#ifdef PELMORA_CLI
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

using namespace pelmora::test;

namespace {

const std::string Prices = PELMORA_FIXTURES "/csv/backtest.csv";

struct TTable {
    std::vector<std::string> Dates;
    std::vector<std::vector<double>> Prices;  // per row
};

TTable ReadTable()
{
    TTable table;
    std::ifstream in(Prices);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, ',');
        table.Dates.push_back(field);
        std::vector<double> row;
        while (std::getline(fields, field, ','))
            row.push_back(std::strtod(field.c_str(), nullptr));
        table.Prices.push_back(row);
    }
    return table;
}

// The numbers of the JSON array that starts after `key` (within the first `from` match on).
std::vector<double> ArrayAfter(const std::string& json, const std::string& key, std::size_t from = 0)
{
    std::vector<double> numbers;
    std::size_t at = json.find(key, from);
    if (at == std::string::npos)
        return numbers;
    at = json.find('[', at) + 1;
    const std::size_t end = json.find(']', at);
    std::istringstream items(json.substr(at, end - at));
    for (std::string item; std::getline(items, item, ',');)
        numbers.push_back(std::strtod(item.c_str(), nullptr));
    return numbers;
}

}  // namespace

TEST(CliBacktest, PrintsTheDocumentWithThePurchaseFirst)
{
    const TCliRun run = RunCli({"backtest", Prices, "--estimate", "2021-01-04..2021-02-10", "--test",
                                "2021-02-11..2021-03-31", "--rebalance", "monthly", "--window", "expanding"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_TRUE(run.Err.empty());
    const std::string& j = run.Out;
    EXPECT_EQ(j.rfind("{\"assets\":[\"A\",\"B\",\"C\"],\"portfolios\":[{\"name\":\"max-sharpe\",\"annualReturn\":", 0),
              0u)
        << j;
    EXPECT_NE(j.find("{\"name\":\"min-variance\""), std::string::npos);
    EXPECT_NE(j.find("{\"name\":\"equal-weight\""), std::string::npos);
    EXPECT_EQ(j.find("\"selected\""), std::string::npos);
    // Bought on the last date before the test; rebalanced at the end of February only (31 March
    // ends the test).
    EXPECT_NE(j.find("\"dates\":[\"2021-02-10\",\"2021-02-11\","), std::string::npos);
    EXPECT_NE(j.find("\"2021-03-31\"],\"notes\":[]}"), std::string::npos);
    EXPECT_NE(j.find("\"rebalances\":[{\"date\":\"2021-02-10\",\"weights\":["), std::string::npos);
    EXPECT_NE(j.find("{\"date\":\"2021-02-26\",\"weights\":"), std::string::npos);
    EXPECT_EQ(j.find("\"date\":\"2021-03-31\""), std::string::npos);

    // Equal weights: a third each, drifting, back to a third each at the close of 26 February.
    const TTable t = ReadTable();
    std::size_t purchase = 0;
    while (t.Dates[purchase] != "2021-02-10")
        ++purchase;
    const std::size_t eq = j.find("{\"name\":\"equal-weight\"");
    const std::vector<double> values = ArrayAfter(j, "\"values\":", eq);
    ASSERT_EQ(values.size(), t.Dates.size() - purchase);
    std::vector<double> holdings(3, 1.0 / 3.0);
    std::vector<double> before(3);
    double turnover = 0.0;
    for (std::size_t r = purchase + 1; r < t.Dates.size(); ++r) {
        double value = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            holdings[i] *= t.Prices[r][i] / t.Prices[r - 1][i];
            value += holdings[i];
        }
        EXPECT_NEAR(values[r - purchase], value, 1e-14) << t.Dates[r];
        if (t.Dates[r] == "2021-02-26") {
            for (std::size_t i = 0; i < 3; ++i) {
                turnover += std::fabs(1.0 / 3.0 - holdings[i] / value) / 2.0;
                holdings[i] = value / 3.0;
            }
        }
    }
    EXPECT_EQ(values[0], 1.0);
    const std::vector<double> turnovers = ArrayAfter(j, "\"turnover\":", eq);
    ASSERT_EQ(turnovers.size(), 1u);
    EXPECT_NEAR(turnovers[0], turnover, 1e-14);
}

TEST(CliBacktest, DefaultWindowsAndOneWindowAlone)
{
    // 63 dates: the first 42 estimate (to 2021-03-02), the last 21 test.
    const TCliRun plain = RunCli({"backtest", Prices});
    ASSERT_EQ(plain.Exit, 0) << plain.Err;
    EXPECT_NE(plain.Out.find("\"dates\":[\"2021-03-02\",\"2021-03-03\","), std::string::npos) << plain.Out;
    EXPECT_NE(plain.Out.find("\"turnover\":[],\"rebalances\":[{\"date\":\"2021-03-02\""), std::string::npos);
    // A test window alone: everything before it estimates.
    const TCliRun test = RunCli({"backtest", Prices, "--test", "2021-03-01..2021-03-31"});
    ASSERT_EQ(test.Exit, 0) << test.Err;
    EXPECT_NE(test.Out.find("\"dates\":[\"2021-02-26\",\"2021-03-01\","), std::string::npos);
}

TEST(CliBacktest, ErrorsGoToStandardError)
{
    const TCliRun overlap =
        RunCli({"backtest", Prices, "--estimate", "2021-01-04..2021-02-15", "--test", "2021-02-11..2021-03-31"});
    EXPECT_EQ(overlap.Exit, 2);
    EXPECT_TRUE(overlap.Out.empty());
    EXPECT_EQ(overlap.Err,
              "The estimation window must end before the test window starts: it ends on 2021-02-15, the "
              "test starts on 2021-02-11.\n");
    // Two prices to estimate three assets from: the exact portfolios stay in cash, with a note.
    const TCliRun short_ =
        RunCli({"backtest", Prices, "--estimate", "2021-01-04..2021-01-05", "--test", "2021-01-06..2021-03-31"});
    ASSERT_EQ(short_.Exit, 0) << short_.Err;
    EXPECT_NE(short_.Out.find("\"notes\":[\"On 2021-01-05 the maximum-Sharpe portfolio cannot be computed: "),
              std::string::npos)
        << short_.Out;
    EXPECT_EQ(RunCli({"backtest", "/nonexistent/prices.csv"}).Exit, 2);

    for (const auto& args :
         std::vector<std::vector<std::string>>{{"backtest"},
                                               {"backtest", Prices, "--estimate", "2021-01-04"},
                                               {"backtest", Prices, "--test", "2021-02-30..2021-03-31"},
                                               {"backtest", Prices, "--rebalance", "weekly"},
                                               {"backtest", Prices, "--window", "rolling:0"},
                                               {"backtest", Prices, "--window", "rolling"},
                                               {"backtest", Prices, "--risk-free", "x"}}) {
        SCOPED_TRACE(args.back());
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_NE(run.Err.find("Usage: pelmora-cli backtest FILE"), std::string::npos) << run.Err;
    }
}
TEST(CliBacktest, WeightLimitsHoldAtEveryRebalancing)
{
    // At most 40 % per asset: the exact portfolios keep to it at every date, and the document says
    // which limits were used. Limits no portfolio can meet are an error with their sentence.
    const TCliRun run = RunCli({"backtest", Prices, "--estimate", "2021-01-04..2021-02-10", "--test",
                                "2021-02-11..2021-03-31", "--rebalance", "monthly", "--max-weight", "40"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const std::string& j = run.Out;
    EXPECT_NE(j.find("\"constraints\":{\"assets\":[{\"name\":\"A\",\"min\":0,\"max\":0.40000000000000002,"
                     "\"group\":null}"),
              std::string::npos);
    for (const char* name : {"max-sharpe", "min-variance"}) {
        SCOPED_TRACE(name);
        const std::size_t at = j.find(std::string("{\"name\":\"") + name + "\"");
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = j.find("\"values\"", at);
        int rebalances = 0;
        for (std::size_t w = j.find("\"weights\"", at); w < end; w = j.find("\"weights\"", w + 1)) {
            const std::vector<double> weights = ArrayAfter(j, "\"weights\"", w);
            ASSERT_EQ(weights.size(), 3u);
            double sum = 0.0;
            for (const double v : weights) {
                EXPECT_LE(v, 0.4 + 1e-12);
                sum += v;
            }
            EXPECT_NEAR(sum, 1.0, 1e-12);
            ++rebalances;
        }
        EXPECT_EQ(rebalances, 2);
    }
    EXPECT_EQ(RunCli({"backtest", Prices}).Out.find("\"constraints\""), std::string::npos);

    const TCliRun tight = RunCli({"backtest", Prices, "--max-weight", "30"});
    EXPECT_EQ(tight.Exit, 2);
    EXPECT_TRUE(tight.Out.empty());
    EXPECT_EQ(tight.Err, "The upper limits add up to 90 %: no portfolio can meet them, as a portfolio holds 100 %.\n");
}

#endif
