#include "optimization/exact/core/WeightLimits.h"

#include <cmath>
#include <map>

namespace pelmora {

namespace {

// Sums of limits that ought to be exactly 100 % rarely are in binary (ten times 10 % adds up
// to 0.9999999999999999); a gap smaller than this is taken as none. It is a ten-millionth of a
// percent, far below anything the user can see or mean.
constexpr double SumTolerance = 1e-9;

std::string AssetName(const std::vector<std::string>& names, std::size_t asset)
{
    return asset < names.size() ? names[asset] : "asset " + std::to_string(asset + 1);
}

bool IsUnitFraction(double v) { return v >= 0.0 && v <= 1.0; }

// A sum as a percentage, with as many decimals as it takes to tell it from 100 % (a sum of
// 100.001 % must not read "100 %" in a sentence saying that it is too much).
std::string SumPercentText(double fraction, const TFormatSettings& fs)
{
    std::string text = LimitPercentText(fraction, fs);
    for (int decimals = 3; decimals <= 8 && text == LimitPercentText(1.0, fs); ++decimals)
        text = FormatN(fraction * 100, decimals, fs) + " %";
    return text;
}

// "at most 25 %", "at least 5 %", "exactly 10 %", "5 % to 30 %"; empty for 0 to 100 %.
std::string RangeText(double min, double max, const TFormatSettings& fs)
{
    if (min == max)
        return "exactly " + LimitPercentText(min, fs);
    if (min > 0.0 && max < 1.0)
        return LimitPercentText(min, fs) + " to " + LimitPercentText(max, fs);
    if (min > 0.0)
        return "at least " + LimitPercentText(min, fs);
    if (max < 1.0)
        return "at most " + LimitPercentText(max, fs);
    return {};
}

}  // namespace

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

std::string LimitPercentText(double fraction, const TFormatSettings& fs)
{
    std::string text = FormatN(fraction * 100, 2, fs);
    if (const std::size_t point = text.find(fs.DecimalSeparator); point != std::string::npos) {
        std::size_t end = text.find_last_not_of('0');
        if (end + 1 == point + fs.DecimalSeparator.size())
            end = point - 1;
        text.erase(end + 1);
    }
    if (text == "-0")
        text = "0";
    return text + " %";
}

std::string WeightLimitsProblem(const TWeightLimits& limits, const std::vector<std::string>& assetNames)
{
    return WeightLimitsProblem(limits, assetNames, FormatSettings());
}

// With groups that do not overlap the test below is exact, not a heuristic. Each group's total
// can be any value between the sum of its members' lower limits and the sum of their upper
// limits (the weights move continuously inside their boxes), so within the group's own limits
// it can be anything in the interval [max(sum of lower, group min), min(sum of upper, group
// max)]. An asset in no group is a block of its own with the interval [min, max]. The blocks
// share no asset, so their totals can be chosen independently, and the whole portfolio's total
// can be any value between the sum of the blocks' lowest totals and the sum of their highest.
// Some portfolio meets the limits exactly when every block's interval is not empty and 100 %
// lies between those two sums.
std::string WeightLimitsProblem(const TWeightLimits& limits, const std::vector<std::string>& assetNames,
                                const TFormatSettings& fs)
{
    const std::size_t n = limits.Min.size();
    if (limits.Max.size() != n || limits.Group.size() != n)
        return "The limits give " + std::to_string(limits.Min.size()) + " lower limits, " +
               std::to_string(limits.Max.size()) + " upper limits and " + std::to_string(limits.Group.size()) +
               " group entries: they need one of each per asset.";
    if (n == 0 && limits.Groups.empty())
        return {};
    if (!assetNames.empty() && assetNames.size() != n)
        return "The limits are for " + std::to_string(n) + " assets, but there are " +
               std::to_string(assetNames.size()) + ".";

    for (std::size_t i = 0; i < n; ++i) {
        const std::string name = AssetName(assetNames, i);
        if (!IsUnitFraction(limits.Min[i]))
            return "The lower limit of " + name + ", " + LimitPercentText(limits.Min[i], fs) +
                   ", is not between 0 % and 100 %.";
        if (!IsUnitFraction(limits.Max[i]))
            return "The upper limit of " + name + ", " + LimitPercentText(limits.Max[i], fs) +
                   ", is not between 0 % and 100 %.";
        if (limits.Min[i] > limits.Max[i])
            return name + " needs at least " + LimitPercentText(limits.Min[i], fs) + " but may hold at most " +
                   LimitPercentText(limits.Max[i], fs) + ".";
        if (limits.Group[i] < -1 || limits.Group[i] >= int32_t(limits.Groups.size()))
            return name + " belongs to a group that the limits do not define.";
    }
    std::map<std::string, std::size_t> seen;
    for (std::size_t g = 0; g < limits.Groups.size(); ++g) {
        const TWeightGroup& group = limits.Groups[g];
        if (!seen.emplace(group.Name, g).second)
            return "There are two groups named " + group.Name + ".";
        if (!IsUnitFraction(group.Min))
            return "The lower limit of group " + group.Name + ", " + LimitPercentText(group.Min, fs) +
                   ", is not between 0 % and 100 %.";
        if (!IsUnitFraction(group.Max))
            return "The upper limit of group " + group.Name + ", " + LimitPercentText(group.Max, fs) +
                   ", is not between 0 % and 100 %.";
        if (group.Min > group.Max)
            return "Group " + group.Name + " needs at least " + LimitPercentText(group.Min, fs) +
                   " but may hold at most " + LimitPercentText(group.Max, fs) + ".";
    }

    // Each block's lowest and highest total: a group, or an asset in no group.
    std::vector<double> memberMin(limits.Groups.size(), 0.0), memberMax(limits.Groups.size(), 0.0);
    std::vector<std::size_t> members(limits.Groups.size(), 0);
    double lowest = 0.0, highest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (limits.Group[i] < 0) {
            lowest += limits.Min[i];
            highest += limits.Max[i];
        } else {
            const auto g = std::size_t(limits.Group[i]);
            memberMin[g] += limits.Min[i];
            memberMax[g] += limits.Max[i];
            ++members[g];
        }
    }
    for (std::size_t g = 0; g < limits.Groups.size(); ++g) {
        const TWeightGroup& group = limits.Groups[g];
        if (members[g] == 0 && group.Min > 0.0)
            return "Group " + group.Name + " needs at least " + LimitPercentText(group.Min, fs) +
                   " but has no members.";
        if (memberMax[g] < group.Min - SumTolerance)
            return "Group " + group.Name + " needs at least " + LimitPercentText(group.Min, fs) +
                   " but its members may hold at most " + SumPercentText(memberMax[g], fs) + " together.";
        if (memberMin[g] > group.Max + SumTolerance)
            return "Group " + group.Name + " may hold at most " + LimitPercentText(group.Max, fs) +
                   " but its members need at least " + SumPercentText(memberMin[g], fs) + " together.";
        lowest += std::max(memberMin[g], group.Min);
        highest += std::min(memberMax[g], group.Max);
    }
    if (lowest > 1.0 + SumTolerance)
        return "The lower limits add up to " + SumPercentText(lowest, fs) + ": no portfolio can meet them.";
    if (highest < 1.0 - SumTolerance)
        return "The upper limits add up to " + SumPercentText(highest, fs) +
               ": no portfolio can meet them, as a portfolio holds 100 %.";
    return {};
}

std::string WeightLimitsDescription(const TWeightLimits& limits, const std::vector<std::string>& assetNames,
                                    const TFormatSettings& fs)
{
    if (limits.Unlimited())
        return {};
    const std::size_t n = std::min(limits.Min.size(), limits.Max.size());
    std::vector<std::string> parts;

    // The range most assets share is said once "per asset"; the assets with other limits follow
    // by name, a few of them at most.
    std::map<std::pair<double, double>, std::size_t> counts;
    for (std::size_t i = 0; i < n; ++i)
        ++counts[{limits.Min[i], limits.Max[i]}];
    std::pair<double, double> common{0.0, 1.0};
    std::size_t commonCount = 0;
    for (const auto& [range, count] : counts)
        if (count > commonCount || (count == commonCount && range == std::pair<double, double>{0.0, 1.0})) {
            common = range;
            commonCount = count;
        }
    if (commonCount < 2)
        common = {0.0, 1.0};
    if (const std::string range = RangeText(common.first, common.second, fs); !range.empty())
        parts.push_back(range + " per asset");
    constexpr std::size_t mostNamed = 4;
    std::size_t named = 0, others = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::pair(limits.Min[i], limits.Max[i]) == common)
            continue;
        if (named == mostNamed) {
            ++others;
            continue;
        }
        const std::string range = RangeText(limits.Min[i], limits.Max[i], fs);
        parts.push_back(AssetName(assetNames, i) + " " + (range.empty() ? "0 % to 100 %" : range));
        ++named;
    }
    if (others > 0)
        parts.push_back(std::to_string(others) + (others == 1 ? " more asset" : " more assets") + " with limits of " +
                        (others == 1 ? "its" : "their") + " own");
    for (const TWeightGroup& group : limits.Groups)
        if (const std::string range = RangeText(group.Min, group.Max, fs); !range.empty())
            parts.push_back(group.Name + " " + range);
    if (parts.empty())
        return "Limits: groups without limits of their own";
    std::string text = "Limits: ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? "; " : "") + parts[i];
    return text;
}

}  // namespace pelmora
