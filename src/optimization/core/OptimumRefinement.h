#pragma once
// A small random local search around the two optima found so far: one neighbour of the
// maximum-Sharpe portfolio and one of the minimum-risk portfolio, each kept only when strictly
// better. The simulation calls it after every 200th turn.
#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/core/RunState.h"

namespace pelmora {

// Uses CurrentWeights as its work vector (its contents are lost) and draws 2n values from the
// process-wide generator. The daily risk-free rate is taken from the parameters of this moment.
// Raises EZeroDivide for a neighbour with standard deviation 0 or with all weights clamped to 0.
void TryToImproveOptimums0(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params);

// w := a normalised random neighbour of `centre` (n weights): each weight moves by u/50 - 0.01 for
// the next draw u of the process-wide generator and is clamped to [0, 1] before the
// normalisation. Raises EZeroDivide when every weight is clamped to 0.
void LoadNeighbour(double* w, const double* centre, int32_t n);

}  // namespace pelmora
