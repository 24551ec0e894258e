// pelmora-cli frontier, run as a user runs it: the sampled frontier and the portfolios at
// targets against the core that computes them from the same import.
#ifdef PELMORA_CLI
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "cli/SheetImport.h"
#include "model/AssetGroup.h"
#include "model/DelimitedText.h"
#include "model/Parameters.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/FrontierCsv.h"
#include "optimization/exact/core/FrontierExplorer.h"
#include "support/TempPath.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

const std::string OneSheet = PELMORA_FIXTURES "/import/one_sheet.xlsx";
const std::string ThreeAssets = PELMORA_FIXTURES "/csv/backtest.csv";

// Every number in the text, in order (the asset names hold none).
std::vector<double> AllNumbers(const std::string& text)
{
    // Scans left to right. At each '-' or digit, strtod consumes the whole number, exponent
    // included, and scanning resumes after it. For example, `{"return":1e-4,"stdDev":0.02}` yields
    // 0.0001 and 0.02. The "-4" is never read as a number of its own because strtod has already
    // consumed it.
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
    // Each point runs from its `{"return":` key to the next '}'. The weights array uses brackets,
    // not braces, so its numbers stay inside the slice and follow return, stdDev and sharpe.
    std::vector<std::vector<double>> points;
    const std::string key = "{\"return\":";
    // The search restarts one character past the last match, so each point is taken exactly once.
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1))
        points.push_back(AllNumbers(json.substr(at, json.find('}', at) - at)));
    return points;
}

// Imports the workbook the way the command does and builds the exact frontier from it; the limits
// overload is used only when a pointer is passed. A false result from ImportWorksheet is what the
// tests treat as a successful import, and the sheet name is passed as nullopt, so no worksheet is
// named.
TExactFrontier CoreFrontier(const std::string& file, TParameters params = {}, const TWeightLimits* limits = nullptr)
{
    TAssetGroup group;
    std::string sheet;
    EXPECT_FALSE(cli::ImportWorksheet(file, std::nullopt, group, sheet));
    return limits ? ExactFrontier(group, params, *limits) : ExactFrontier(group, params);
}

// The rows of a CSV text without quoted fields, each split at the separator.
std::vector<std::vector<std::string>> CsvRows(const std::string& text, char separator)
{
    // An empty line gives a row with no fields.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // A CRLF line ending would otherwise leave '\r' in the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, separator);)
            fields.push_back(cell);
        // getline drops a trailing empty field: "a,b," gives only "a" and "b". This step adds the
        // empty third field back so every row keeps its column count.
        if (!line.empty() && line.back() == separator)
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

// Equality is exact, not approximate. The printed text must read back to the very same double the
// core holds. Sharpe is compared only when the core's value is finite, but the count of numbers is
// checked either way.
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
    // The first case uses no --points and expects 100 points. The three-asset cases check only the
    // `{"assets":` prefix, since their empty Assets string adds nothing to it.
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
        // rfind with position 0 matches only at the start, so this is a prefix check.
        EXPECT_EQ(run.Out.rfind("{\"assets\":" + c.Assets, 0), 0u) << run.Out.substr(0, 80);
        EXPECT_NE(run.Out.find("],\"points\":[{\"return\":"), std::string::npos);
        // The whole answer is one line: the only newline is the last character.
        EXPECT_EQ(run.Out.find('\n'), run.Out.size() - 1);

        const TExactFrontier frontier = CoreFrontier(c.File);
        ASSERT_TRUE(frontier.Ok()) << frontier.Error;
        const std::vector<TFrontierPortfolio> sample = SampleFrontier(frontier, c.Points);
        const std::vector<std::vector<double>> printed = Points(run.Out);
        ASSERT_EQ(printed.size(), sample.size());
        // Even with --points 0, the sample is expected to hold at least every turning point, and
        // at least the requested count otherwise.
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
    // The same 250 days and 2 % risk-free rate are passed to the command through the common
    // arguments.
    params.FDaysPerYear = 250;
    params.FRiskFreeRate = 2;
    const TExactFrontier frontier = CoreFrontier(ThreeAssets, params);
    ASSERT_TRUE(frontier.Ok()) << frontier.Error;
    const double days = 250;
    // Daily figures become annual percent. Return scales by days, so a daily 0.0004 is 0.0004 ×
    // 250 × 100 = 10 %. Standard deviation scales by the square root of days.
    // TurningPoints.front() is taken as the high-return, high-risk end, and MinVariance as the low
    // end.
    const double low = frontier.MinVariance.Return * days * 100,
                 high = frontier.TurningPoints.front().Return * days * 100;
    const double least = frontier.MinVariance.StdDev * std::sqrt(days) * 100;
    const double most = frontier.TurningPoints.front().StdDev * std::sqrt(days) * 100;
    const std::vector<std::string> common = {"frontier", ThreeAssets, "--days", "250", "--risk-free", "2"};

    struct TCase {
        std::string Option;
        double Percent;
    };
    // Inside the range: 30 % of the way up in return, the top return, 60 % of the way up in risk,
    // and the minimum risk itself.
    for (const TCase& c : std::vector<TCase>{{"--target-return", low + 0.3 * (high - low)},
                                             {"--target-return", high},
                                             {"--target-risk", least + 0.6 * (most - least)},
                                             {"--target-risk", least}}) {
        char value[40];
        // %.17g makes the argument read back to exactly c.Percent, which the exact comparison with
        // numbers[0] relies on.
        std::snprintf(value, sizeof value, "%.17g", c.Percent);
        SCOPED_TRACE(c.Option + " " + value);
        std::vector<std::string> args = common;
        args.insert(args.end(), {c.Option, value});
        const TCliRun run = RunCli(args);
        ASSERT_EQ(run.Exit, 0) << run.Err;
        const bool isReturn = c.Option == "--target-return";
        EXPECT_EQ(run.Out.rfind(std::string("{\"target\":{\"") + (isReturn ? "return" : "stdDev") + "\":", 0), 0u)
            << run.Out;
        // This is the inverse of the annualising above, turning the percent target back into the
        // daily value the core searches for.
        const double daily = isReturn ? c.Percent / 100 / days : c.Percent / 100 / std::sqrt(days);
        const TFrontierTarget core =
            isReturn ? FrontierAtReturn(frontier, daily, 250) : FrontierAtStdDev(frontier, daily, 250);
        ASSERT_TRUE(core.Portfolio);
        // The output starts with the target in percent, then the daily target, then the
        // portfolio's return, stdDev, sharpe and weights.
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
        // These values are passed through std::to_string, which keeps six decimals. The core is
        // therefore queried with args.back() parsed back, not with c.Percent, so that both sides
        // see the same target.
        SCOPED_TRACE(c.Option + " " + std::to_string(c.Percent));
        std::vector<std::string> args = common;
        args.insert(args.end(), {c.Option, std::to_string(c.Percent)});
        const TCliRun run = RunCli(args);
        // Exit 2 means a valid request that has no answer. Its stderr text must equal the core's
        // Problem plus a newline.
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

TEST(FrontierCommand, KeepsToWeightLimitsAsOptimizeDoes)
{
    const std::filesystem::path file = TempPath("frontier-limits.csv");
    // The limits file caps A at 45 % and puts B and C in group BC, whose total is capped at 70 %.
    std::ofstream(file, std::ios::binary) << "Kind,Name,Min,Max,Group\nasset,A,0,45,\ngroup,BC,0,70,\n"
                                             "asset,B,0,100,BC\nasset,C,0,100,BC\n";
    struct TCase {
        std::vector<std::string> Options;
        // Fractions of 1, one per asset in file order A, B, C.
        std::vector<double> Max;  // per asset
    };
    for (const TCase& c :
         std::vector<TCase>{{{"--constraints", file.string()}, {0.45, 1, 1}},
                            {{"--max-weight", "50"}, {0.5, 0.5, 0.5}},
                            {{"--constraints", file.string(), "--max-weight", "40"}, {0.4, 0.4, 0.4}}}) {
        SCOPED_TRACE(c.Options.back());
        std::vector<std::string> args = {"frontier", ThreeAssets, "--points", "20"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TCliRun run = RunCli(args);
        ASSERT_EQ(run.Exit, 0) << run.Err;
        TWeightLimits limits = UnlimitedWeights(3);
        limits.Max = c.Max;
        // Only the constraint file adds the group. A gets -1, meaning no group, and B and C get
        // index 0, meaning BC.
        if (c.Options.front() == "--constraints") {
            limits.Groups.push_back({"BC", 0.0, 0.7});
            limits.Group = {-1, 0, 0};
        }
        const TExactFrontier frontier = CoreFrontier(ThreeAssets, {}, &limits);
        ASSERT_TRUE(frontier.Ok()) << frontier.Error;
        const std::vector<TFrontierPortfolio> sample = SampleFrontier(frontier, 20);
        const std::vector<std::vector<double>> printed = Points(run.Out);
        ASSERT_EQ(printed.size(), sample.size());
        for (std::size_t i = 0; i < sample.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            ExpectSame(printed[i], sample[i]);
            for (std::size_t a = 0; a < 3; ++a)
                EXPECT_LE(printed[i][3 + a], c.Max[a] + 1e-12) << a;
        }
    }
    // The errors of the limits: their sentence on stderr, exit 2, nothing on stdout.
    std::ofstream(file, std::ios::binary) << "Kind,Name,Min,Max,Group\nasset,Omega,0,50,\n";
    const struct {
        std::vector<std::string> Options;
        std::string Err;
    } failures[] = {
        {{"--constraints", file.string()}, file.string() + ": Line 2: the workbook holds no asset named Omega."},
        {{"--max-weight", "30"},
         "The upper limits add up to 90 %: no portfolio can meet them, as a portfolio holds 100 %."},
        {{"--min-weight", "40"}, "The lower limits add up to 120 %: no portfolio can meet them."},
        {{"--constraints", file.string() + ".missing"},
         "Cannot open the file " + file.string() + ".missing: No such file or directory."},
    };
    for (const auto& f : failures) {
        std::vector<std::string> args = {"frontier", ThreeAssets};
        args.insert(args.end(), f.Options.begin(), f.Options.end());
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.Exit, 2) << f.Err;
        EXPECT_TRUE(run.Out.empty());
        EXPECT_EQ(run.Err, f.Err + "\n");
    }
    // The file is removed only if no assertion above has returned early.
    std::filesystem::remove(file);
    // The help text lists the constraints option.
    EXPECT_NE(RunCli({"frontier", "--help"}).Out.find("--constraints LIMITS.csv"), std::string::npos);
}

// "Save frontier as…" writes FrontierCsv; its numbers are those pelmora-cli frontier prints for
// the same workbook, in English and in a locale with a decimal comma.
TEST(FrontierCommand, TheSavedFrontierHoldsTheNumbersTheToolPrints)
{
    struct TCase {
        std::string File;
        std::vector<std::string> Options;
        TFormatSettings Format;
    };
    TFormatSettings comma;
    comma.DecimalSeparator = ",";
    comma.ThousandSeparator = ".";
    for (const TCase& c : std::vector<TCase>{{ThreeAssets, {}, TFormatSettings()},
                                             {ThreeAssets, {"--max-weight", "45"}, comma},
                                             {OneSheet, {"--days", "250", "--risk-free", "3"}, comma}}) {
        SCOPED_TRACE(c.File + " " + c.Format.DecimalSeparator);
        std::vector<std::string> args = {"frontier", c.File};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TCliRun run = RunCli(args);
        ASSERT_EQ(run.Exit, 0) << run.Err;

        TParameters params;
        TWeightLimits limits;
        TAssetGroup group;
        std::string sheet;
        ASSERT_FALSE(cli::ImportWorksheet(c.File, std::nullopt, group, sheet));
        std::vector<std::string> names;
        for (const auto& asset : group.Items)
            names.push_back(asset->FName);
        limits = UnlimitedWeights(names.size());
        // Two options can only be --max-weight 45 in this table, and four can only be --days with
        // --risk-free.
        if (c.Options.size() == 2)
            limits.Max.assign(names.size(), 0.45);
        if (c.Options.size() == 4) {
            params.FDaysPerYear = 250;
            params.FRiskFreeRate = 3;
        }
        const std::string csv =
            FrontierCsv(ExactFrontier(group, params, limits), names, params.FDaysPerYear, 100, c.Format);
        // The separator is taken from the same format object, so it follows the decimal setting
        // instead of being assumed to be a comma.
        const char separator = TDelimitedTextFormat::Csv(c.Format).Separator;
        const std::vector<std::vector<std::string>> rows = CsvRows(csv, separator);
        const std::vector<std::vector<double>> printed = Points(run.Out);
        // One header row, then one row per printed point. Each row has five figure columns
        // followed by one column per asset, headed by its name.
        ASSERT_EQ(rows.size(), printed.size() + 1);
        ASSERT_EQ(rows[0].size(), 5 + names.size());
        for (std::size_t a = 0; a < names.size(); ++a)
            EXPECT_EQ(rows[0][5 + a], names[a]);
        // Only the first character of the decimal separator is swapped for '.', so strtod reads
        // "0,5" as 0.5 whatever the locale.
        const auto number = [&](std::string text) {
            for (char& ch : text)
                if (ch == c.Format.DecimalSeparator[0])
                    ch = '.';
            return text.empty() ? std::nan("") : std::strtod(text.c_str(), nullptr);
        };
        const double days = params.FDaysPerYear;
        for (std::size_t i = 0; i < printed.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            const std::vector<std::string>& row = rows[i + 1];
            ASSERT_EQ(row.size(), 5 + names.size());
            EXPECT_EQ(number(row[0]), printed[i][0]);  // daily return
            // The annual columns must equal the printed daily figures times days, or times the
            // square root of days, exactly.
            EXPECT_EQ(number(row[1]), printed[i][0] * days);
            EXPECT_EQ(number(row[2]), printed[i][1]);  // daily std. dev.
            EXPECT_EQ(number(row[3]), printed[i][1] * std::sqrt(days));
            EXPECT_EQ(number(row[4]), printed[i][2]);  // Sharpe ratio
            for (std::size_t a = 0; a < names.size(); ++a)
                EXPECT_EQ(number(row[5 + a]), printed[i][3 + a]) << names[a];
        }
    }
}

TEST(FrontierCommand, UsageErrors)
{
    // Each of these is malformed: no file, both targets at once, a non-numeric or infinite target,
    // a negative or fractional count, a bad weight, or --constraints without a value.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"frontier"},
                                               {"frontier", OneSheet, "--target-return", "5", "--target-risk", "10"},
                                               {"frontier", OneSheet, "--target-return", "abc"},
                                               {"frontier", OneSheet, "--target-risk", "inf"},
                                               {"frontier", OneSheet, "--points", "-1"},
                                               {"frontier", OneSheet, "--points", "2.5"},
                                               {"frontier", OneSheet, "--max-weight", "abc"},
                                               {"frontier", OneSheet, "--min-weight", "nan"},
                                               {"frontier", OneSheet, "--constraints"}}) {
        SCOPED_TRACE(args.back());
        const TCliRun run = RunCli(args);
        // Exit 1 with the usage text on stderr marks a malformed command line, as distinct from
        // exit 2.
        EXPECT_EQ(run.Exit, 1);
        EXPECT_TRUE(run.Out.empty());
        EXPECT_NE(run.Err.find("Usage: pelmora-cli frontier FILE"), std::string::npos) << run.Err;
    }
    // --days 0 is well-formed, so it is not a usage error. It still fails with exit 2 and prints
    // nothing on stdout.
    const TCliRun days = RunCli({"frontier", OneSheet, "--days", "0", "--target-return", "5"});
    EXPECT_EQ(days.Exit, 2);
    EXPECT_TRUE(days.Out.empty());
}
#endif
