#pragma once
// The walk's view of the weight limits and the portfolio it starts from under them, for
// ExactFrontier.cpp only (it shows Eigen, which the rest of the program does not see).
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "optimization/exact/core/CriticalLine.h"
#include "optimization/exact/core/WeightLimits.h"

namespace pelmora {

// The limits of n assets as the walk takes them: a group limit that cannot bind (at or below its
// members' lower limits together, at or above their upper limits together) becomes -/+ infinity.
TWalkLimits WalkLimits(const TWeightLimits& limits, int32_t n);

// The portfolio within feasible limits of the highest value v'w for any values v of the assets,
// given as `order`: every asset once, by falling value (assets of equal value in any order). Also
// which groups sit at their lower or upper limit in it.
struct TBestWithinLimits {
    Eigen::VectorXd Weights;
    std::vector<char> GroupAtLower, GroupAtUpper;
};
TBestWithinLimits BestWithinLimits(const TWalkLimits& limits, const std::vector<int32_t>& order);

// The portfolio of the highest mean return within feasible limits, with the sides of every asset
// and group. Among assets of equal mean the one of less variance is filled first.
TWalkStart HighestReturnStart(const TWalkLimits& limits, const Eigen::VectorXd& means, const Eigen::MatrixXd& cov);

}  // namespace pelmora
