#pragma once
// Limits on the weights of the exact frontier: a lower and an upper weight per asset, and
// optional groups of assets (each asset in at most one) whose weights together must stay
// between the group's lower and upper limit. All limits are fractions (0.25 = 25 %).
//
// The simulation knows no limits: its random weights cover every long-only portfolio. The
// limits apply to the exact frontier, its optima and what is built on them.
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora {

struct TWeightGroup {
    std::string Name;
    double Min = 0.0;
    double Max = 1.0;
};

struct TWeightLimits {
    // One entry per asset, in the asset group's order; all three empty means 0 to 1 for every
    // asset and no groups.
    std::vector<double> Min;
    std::vector<double> Max;
    std::vector<int32_t> Group;  // index into Groups, or -1 for an asset in no group
    std::vector<TWeightGroup> Groups;

    // True when nothing restricts a long-only portfolio: every asset 0 to 1 and no groups.
    bool Unlimited() const;
};

// Limits of 0 to 1 for each of assetCount assets and no groups.
TWeightLimits UnlimitedWeights(std::size_t assetCount);

// One sentence naming why no portfolio can meet the limits ("The lower limits add up to
// 120 %: no portfolio can meet them."), or an empty string when some portfolio can.
std::string WeightLimitsProblem(const TWeightLimits& limits, const std::vector<std::string>& assetNames);

}  // namespace pelmora
