#pragma once
// The weight-limit options of the commands that compute an exact frontier ("optimize",
// "frontier", "backtest"): --constraints LIMITS.csv, --max-weight PCT and --min-weight PCT.
#include <optional>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/Json.h"
#include "model/AssetGroup.h"
#include "optimization/exact/core/WeightLimits.h"

namespace pelmora::cli {

// The three options, to add to a command's option list.
extern const std::vector<TOptionSpec> WeightLimitOptionSpecs;
// Their part of a usage line.
inline constexpr const char* WeightLimitUsage = "[--constraints LIMITS.csv] [--max-weight PCT] [--min-weight PCT]";
// Their description for --help, in the indented lines of the commands' texts.
extern const char* const WeightLimitHelp;

struct TWeightLimitOptions {
    std::optional<std::string> File;
    std::optional<double> MaxWeight;  // percent
    std::optional<double> MinWeight;  // percent
};

// The options as given; ECliUsage for a weight that is no finite number.
TWeightLimitOptions ReadWeightLimitOptions(const TCliArguments& parsed);

// The limits the options ask for, for the assets of these names: the file's, then the options
// for every asset on top of it, each asset keeping the tighter limit. An error is one sentence.
std::optional<std::string> ReadWeightLimits(const TWeightLimitOptions& options, const std::vector<std::string>& names,
                                            TWeightLimits& limits);
// The same for the assets of the group.
std::optional<std::string> ReadWeightLimits(const TWeightLimitOptions& options, const TAssetGroup& group,
                                            TWeightLimits& limits);

// "constraints": {"assets": [{"name", "min", "max", "group"}...], "groups": [{"name", "min",
// "max"}...]}, as fractions, for the JSON documents of the commands.
void WriteWeightLimitsJson(TJsonWriter& json, const TWeightLimits& limits, const std::vector<std::string>& names);

}  // namespace pelmora::cli
