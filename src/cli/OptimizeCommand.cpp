// pelmora-cli optimize FILE [--sheet NAME] [--risk-free R] [--days D] [--common-period]
// [--constraints LIMITS.csv] [--max-weight PCT] [--min-weight PCT]: imports one worksheet as
// "Load prices from XLS file" does and prints the exact long-only efficient frontier of its assets within the weight
// limits, with the minimum-variance and maximum-Sharpe portfolios, as one JSON document.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CommandRegistry.h"
#include "cli/Json.h"
#include "cli/SheetImport.h"
#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/WeightLimitsFile.h"

namespace pelmora::cli {

namespace {

const char* const OptimizeUsage =
    "optimize FILE [--sheet NAME] [--risk-free R] [--days D] [--common-period] [--constraints LIMITS.csv] "
    "[--max-weight PCT] [--min-weight PCT]";

// A limits file holds a row per asset; anything larger than this is no limits file.
constexpr std::streamoff MostLimitsFileBytes = std::streamoff(16) << 20;

// The weight limits the options ask for. An error is one sentence.
struct TLimitOptions {
    std::optional<std::string> File;
    std::optional<double> MaxWeight;  // percent
    std::optional<double> MinWeight;  // percent
};

std::optional<std::string> ReadLimits(const TLimitOptions& options, const std::vector<std::string>& names,
                                      TWeightLimits& limits)
{
    limits = UnlimitedWeights(names.size());
    if (options.File) {
        const std::string& file = *options.File;
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        if (!in)
            return "Cannot open the file " + file + ": " + std::strerror(errno) + ".";
        const std::streamoff size = in.tellg();
        if (size < 0 || size > MostLimitsFileBytes)
            return "The file " + file + " is no limits file: it is not a file of at most 16 MiB.";
        std::string text(std::size_t(size), '\0');
        in.seekg(0);
        if (!in.read(text.data(), size))
            return "Cannot read the file " + file + ".";
        if (std::string error = ReadWeightLimitsCsv(text, names, limits, file); !error.empty())
            return file + ": " + error;
    }
    // The options apply to every asset on top of the file: each keeps the tighter limit.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (options.MaxWeight)
            limits.Max[i] = std::min(limits.Max[i], *options.MaxWeight / 100);
        if (options.MinWeight)
            limits.Min[i] = std::max(limits.Min[i], *options.MinWeight / 100);
    }
    if (std::string problem = WeightLimitsProblem(limits, names); !problem.empty())
        return problem;
    return std::nullopt;
}

void WriteConstraints(TJsonWriter& json, const TWeightLimits& limits, const std::vector<std::string>& names)
{
    const TNamedWeightLimits named = NamedWeightLimits(limits, names);
    json.Key("constraints").BeginObject();
    json.Key("assets").BeginArray();
    for (const TNamedWeightLimit& asset : named.Assets) {
        json.BeginObject();
        json.Key("name").String(asset.Name);
        json.Key("min").Number(asset.Min);
        json.Key("max").Number(asset.Max);
        json.Key("group");
        if (asset.Group.empty())
            json.Null();
        else
            json.String(asset.Group);
        json.EndObject();
    }
    json.EndArray();
    json.Key("groups").BeginArray();
    for (const TWeightGroup& group : named.Groups) {
        json.BeginObject();
        json.Key("name").String(group.Name);
        json.Key("min").Number(group.Min);
        json.Key("max").Number(group.Max);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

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
    WriteConstraints(json, limits, names);
    json.EndObject();
    return json.Text();
}

int RunOptimize(const std::vector<std::string>& args)
{
    std::string file;
    std::optional<std::string> sheetOption;
    TParameters params;
    TLimitOptions limitOptions;
    try {
        const TCliArguments parsed(args,
                                   {{"sheet"},
                                    {"risk-free"},
                                    {"days"},
                                    {CommonPeriodOption, false},
                                    {"constraints"},
                                    {"max-weight"},
                                    {"min-weight"}},
                                   1, 1);
        file = parsed.Positional().front();
        sheetOption = parsed.Value("sheet");
        params.FCommonPeriodOnly = parsed.Has(CommonPeriodOption);
        ReadRateOptions(parsed, params);
        limitOptions.File = parsed.Value("constraints");
        limitOptions.MaxWeight = parsed.Number("max-weight");
        limitOptions.MinWeight = parsed.Number("min-weight");
        for (const auto& [name, value] :
             {std::pair("--max-weight", limitOptions.MaxWeight), std::pair("--min-weight", limitOptions.MinWeight)})
            if (value && !std::isfinite(*value))
                throw ECliUsage(std::string(name) + " expects a finite number");
    } catch (const ECliUsage& e) {
        return ReportUsageError(OptimizeUsage, e.what());
    }

    TAssetGroup group;
    std::string sheet;
    if (const std::optional<std::string> problem =
            ImportWorksheet(file, sheetOption, group, sheet, params.FCommonPeriodOnly))
        return ReportFailure(*problem);

    std::vector<std::string> names;
    for (const auto& asset : group.Items)
        names.push_back(asset->FName);
    TWeightLimits limits;
    if (const std::optional<std::string> problem = ReadLimits(limitOptions, names, limits))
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
                 "      computed from prints one line on stderr and exits with 2.\n"
                 "      Weight limits: --constraints reads a CSV file with the header\n"
                 "      Kind,Name,Min,Max,Group and rows asset,NAME,MIN,MAX,GROUP or group,NAME,MIN,MAX,\n"
                 "      in percent (assets without a row keep 0 to 100); --max-weight and --min-weight\n"
                 "      limit every asset, the tighter limit winning over the file's. The frontier and\n"
                 "      its optima then keep to the limits, and \"constraints\" (assets: name, min,\n"
                 "      max, group; groups: name, min, max; as fractions) says which were used. An\n"
                 "      unknown asset, a number that cannot be read or limits no portfolio can meet\n"
                 "      print their sentence on stderr and exit with 2.",
                 RunOptimize});

}  // namespace

}  // namespace pelmora::cli
