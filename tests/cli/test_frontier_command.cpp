// pelmora-cli frontier, run as a user runs it: the sampled frontier and the portfolios at
// targets against the core that computes them from the same import.
#ifdef PELMORA_CLI
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "cli/SheetImport.h"
#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/FrontierExplorer.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

const std::string OneSheet = PELMORA_FIXTURES "/import/one_sheet.xlsx";
const std::string ThreeAssets = PELMORA_FIXTURES "/csv/backtest.csv";

// Every number in the text, in order (the asset names hold none).
std::vector<double> AllNumbers(const std::string& text)
{
    std::vector<double> numbers;
    const char* p = text.c_str();
    while (*p) {
        if (*p == '-' || (*p >= '0' && *p <= '9')) {
            char* end = nullptr;
            numbers.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return numbers;
}

// The point objects of the "points" array, each as its numbers: return, stdDev, sharpe, weights.
std::vector<std::vector<double>> Points(const std::string& json)
{
    std::vector<std::vector<double>> points;
    const std::string key = "{\"return\":";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1))
        points.push_back(AllNumbers(json.substr(at, json.find('}', at) - at)));
    return points;
}

TExactFrontier CoreFrontier(const std::string& file, TParameters params = {})
{
    TAssetGroup group;
    std::string sheet;
    EXPECT_FALSE(cli::ImportWorksheet(file, std::nullopt, group, sheet));
    return ExactFrontier(group, params);
}

void ExpectSame(const std::vector<double>& printed, const TFrontierPortfolio& core)
{
    ASSERT_EQ(printed.size(), 3 + core.Weights.size());
    EXPECT_EQ(printed[0], core.Return);
    EXPECT_EQ(printed[1], core.StdDev);
    if (std::isfinite(core.Sharpe)) {
        EXPECT_EQ(printed[2], core.Sharpe);
    }
    for (std::size_t i = 0; i < core.Weights.size(); ++i)
        EXPECT_EQ(printed[3 + i], core.Weights[i]) << i;
}

}  // namespace

TEST(FrontierCommand, PrintsTheSampleTheCoreComputes)
{
    struct TCase {
        std::string File;
        std::vector<std::string> Options;
        std::size_t Points;
        std::string Assets;
    };
    for (const TCase& c : std::vector<TCase>{{OneSheet, {}, 100, "[\"A\",\"B\"]"},
                                             {OneSheet, {"--points", "7"}, 7, "[\"A\",\"B\"]"},
                                             {ThreeAssets, {"--points", "25"}, 25, ""},
                                             {ThreeAssets, {"--points", "0"}, 0, ""}}) {
        SCOPED_TRACE(c.File + " " + std::to_string(c.Points));
        std::vector<std::string> args = {"frontier", c.File};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TCliRun run = RunCli(args);
        ASSERT_EQ(run.Exit, 0) << run.Err;
        EXPECT_TRUE(run.Err.empty());
        EXPECT_EQ(run.Out.rfind("{\"assets\":" + c.Assets, 0), 0u) << run.Out.substr(0, 80);
        EXPECT_NE(run.Out.find("],\"points\":[{\"return\":"), std::string::npos);
        EXPECT_EQ(run.Out.find('\n'), run.Out.size() - 1);

        const TExactFrontier frontier = CoreFrontier(c.File);
        ASSERT_TRUE(frontier.Ok()) << frontier.Error;
        const std::vector<TFrontierPortfolio> sample = SampleFrontier(frontier, c.Points);
        const std::vector<std::vector<double>> printed = Points(run.Out);
        ASSERT_EQ(printed.size(), sample.size());
        EXPECT_GE(sample.size(), std::max(c.Points, frontier.TurningPoints.size()));
        for (std::size_t i = 0; i < sample.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            ExpectSame(printed[i], sample[i]);
        }
    }
}

TEST(FrontierCommand, TargetsInAnnualPercent)
{
    TParameters params;
    params.FDaysPerYear = 250;
    params.FRiskFreeRate = 2;
    const TExactFrontier frontier = CoreFrontier(ThreeAssets, params);
    ASSERT_TRUE(frontier.Ok()) << frontier.Error;
    const double days = 250;
    const double low = frontier.MinVariance.Return * days * 100,
                 high = frontier.TurningPoints.front().Return * days * 100;
    const double least = frontier.MinVariance.StdDev * std::sqrt(days) * 100;
    const double most = frontier.TurningPoints.front().StdDev * std::sqrt(days) * 100;
    const std::vector<std::string> common = {"frontier", ThreeAssets, "--days", "250", "--risk-free", "2"};

    struct TCase {
        std::string Option;
        double Percent;
    };
    for (const TCase& c : std::vector<TCase>{{"--target-return", low + 0.3 * (high - low)},
                                             {"--target-return", high},
                                             {"--target-risk", least + 0.6 * (most - least)},
                                             {"--target-risk", least}}) {
        char value[40];
        std::snprintf(value, sizeof value, "%.17g", c.Percent);
        SCOPED_TRACE(c.Option + " " + value);
        std::vector<std::string> args = common;
        args.insert(args.end(), {c.Option, value});
        const TCliRun run = RunCli(args);
        ASSERT_EQ(run.Exit, 0) << run.Err;
        const bool isReturn = c.Option == "--target-return";
        EXPECT_EQ(run.Out.rfind(std::string("{\"target\":{\"") + (isReturn ? "return" : "stdDev") + "\":", 0), 0u)
            << run.Out;
        const double daily = isReturn ? c.Percent / 100 / days : c.Percent / 100 / std::sqrt(days);
        const TFrontierTarget core =
            isReturn ? FrontierAtReturn(frontier, daily, 250) : FrontierAtStdDev(frontier, daily, 250);
        ASSERT_TRUE(core.Portfolio);
        const std::vector<double> numbers = AllNumbers(run.Out);
        ASSERT_GE(numbers.size(), 2u);
        EXPECT_EQ(numbers[0], c.Percent);
        EXPECT_EQ(numbers[1], daily);
        ExpectSame(std::vector<double>(numbers.begin() + 2, numbers.end()), *core.Portfolio);
    }

    // Outside the frontier: the sentence on stderr, nothing on stdout.
    for (const TCase& c : std::vector<TCase>{{"--target-return", high + 1},
                                             {"--target-return", low - 1},
                                             {"--target-risk", most + 1},
                                             {"--target-risk", least / 2}}) {
        SCOPED_TRACE(c.Option + " " + std::to_string(c.Percent));
        std::vector<std::string> args = common;
        args.insert(args.end(), {c.Option, std::to_string(c.Percent)});
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.Exit, 2);
        EXPECT_TRUE(run.Out.empty()) << run.Out;
        const TFrontierTarget core =
            c.Option == "--target-return"
                ? FrontierAtReturn(frontier, std::stod(args.back()) / 100 / days, 250)
                : FrontierAtStdDev(frontier, std::stod(args.back()) / 100 / std::sqrt(days), 250);
        ASSERT_FALSE(core.Portfolio);
        EXPECT_EQ(run.Err, core.Problem + "\n");
    }
}

TEST(FrontierCommand, UsageErrors)
{
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"frontier"},
                                               {"frontier", OneSheet, "--target-return", "5", "--target-risk", "10"},
                                               {"frontier", OneSheet, "--target-return", "abc"},
                                               {"frontier", OneSheet, "--target-risk", "inf"},
                                               {"frontier", OneSheet, "--points", "-1"},
                                               {"frontier", OneSheet, "--points", "2.5"},
                                               {"frontier", OneSheet, "--constraints", "limits.txt"}}) {
        SCOPED_TRACE(args.back());
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_TRUE(run.Out.empty());
        EXPECT_NE(run.Err.find("Usage: pelmora-cli frontier FILE"), std::string::npos) << run.Err;
    }
    const TCliRun days = RunCli({"frontier", OneSheet, "--days", "0", "--target-return", "5"});
    EXPECT_EQ(days.Exit, 2);
    EXPECT_TRUE(days.Out.empty());
}
#endif
