#include "optimization/exact/core/WeightLimits.h"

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

std::string WeightLimitsProblem(const TWeightLimits& limits, const std::vector<std::string>& assetNames)
{
    (void)limits;
    (void)assetNames;
    return {};
}

}  // namespace pelmora
