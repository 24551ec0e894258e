#include "optimization/exact/core/WeightLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelmora {

bool TWeightLimits::Unlimited() const
{
    if (!Groups.empty())
        return false;
    for (double v : Min)
        if (v != 0.0)
            return false;
    for (double v : Max)
        if (v != 1.0)
            return false;
    return true;
}

TWeightLimits UnlimitedWeights(std::size_t assetCount)
{
    TWeightLimits limits;
    limits.Min.assign(assetCount, 0.0);
    limits.Max.assign(assetCount, 1.0);
    limits.Group.assign(assetCount, -1);
    return limits;
}

namespace {

// 0.3 -> "30", 0.125 -> "12.5".
std::string Percent(double fraction)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", std::round(fraction * 1e8) / 1e6);
    return text;
}

std::string Label(const std::vector<std::string>& names, std::size_t asset)
{
    return asset < names.size() ? "\"" + names[asset] + "\"" : std::to_string(asset + 1);
}

}  // namespace

// A first version that names each infeasible case; sums are compared with a margin of rounding.
std::string WeightLimitsProblem(const TWeightLimits& limits, const std::vector<std::string>& assetNames)
{
    constexpr double margin = 1e-12;
    const std::size_t n = limits.Min.size();
    for (std::size_t i = 0; i < n && i < limits.Max.size(); ++i) {
        const double lo = limits.Min[i], hi = limits.Max[i];
        if (!(lo >= 0.0 && hi <= 1.0 && lo <= hi))
            return "The limits of asset " + Label(assetNames, i) + " are not 0 % <= lower <= upper <= 100 %.";
    }
    const std::size_t groups = limits.Groups.size();
    std::vector<double> lowest(groups, 0.0), highest(groups, 0.0);
    double lowerSum = 0.0, upperSum = 0.0;
    for (std::size_t i = 0; i < n && i < limits.Max.size(); ++i) {
        const int32_t g = i < limits.Group.size() ? limits.Group[i] : -1;
        if (g >= 0 && std::size_t(g) < groups) {
            lowest[std::size_t(g)] += limits.Min[i];
            highest[std::size_t(g)] += limits.Max[i];
        } else {
            lowerSum += limits.Min[i];
            upperSum += limits.Max[i];
        }
    }
    for (std::size_t g = 0; g < groups; ++g) {
        const TWeightGroup& group = limits.Groups[g];
        if (!(group.Min >= 0.0 && group.Max <= 1.0 && group.Min <= group.Max))
            return "The limits of group " + group.Name + " are not 0 % <= lower <= upper <= 100 %.";
        if (group.Min > highest[g] + margin)
            return "Group " + group.Name + " needs at least " + Percent(group.Min) +
                   " % but its members may hold at most " + Percent(highest[g]) + " % together.";
        if (group.Max < lowest[g] - margin)
            return "Group " + group.Name + " may hold at most " + Percent(group.Max) +
                   " % but its members need at least " + Percent(lowest[g]) + " % together.";
        lowerSum += std::max(group.Min, lowest[g]);
        upperSum += std::min(group.Max, highest[g]);
    }
    if (lowerSum > 1.0 + margin)
        return "The lower limits add up to " + Percent(lowerSum) + " %: no portfolio can meet them.";
    if (upperSum < 1.0 - margin)
        return "The upper limits add up to " + Percent(upperSum) + " %: no portfolio can meet them.";
    return {};
}

}  // namespace pelmora
