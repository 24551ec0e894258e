#pragma once
// A small random local search around the two optima found so far: one neighbour of the
// maximum-Sharpe portfolio and one of the minimum-risk portfolio, each kept only when strictly
// better. The simulation calls it after every 200th turn.
#include <functional>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/core/RunState.h"

namespace pelmora {

// Uses CurrentWeights as its work vector (its contents are lost) and draws 2n values from the
// process-wide generator. The daily risk-free rate is taken from the parameters of this moment.
// Raises EZeroDivide for a neighbour with standard deviation 0 or with all weights clamped to 0.
void TryToImproveOptimums0(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params);

// The same, with the two variances taken by `variance`, which must give the bits of
// TPortfolioModel::Variance (the fast engine's TSkippingVariance).
void TryToImproveOptimums0(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params,
                           const std::function<double(const double*)>& variance);

}  // namespace pelmora
