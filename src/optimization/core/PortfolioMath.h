#pragma once
// Return and variance of one portfolio, shared by the simulation loop and the refinement. The
// sums are accumulated exactly in this order, so that every run gives the same bits: the
// return over i; the variance first over the diagonal, then over the lower triangle row by row,
// each term ((2 w_i) w_j) S_ij.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/AssetGroup.h"
#include "model/FloatErrors.h"
#include "model/Parameters.h"

namespace pelmora {

// Read-only views of the asset statistics a run evaluates portfolios with.
struct TPortfolioModel {
    int32_t Count = 0;
    const double* Means = nullptr;  // mean daily return of asset i at Means[i * MeanStride]
    int32_t MeanStride = 1;
    const TRealMatrix* Covariances = nullptr;

    explicit TPortfolioModel(const TAssetGroup& group)
        : Count(group.FCount), Means(group.FMeanReturns.FRowCount > 0 ? group.FMeanReturns.FData[0] : nullptr),
          MeanStride(group.FMeanReturns.FColumnCount), Covariances(&group.FCovariances)
    {}

    double Return(const double* w) const
    {
        double ret = 0.0;
        const double* mu = Means;
        const int32_t stride = MeanStride;
        for (int32_t i = 0; i < Count; ++i)
            ret = ret + w[i] * mu[std::ptrdiff_t(i) * stride];
        return ret;
    }

    double Variance(const double* w) const
    {
        const TRealMatrix& S = *Covariances;
        double var = 0.0;
        for (int32_t i = 0; i < Count; ++i)
            var = var + w[i] * w[i] * S.FData[i][i];
        for (int32_t i = 1; i < Count; ++i) {
            const double* row = S.FData[i];
            const double twoWi = 2.0 * w[i];
            for (int32_t j = 0; j < i; ++j)
                var = var + twoWi * w[j] * row[j];
        }
        return var;
    }
};

// The group sizes the optimum weights with its asset count; this makes sure of it before they
// are written, rather than writing past their ends.
inline void FitOptimumWeights(TAssetGroup& group)
{
    const std::size_t size = std::size_t(group.FCount > 0 ? group.FCount : 0);
    if (group.SharpeOptimumWeights.size() != size)
        group.SharpeOptimumWeights.resize(size, 0.0);
    if (group.StdDevOptimumWeights.size() != size)
        group.StdDevOptimumWeights.resize(size, 0.0);
}

// The optima keep the first portfolio found: only a strictly better one replaces them. A
// comparison with NaN is an invalid operation.
inline void OfferSharpeCandidate(TAssetGroup& group, double sharpe, double ret, double sd, const double* w)
{
    CheckOrdered(sharpe, group.SharpeOptimum);
    if (sharpe > group.SharpeOptimum) {
        group.SharpeOptimum = sharpe;
        group.SharpeOptimumReturn = ret;
        group.SharpeOptimumStdDev = sd;
        std::copy(w, w + group.SharpeOptimumWeights.size(), group.SharpeOptimumWeights.begin());
    }
}

inline void OfferStdDevCandidate(TAssetGroup& group, double sd, const double* w)
{
    CheckOrdered(sd, group.StdDevOptimum);
    if (sd < group.StdDevOptimum) {
        group.StdDevOptimum = sd;
        std::copy(w, w + group.StdDevOptimumWeights.size(), group.StdDevOptimumWeights.begin());
    }
}

// The daily risk-free rate (1 + FRiskFreeRate/100)^(1/FDaysPerYear) - 1. FDaysPerYear = 0 raises
// EZeroDivide; a negative base with a fractional exponent raises EInvalidOp, a zero base with a
// negative exponent EZeroDivide, an infinite power of finite values EOverflow.
double DailyRiskFreeRate(const TParameters& params);

// The same rate without the checks, for drawing: the chart is drawn again at every refresh and
// after the run, where a fault must not end the drawing. Where DailyRiskFreeRate raises, this
// gives an infinity or NaN, and the capital allocation line is then left out.
double DailyRiskFreeRateForDrawing(const TParameters& params);

}  // namespace pelmora
