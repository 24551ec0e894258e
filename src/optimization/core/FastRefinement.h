#pragma once
// TryToImproveOptimums0 as the fast engine runs it: the same draws, offers, results and errors,
// in a fraction of the time with many assets. The refinement's neighbours have about half their
// weights non-zero and of similar size, so few terms of their variances can be left out; but
// most neighbours do not beat their optimum, and that can be shown from bounds on the variance
// that a vector sum in any order gives. Only a neighbour that may beat its optimum has its
// variance summed in the loop's order (TSkippingVariance).
#include <cstdint>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/core/AbsorbedTerms.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/core/RunState.h"
#include "optimization/core/SimulationKernel.h"

namespace pelmora {

class TFastRefinement {
public:
    // For the statistics of `group`, which must stay as they are while this lives; `rough` comes
    // from a kernel the processor can run.
    TFastRefinement(const TAssetGroup& group, TRoughVarianceFunction rough);
    TFastRefinement(const TFastRefinement&) = delete;
    TFastRefinement& operator=(const TFastRefinement&) = delete;

    // TryToImproveOptimums0(state, group, params), for the group given above.
    void operator()(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params);

    // Neighbours shown not to beat their optimum from the bounds alone, and neighbours whose
    // variance was summed.
    int64_t Bounded = 0;
    int64_t Summed = 0;

private:
    // lo <= V <= hi for the variance V that the loop sums for w, with 0 < lo and hi finite; false
    // when the bounds cannot show that much.
    bool VarianceBounds(const double* w, double& lo, double& hi) const;
    // Whether the neighbour w, with return minus risk-free rate `excess`, surely does not beat the
    // Sharpe ratio `best`, and offering it would raise no error.
    bool CannotBeatSharpe(const double* w, double excess, double best) const;
    // The same for the standard deviation `best`.
    bool CannotBeatStdDev(const double* w, double best) const;

    TPortfolioModel FModel;
    TSkippingVariance FVariance;
    TKernelModel FKernelModel;
    TRoughVarianceFunction FRough;
    bool FBounding = false;
    double FRelativeSlack = 0.0;
    double FAbsoluteSlack = 0.0;
};

}  // namespace pelmora
