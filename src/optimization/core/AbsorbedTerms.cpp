/*
 * Computes absorbing floors, and a variance that leaves out terms below the diagonal that are
 * shown not to change the sum. The constructor scans the covariances once. Each call sums the
 * diagonal, derives tau and adds only terms between kept assets. It then proves the shortened sum
 * or falls back to TPortfolioModel::Variance.
 */
#include "optimization/core/AbsorbedTerms.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace pelmora {

double AbsorbingFloor(double bound)
{
    if (bound == 0.0)
        return 0.0;
    const double scaled = std::fabs(bound) * 0x1p54;
    if (!std::isfinite(scaled))
        return std::numeric_limits<double>::infinity();
    int exponent = 0;
    // frexp gives 2^(e-1) <= scaled < 2^e, so 2^e is the smallest power of two strictly above
    // bound*2^54; for a bound of 3, scaled is 3*2^54 and the result is 2^56.
    std::frexp(scaled, &exponent);  // 2^(exponent - 1) <= scaled < 2^exponent
    return std::ldexp(1.0, exponent);
}

namespace {
// 2^e for 2^e <= x < 2^(e+1), x positive and normal; 0 for subnormal x.
double ExponentFloor(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    // Keeping only the exponent field clears the sign and the mantissa: -6 becomes 4.
    bits &= 0x7FF0000000000000u;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
}  // namespace

TSkippingVariance::TSkippingVariance(const TPortfolioModel& model) : FModel(model)
{
    const int32_t n = model.Count;
    const TRealMatrix& S = *model.Covariances;
    // With two or fewer assets, or any non-finite covariance, every call uses the full sum.
    bool finite = n > 2;
    for (int32_t i = 0; i < n && finite; ++i)
        for (int32_t j = 0; j <= i && finite; ++j) {
            const double s = S.FData[i][j];
            finite = std::isfinite(s);
            if (j < i) {
                FLargestCovariance = std::fmax(FLargestCovariance, std::fabs(s));
                FNegative = FNegative || s < 0.0;
            }
        }
    FSkipping = finite;
    FAssets.resize(std::size_t(n > 0 ? n : 0));
    FWeights.resize(std::size_t(n > 0 ? n : 0));
}

double TSkippingVariance::operator()(const double* w)
{
    if (!FSkipping)
        return FModel.Variance(w);
    const int32_t n = FModel.Count;
    const TRealMatrix& S = *FModel.Covariances;

    // The diagonal in full, and the largest weight.
    double var = 0.0, largest = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        var = var + w[i] * w[i] * S.FData[i][i];
        largest = std::fmax(largest, std::fabs(w[i]));
    }
    if (!(var > 0.0 && var < std::numeric_limits<double>::infinity() && largest > 0.0))
        return FModel.Variance(w);

    // tau: a left-out term is at most about 2^-56 times the diagonal sum.
    const double twoLargest = largest + largest;
    // For D = 3, a largest weight of 0.5 and Smax = 1, tau is 2^-55 and so is bound, whose 2^54
    // multiple, 0.5, is below 2.
    double tau = ExponentFloor(var) * 0x1p-56 / (twoLargest * FLargestCovariance);
    // With Smax = 0, tau becomes the largest weight, nothing is kept and bound is 0.
    if (!(tau < largest))
        tau = largest;  // also for an infinite quotient: no term below the diagonal is kept
    const double bound = (twoLargest * tau) * FLargestCovariance;

    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
        if (std::fabs(w[i]) > tau) {
            FAssets[std::size_t(kept)] = i;
            FWeights[std::size_t(kept)] = w[i];
            ++kept;
        }
    // Keeping every asset saves nothing.
    if (kept == n)
        return FModel.Variance(w);

    double lowest = var;
    const int32_t* assets = FAssets.data();
    const double* weights = FWeights.data();
    for (int32_t r = 1; r < kept; ++r) {
        const double* row = S.FData[assets[r]];
        const double twoWi = 2.0 * weights[r];
        for (int32_t c = 0; c < r; ++c) {
            var = var + twoWi * weights[c] * row[assets[c]];
            // Without negative covariances, lowest stays at the diagonal sum.
            if (FNegative && var < lowest)
                lowest = var;
        }
    }
    const bool sure = bound == 0.0 || (lowest > 0.0 && lowest < std::numeric_limits<double>::infinity() &&
                                       bound * 0x1p54 < ExponentFloor(lowest));
    if (!sure) {
        ++Resummed;
        return FModel.Variance(w);
    }
    ++Shortened;
    return var;
}

}  // namespace pelmora
