#include "optimization/core/OptimumRefinement.h"

#include <algorithm>
#include <cstddef>

#include "model/FloatErrors.h"
#include "model/Random.h"
#include "optimization/core/PortfolioMath.h"

namespace pelmora {

void LoadNeighbour(double* w, const double* centre, int32_t n)
{
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double u = RandomValue();
        double x = centre[i] + (u / 50.0 - 0.01);
        if (x > 1.0)
            x = 1.0;
        else if (!(x >= 0.0))
            x = 0.0;
        w[i] = x;
        sum = sum + x;
    }
    const double f = FDiv(1.0, sum);
    for (int32_t i = 0; i < n; ++i)
        w[i] = w[i] * f;
}

void TryToImproveOptimums0(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params)
{
    const double rfDaily = DailyRiskFreeRate(params);
    const TPortfolioModel model(group);
    const int32_t n = model.Count;
    // The run sizes the work vector with the asset count; a caller that did not gets it here.
    if (state.CurrentWeights.size() != std::size_t(std::max(n, 0)))
        state.CurrentWeights.resize(std::size_t(std::max(n, 0)), 0.0);
    FitOptimumWeights(group);
    double* w = state.CurrentWeights.data();

    LoadNeighbour(w, group.SharpeOptimumWeights.data(), n);
    const double ret = model.Return(w);
    const double sd = FSqrt(model.Variance(w));
    OfferSharpeCandidate(group, FDiv(ret - rfDaily, sd), ret, sd, w);

    LoadNeighbour(w, group.StdDevOptimumWeights.data(), n);
    const double sdMin = FSqrt(model.Variance(w));
    OfferStdDevCandidate(group, sdMin, w);
}

}  // namespace pelmora
