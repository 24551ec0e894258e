// pelmora-cli optimize FILE [--sheet NAME] [--risk-free R] [--days D] [--common-period]
// [--constraints LIMITS.csv] [--max-weight PCT] [--min-weight PCT]: imports one worksheet as
// "Load prices from XLS file" does and prints the exact long-only efficient frontier of its assets within the weight
// limits, with the minimum-variance and maximum-Sharpe portfolios, as one JSON document.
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
#include "optimization/exact/core/WeightLimitsFile.h"

namespace pelmora::cli {

namespace {

const std::string OptimizeUsage =
    std::string("optimize FILE [--sheet NAME] [--risk-free R] [--days D] [--common-period] ") + WeightLimitUsage;

void WritePortfolio(TJsonWriter& json, const TExactPortfolio& portfolio)
{
    json.Key("return").Number(portfolio.Return);
    json.Key("stdDev").Number(portfolio.StdDev);
    json.Key("weights").Numbers(portfolio.Weights);
}

std::string OptimizeJson(const TAssetGroup& group, const TExactFrontier& frontier, const TWeightLimits& limits,
                         const std::vector<std::string>& names)
{
    TJsonWriter json;
    json.BeginObject();
    json.Key("assets").BeginArray();
    for (const auto& asset : group.Items)
        json.String(asset->FName);
    json.EndArray();
    json.Key("riskFreeDaily").Number(frontier.RiskFreeRate);
    json.Key("minVariance").BeginObject();
    WritePortfolio(json, frontier.MinVariance);
    json.EndObject();
    json.Key("maxSharpe");
    if (frontier.MaxSharpe) {
        json.BeginObject();
        json.Key("sharpe").Number(frontier.MaxSharpe->Sharpe);
        WritePortfolio(json, *frontier.MaxSharpe);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("turningPoints").BeginArray();
    for (const TExactTurningPoint& point : frontier.TurningPoints) {
        json.BeginObject();
        WritePortfolio(json, point);
        json.EndObject();
    }
    json.EndArray();
    if (!frontier.Notes.empty()) {
        json.Key("notes").BeginArray();
        for (const std::string& note : frontier.Notes)
            json.String(note);
        json.EndArray();
    }
    WriteWeightLimitsJson(json, limits, names);
    json.EndObject();
    return json.Text();
}

int RunOptimize(const std::vector<std::string>& args)
{
    TWorksheetChoice choice;
    TParameters params;
    TWeightLimitOptions limitOptions;
    try {
        std::vector<TOptionSpec> options = WorksheetOptionSpecs;
        options.insert(options.end(), {{"risk-free"}, {"days"}});
        options.insert(options.end(), WeightLimitOptionSpecs.begin(), WeightLimitOptionSpecs.end());
        const TCliArguments parsed(args, options, 1, 1);
        choice = ReadWorksheetChoice(parsed);
        params.FCommonPeriodOnly = choice.CommonPeriodOnly;
        ReadRateOptions(parsed, params);
        limitOptions = ReadWeightLimitOptions(parsed);
    } catch (const ECliUsage& e) {
        return ReportUsageError(OptimizeUsage, e.what());
    }

    TAssetGroup group;
    std::string sheet;
    if (const std::optional<std::string> problem = ImportWorksheet(choice, group, sheet))
        return ReportFailure(*problem);

    std::vector<std::string> names;
    for (const auto& asset : group.Items)
        names.push_back(asset->FName);
    TWeightLimits limits;
    if (const std::optional<std::string> problem = ReadWeightLimits(limitOptions, names, limits))
        return ReportFailure(*problem);

    const TExactFrontier frontier = ExactFrontier(group, params, limits);
    if (!frontier.Ok())
        return ReportFailure(frontier.Error);
    std::cout << OptimizeJson(group, frontier, limits, names) << '\n';
    std::cout.flush();
    return std::cout ? ExitOk : ExitFailure;
}

const TCommandRegistration registration(
    "optimize", {OptimizeUsage,
                 "Imports one worksheet as \"stats\" does and prints the exact long-only efficient\n"
                 "      frontier of its assets (critical line algorithm) as one JSON document: assets,\n"
                 "      riskFreeDaily, minVariance and maxSharpe (return, stdDev, weights; sharpe),\n"
                 "      turningPoints from the highest return down to the minimum-variance portfolio,\n"
                 "      and notes when there are any. All in daily units, numbers with 17 significant\n"
                 "      digits. --risk-free is the annual rate in percent and --days the periods per\n"
                 "      year, as in the parameters (defaults 0 and 360); --common-period as for\n"
                 "      \"stats\". maxSharpe is null when no\n"
                 "      tangency portfolio exists (notes say why). Data the frontier cannot be\n"
                 "      computed from prints one line on stderr and exits with 2.\n" +
                     std::string(WeightLimitHelp) +
                     "      The frontier and its optima keep to the limits, and \"constraints\" (assets:\n"
                     "      name, min, max, group; groups: name, min, max; as fractions) says which were used.",
                 RunOptimize});

}  // namespace

}  // namespace pelmora::cli
