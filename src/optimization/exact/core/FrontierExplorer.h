#pragma once
// Any efficient portfolio of an exact frontier: the one at a target return, the one at a target
// standard deviation, and the frontier sampled from the minimum-variance portfolio up to the
// highest return.
//
// Between two neighbouring turning points the weights are affine in the return, so a portfolio
// at a target is found by interpolation, not by a search: the return is linear along the
// stretch and the variance quadratic (TExactSegment), and a target standard deviation is a root
// of that quadratic.
//
// Targets are daily, like the frontier. A target outside the frontier's range gets a sentence
// in annual percent, as the chart's axes show it: return x days, std. dev. x sqrt(days).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "optimization/exact/core/ExactFrontier.h"

namespace pelmora {

struct TFrontierPortfolio {
    std::vector<double> Weights;  // one per asset, summing to 1, none negative
    double Return = 0.0;          // mean daily return
    double StdDev = 0.0;          // daily standard deviation
    double Sharpe = 0.0;          // (Return - frontier.RiskFreeRate) / StdDev; NaN when StdDev is 0
};

struct TFrontierTarget {
    std::optional<TFrontierPortfolio> Portfolio;  // absent when the target is out of range
    std::string Problem;                          // then one sentence saying why
};

// The efficient portfolio whose mean daily return is `dailyReturn`: of the frontier's portfolios
// with that return, the one of least variance. The frontier must be Ok().
TFrontierTarget FrontierAtReturn(const TExactFrontier& frontier, double dailyReturn, int daysPerYear);

// The efficient portfolio whose daily standard deviation is `dailyStdDev`: of the frontier's
// portfolios with that risk, the one of highest return. The frontier must be Ok().
TFrontierTarget FrontierAtStdDev(const TExactFrontier& frontier, double dailyStdDev, int daysPerYear);

// Every turning point and `points` portfolios evenly spaced in return from the minimum-variance
// portfolio to the highest return (both ends included when points >= 2), ordered by rising
// return; a turning point that coincides with an evenly spaced one appears once.
std::vector<TFrontierPortfolio> SampleFrontier(const TExactFrontier& frontier, std::size_t points = 100);

}  // namespace pelmora
