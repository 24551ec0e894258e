// pelmora-cli frontier FILE [--sheet NAME] [--risk-free R] [--days D] [--points K]
// [--target-return PCT | --target-risk PCT] [--constraints LIMITS.csv] [--max-weight PCT]
// [--min-weight PCT]: imports one worksheet as "optimize" does and prints
// its exact efficient frontier sampled, or the one efficient portfolio at a target, as JSON.
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CommandRegistry.h"
#include "cli/Json.h"
#include "cli/SheetImport.h"
#include "cli/WeightLimitOptions.h"
#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/FrontierExplorer.h"

namespace pelmora::cli {

namespace {

// The worksheet and weight-limit options' own usage text is appended, so the line lists them too.
const std::string FrontierUsage = std::string(
                                      "frontier FILE [--sheet NAME] [--risk-free R] [--days D] "
                                      "[--common-period] [--points K] [--target-return PCT | "
                                      "--target-risk PCT] ") +
                                  WeightLimitUsage;

// Writes four members into an object the caller has already opened, so that SampleJson and
// TargetJson share one portfolio layout.
void WritePortfolio(TJsonWriter& json, const TFrontierPortfolio& portfolio)
{
    json.Key("return").Number(portfolio.Return);
    json.Key("stdDev").Number(portfolio.StdDev);
    json.Key("sharpe").Number(portfolio.Sharpe);
    json.Key("weights").Numbers(portfolio.Weights);
}

// Builds the whole document in memory with the default TJsonWriter. It holds an "assets" array of
// names in group order and a "points" array with one object per sampled portfolio.
std::string SampleJson(const TAssetGroup& group, const std::vector<TFrontierPortfolio>& sample)
{
    TJsonWriter json;
    json.BeginObject();
    json.Key("assets").BeginArray();
    for (const auto& asset : group.Items)
        json.String(asset->FName);
    json.EndArray();
    json.Key("points").BeginArray();
    for (const TFrontierPortfolio& portfolio : sample) {
        json.BeginObject();
        WritePortfolio(json, portfolio);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

// Puts the target both as given in percent a year and as its daily value under "target", with the
// portfolio's members at the top level.
std::string TargetJson(const std::string& kind, double percent, double daily, const TFrontierPortfolio& portfolio)
{
    TJsonWriter json;
    json.BeginObject();
    json.Key("target").BeginObject();
    json.Key(kind).Number(percent);
    json.Key("daily").Number(daily);
    json.EndObject();
    WritePortfolio(json, portfolio);
    json.EndObject();
    return json.Text();
}

int RunFrontier(const std::vector<std::string>& args)
{
    TWorksheetChoice choice;
    TParameters params;
    std::size_t points = 100;
    std::optional<double> targetReturn, targetRisk;
    TWeightLimitOptions limitOptions;
    try {
        std::vector<TOptionSpec> options = WorksheetOptionSpecs;
        // These five keep TOptionSpec's default TakesValue = true, so each needs a value after it.
        options.insert(options.end(), {{"risk-free"}, {"days"}, {"points"}, {"target-return"}, {"target-risk"}});
        options.insert(options.end(), WeightLimitOptionSpecs.begin(), WeightLimitOptionSpecs.end());
        const TCliArguments parsed(args, options, 1, 1);
        choice = ReadWorksheetChoice(parsed);
        params.FCommonPeriodOnly = choice.CommonPeriodOnly;
        ReadRateOptions(parsed, params);
        if (const auto count = parsed.Integer("points")) {
            // The range check comes before the cast, so the size_t conversion only ever sees 0 to
            // 1000000; a count of 0 is accepted.
            if (*count < 0 || *count > 1000000)
                throw ECliUsage("--points expects a count from 0 to 1000000");
            points = std::size_t(*count);
        }
        targetReturn = parsed.Number("target-return");
        targetRisk = parsed.Number("target-risk");
        if (targetReturn && targetRisk)
            throw ECliUsage("give --target-return or --target-risk, not both");
        // A target that parses to NaN or an infinity is refused here, before any conversion uses
        // it.
        for (const auto& target : {targetReturn, targetRisk})
            if (target && !std::isfinite(*target))
                throw ECliUsage("a target expects a finite number");
        limitOptions = ReadWeightLimitOptions(parsed);
    } catch (const ECliUsage& e) {
        // Every problem in the arguments ends here with ExitUsage. Problems met later with the
        // data go through ReportFailure and exit with ExitFailure.
        return ReportUsageError(FrontierUsage, e.what());
    }
    // The daily conversion below divides by the day count and by its square root, where zero or a
    // negative count would give an infinity or NaN. A plain sample does not need this check.
    if ((targetReturn || targetRisk) && params.FDaysPerYear <= 0)
        return ReportFailure("A target in percent a year needs a positive number of days per year.");

    TAssetGroup group;
    std::string sheet;
    if (const std::optional<std::string> problem = ImportWorksheet(choice, group, sheet))
        return ReportFailure(*problem);

    TWeightLimits limits;
    // ReadWeightLimits takes the imported group, so it can only run after the import.
    if (const std::optional<std::string> problem = ReadWeightLimits(limitOptions, group, limits))
        return ReportFailure(*problem);

    // A failed computation reports its Error text as one line and exits with 2.
    const TExactFrontier frontier = ExactFrontier(group, params, limits);
    if (!frontier.Ok())
        return ReportFailure(frontier.Error);
    std::string text;
    if (targetReturn || targetRisk) {
        const double days = double(params.FDaysPerYear);
        // A return is divided by 100 and the days, a risk by 100 and the square root of the days.
        // With 252 days, --target-return 10 gives 0.1 / 252 ≈ 0.000397, and --target-risk 20 gives
        // 0.2 / 15.87 ≈ 0.0126.
        const double daily = targetReturn ? *targetReturn / 100.0 / days : *targetRisk / 100.0 / std::sqrt(days);
        const TFrontierTarget found = targetReturn ? FrontierAtReturn(frontier, daily, params.FDaysPerYear)
                                                   : FrontierAtStdDev(frontier, daily, params.FDaysPerYear);
        // With no portfolio, the target could not be met, and Problem carries the reason.
        if (!found.Portfolio)
            return ReportFailure(found.Problem);
        text = TargetJson(targetReturn ? "return" : "stdDev", targetReturn ? *targetReturn : *targetRisk, daily,
                          *found.Portfolio);
    } else {
        text = SampleJson(group, SampleFrontier(frontier, points));
    }
    std::cout << text << '\n';
    std::cout.flush();
    // Flushing first lets a failed write show in the stream state, which gives exit 2 even when
    // the frontier succeeded.
    return std::cout ? ExitOk : ExitFailure;
}

// This namespace-scope object adds the command to Commands() during static initialization.
// Commands() keeps its map as a function-local static, so the map exists whichever file's
// registration runs first.
const TCommandRegistration registration(
    "frontier", {FrontierUsage,
                 "Imports one worksheet as \"optimize\" does and prints its exact long-only efficient\n"
                 "      frontier sampled, as one JSON document: assets, and points from the\n"
                 "      minimum-variance portfolio up to the highest return (return, stdDev, sharpe,\n"
                 "      weights), every turning point and K returns evenly spaced between the ends\n"
                 "      (--points, default 100). With --target-return or --target-risk, in percent a\n"
                 "      year as the chart's axes show them (return x days, std. dev. x sqrt(days)),\n"
                 "      it prints the one efficient portfolio there instead: target (the value given\n"
                 "      and its daily value), return, stdDev, sharpe, weights. Numbers are daily with\n"
                 "      17 significant digits; --risk-free, --days and --common-period as for\n"
                 "      \"optimize\". A target outside the frontier, or data the frontier cannot be\n"
                 "      computed from, prints one line on stderr and exits with 2.\n" +
                     std::string(WeightLimitHelp) + "      The frontier and its portfolios keep to the limits.",
                 RunFrontier});

}  // namespace

}  // namespace pelmora::cli
