#include "optimization/core/FastRefinement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "model/FloatErrors.h"
#include "optimization/core/OptimumRefinement.h"

namespace pelmora {

// The bounds. Let Q be the exact sum of the variance's N = n(n+1)/2 terms T_k (real arithmetic
// on the given doubles) and A the exact sum of their magnitudes. The loop computes each term
// with two roundings and adds them one after the other: with u = 2^-53 and
// gamma_m = m u / (1 - m u), its sum V has |V - Q| <= gamma_(N+1) A, apart from products that
// underflow, whose absolute error (at most 2^-1075 each, then multiplied by weights of at most 2
// and a covariance of at most Smax) comes on top. The rough sums (SimulationKernel.h) put each
// term through at most 2n + 32 roundings: |Sum - Q| <= gamma_(2n+32) A, and
// Magnitude >= (1 - gamma_(2n+32)) A, with the same kind of underflow errors. With
// M = N + 2n + 33 and M u <= 1/100, gamma_M <= 1.02 M u, so
//     |V - Sum| <= 2.2 M u Magnitude + 3 s,    s = (N + n) 2^-1072 max(1, Smax),
// which FRelativeSlack and FAbsoluteSlack overstate by about half again as much, so that the
// rounding of their own computation does not matter. The engine keeps every weight of a
// neighbour in [0, 2] (they are normalised, and clamped to [0, 1] before).
TFastRefinement::TFastRefinement(const TAssetGroup& group, TRoughVarianceFunction rough)
    : FModel(group), FVariance(FModel), FRough(rough)
{
    const int32_t n = group.FCount;
    FKernelModel.Count = n;
    FKernelModel.Covariances = n > 0 ? group.FCovariances.FData[0] : nullptr;
    FKernelModel.CovarianceStride = group.FCovariances.FColumnCount;
    double largest = 1.0;
    bool finite = n > 0;
    for (int32_t i = 0; i < n && finite; ++i)
        for (int32_t j = 0; j <= i && finite; ++j) {
            const double s = group.FCovariances.FData[i][j];
            finite = std::isfinite(s);
            largest = std::max(largest, std::fabs(s));
        }
    const double terms = 0.5 * double(n) * double(n + 1);
    const double rounds = terms + 2.0 * double(n) + 33.0;
    FBounding = finite && rough != nullptr && rounds * 0x1p-53 <= 0.01;
    FRelativeSlack = 3.5 * rounds * 0x1p-53;
    FAbsoluteSlack = 5.0 * (terms + double(n)) * largest * 0x1p-1072;
}

bool TFastRefinement::VarianceBounds(const double* w, double& lo, double& hi) const
{
    if (!FBounding)
        return false;
    const TRoughVariance rough = FRough(FKernelModel, w);
    if (!std::isfinite(rough.Sum) || !std::isfinite(rough.Magnitude))
        return false;
    // Twice the error, and at least a few units in the last place of the sum, so that the
    // rounding of the subtraction and the addition cannot narrow the interval.
    const double error = std::max(FRelativeSlack * rough.Magnitude + FAbsoluteSlack, std::fabs(rough.Sum) * 0x1p-50);
    lo = rough.Sum - 2.0 * error;
    hi = rough.Sum + 2.0 * error;
    return lo > 0.0 && hi < std::numeric_limits<double>::infinity();
}

// With V in [lo, hi] the loop's standard deviation fl(sqrt(V)) lies in [sqrt(lo), sqrt(hi)]
// (rounded; rounding is monotone), is positive and finite, so that the square root raises
// nothing; the comparisons below then hold for it too.
bool TFastRefinement::CannotBeatSharpe(const double* w, double excess, double best) const
{
    double lo = 0.0, hi = 0.0;
    if (!std::isfinite(excess) || std::isnan(best) || !VarianceBounds(w, lo, hi))
        return false;
    // excess / sd for the smallest sd has the largest magnitude: finite, the division raises
    // nothing. The largest ratio comes with the smallest sd for excess >= 0, the largest sd
    // otherwise.
    const double steepest = excess / std::sqrt(lo);
    if (!std::isfinite(steepest))
        return false;
    const double highest = excess >= 0.0 ? steepest : excess / std::sqrt(hi);
    return !(highest > best);
}

bool TFastRefinement::CannotBeatStdDev(const double* w, double best) const
{
    double lo = 0.0, hi = 0.0;
    if (std::isnan(best) || !VarianceBounds(w, lo, hi))
        return false;
    return !(std::sqrt(lo) < best);
}

void TFastRefinement::operator()(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params)
{
    // TryToImproveOptimums0 step by step; a neighbour that cannot beat its optimum is only
    // drawn, as there it is drawn and then not taken.
    const double rfDaily = DailyRiskFreeRate(params);
    const int32_t n = FModel.Count;
    if (state.CurrentWeights.size() != std::size_t(std::max(n, 0)))
        state.CurrentWeights.resize(std::size_t(std::max(n, 0)), 0.0);
    FitOptimumWeights(group);
    double* w = state.CurrentWeights.data();

    LoadNeighbour(w, group.SharpeOptimumWeights.data(), n);
    const double ret = FModel.Return(w);
    if (CannotBeatSharpe(w, ret - rfDaily, group.SharpeOptimum)) {
        ++Bounded;
    } else {
        ++Summed;
        const double sd = FSqrt(FVariance(w));
        OfferSharpeCandidate(group, FDiv(ret - rfDaily, sd), ret, sd, w);
    }

    LoadNeighbour(w, group.StdDevOptimumWeights.data(), n);
    if (CannotBeatStdDev(w, group.StdDevOptimum)) {
        ++Bounded;
    } else {
        ++Summed;
        const double sdMin = FSqrt(FVariance(w));
        OfferStdDevCandidate(group, sdMin, w);
    }
}

}  // namespace pelmora
