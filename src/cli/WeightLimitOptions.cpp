/*
 * Reads the weight-limit options from parsed arguments, turns them into limits per asset, and
 * writes those limits into a command's JSON document. ReadWeightLimitOptions only checks that the
 * two weights are finite. ReadWeightLimits then starts from unlimited weights, loads the CSV file
 * when one is named, narrows every asset by the percent options, and checks the combined result.
 * The group overload only collects the asset names for the name overload.
 */
#include "cli/WeightLimitOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>

#include "optimization/exact/core/WeightLimitsFile.h"

namespace pelmora::cli {

namespace {
// A limits file holds a row per asset; anything larger than this is no limits file.
constexpr std::streamoff MostLimitsFileBytes = std::streamoff(16) << 20;
}  // namespace

const std::vector<TOptionSpec> WeightLimitOptionSpecs = {{"constraints"}, {"max-weight"}, {"min-weight"}};

const char* const WeightLimitHelp =
    "      Weight limits: --constraints reads a CSV file with the header\n"
    "      Kind,Name,Min,Max,Group and rows asset,NAME,MIN,MAX,GROUP or group,NAME,MIN,MAX,\n"
    "      in percent (assets without a row keep 0 to 100); --max-weight and --min-weight\n"
    "      limit every asset, the tighter limit winning over the file's. An unknown asset,\n"
    "      a number that cannot be read or limits no portfolio can meet print their\n"
    "      sentence on stderr and exit with 2.\n";

TWeightLimitOptions ReadWeightLimitOptions(const TCliArguments& parsed)
{
    TWeightLimitOptions options;
    options.File = parsed.Value("constraints");
    options.MaxWeight = parsed.Number("max-weight");
    options.MinWeight = parsed.Number("min-weight");
    // Both weights are checked the same way: an absent option is skipped, and NaN or an infinity
    // is refused with a usage error that names the option.
    for (const auto& [name, value] :
         {std::pair("--max-weight", options.MaxWeight), std::pair("--min-weight", options.MinWeight)})
        if (value && !std::isfinite(*value))
            throw ECliUsage(std::string(name) + " expects a finite number");
    return options;
}

std::optional<std::string> ReadWeightLimits(const TWeightLimitOptions& options, const std::vector<std::string>& names,
                                            TWeightLimits& limits)
{
    // The limits are reset before anything is read, so nothing from an earlier call survives; with
    // no file and no options every asset keeps this default.
    limits = UnlimitedWeights(names.size());
    if (options.File) {
        const std::string& file = *options.File;
        // Opening at the end lets tellg give the size before anything is read.
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        if (!in)
            return "Cannot open the file " + file + ": " + std::strerror(errno) + ".";
        const std::streamoff size = in.tellg();
        // A negative size means tellg failed; the cap refuses an oversized file before its buffer
        // is allocated.
        if (size < 0 || size > MostLimitsFileBytes)
            return "The file " + file + " is no limits file: it is not a file of at most 16 MiB.";
        std::string text(std::size_t(size), '\0');
        in.seekg(0);
        if (!in.read(text.data(), size))
            return "Cannot read the file " + file + ".";
        // The CSV reader's error comes back without the file name, so it is put in front here.
        if (std::string error = ReadWeightLimitsCsv(text, names, limits, file); !error.empty())
            return file + ": " + error;
    }
    // The options are percents and the limits fractions: --max-weight 25 becomes 0.25, and a
    // file's max of 0.3 drops to 0.25 while a file's 0.2 stays. Min and max each keep the tighter
    // bound.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (options.MaxWeight)
            limits.Max[i] = std::min(limits.Max[i], *options.MaxWeight / 100);
        if (options.MinWeight)
            limits.Min[i] = std::max(limits.Min[i], *options.MinWeight / 100);
    }
    // This runs only after both the file and the options are applied, so it judges the limits as
    // combined.
    if (std::string problem = WeightLimitsProblem(limits, names); !problem.empty())
        return problem;
    return std::nullopt;
}

std::optional<std::string> ReadWeightLimits(const TWeightLimitOptions& options, const TAssetGroup& group,
                                            TWeightLimits& limits)
{
    std::vector<std::string> names;
    for (const auto& asset : group.Items)
        names.push_back(asset->FName);
    return ReadWeightLimits(options, names, limits);
}

void WriteWeightLimitsJson(TJsonWriter& json, const TWeightLimits& limits, const std::vector<std::string>& names)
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
        // An asset with an empty group name is written as JSON null.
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

}  // namespace pelmora::cli
