#pragma once
// A small, fixed run for the chart tests: four assets and a density matrix filled by a
// deterministic stream of long-only portfolios, with the best Sharpe portfolio found among them.
#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/core/RunState.h"

namespace pelmora::test {

inline constexpr int DesignWidth = 754;
inline constexpr int DesignHeight = 406;

// Four assets, means -0.0002 to 0.0010 a day, standard deviations 0.010 to 0.020, correlated.
void MakeFourAssets(TAssetGroup& group);

// Bounds for a W x H chart, then `portfolios` portfolios counted into the density matrix (as a
// run does: DensityMin and DensityMax follow the counts) and the best Sharpe portfolio stored
// in the group.
void FillRun(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params, int width, int height,
             int portfolios);

}  // namespace pelmora::test
