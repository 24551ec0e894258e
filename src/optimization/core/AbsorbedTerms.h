#pragma once
// Terms too small to change a sum, and the variance of a portfolio taken without them.
//
// The loop sums each portfolio's return and variance term by term in a fixed order
// (PortfolioMath.h). With many assets most random weights are astronomically small (u^n with
// n = 200 and u = 0.5 is 10^-60), and most of the terms they make cannot change the sum they are
// added to. The fast engine leaves such terms out where it can show that each of them would have
// left the sum as it was, so that every result keeps its bits. Everything rests on two facts
// about doubles with rounding to nearest:
//
// Absorption. Let P be a finite double, 2^e <= |P| < 2^(e+1) (P normal or subnormal). The doubles
// next to P are at least 2^(e-53) away from it (the nearer one lies below P when |P| = 2^e),
// so for |t| < 2^(e-54) the exact P + t is nearer to P than to any other double: fl(P + t) = P.
// The inequality is strict: at exactly half the spacing the tie may round away from P. A sum that
// starts at +0 never becomes -0 (x + y is -0 only when both are -0), and P + (+-0) = P for every
// P other than -0; so a term that is exactly zero may always be left out.
//
// Monotone rounding. x <= y implies fl(x) <= fl(y). So a product of factors bounded in magnitude,
// taken in the same order with the bounds in place of the factors, bounds the computed product:
// |fl(fl(a b) c)| <= fl(fl(A B) C) for |a| <= A, |b| <= B, |c| <= C. Doubling is exact.
//
// Hence, where the sum passes only through partial sums P with |P| >= F, F a power of two, every
// term bounded by B with B * 2^54 < F may be left out, one by one and anywhere, and the sum
// passes through exactly the same partial sums: by induction, the partial sum before each
// left-out term is the one the full sum has there, and the term leaves it as it is. Nothing
// accumulates, since each left-out term is absorbed where it stands.
//
// The variance: its diagonal is summed in full (its sum D is the first partial sum below the
// diagonal); below the diagonal only the terms ((2 w_i) w_j) S_ij with both w_i and w_j above a
// bound tau are added, in the loop's order. Every other term has one weight at most tau and the
// other at most the largest weight w*, so it is bounded by B = fl(fl(2 w* tau) Smax), Smax the
// largest |S_ij| below the diagonal. With tau = 2^-56 F / (2 w* Smax), F the power of two at or
// below D, B is about 2^-56 F. The check after the sum, B * 2^54 < the power of two at or below
// the smallest partial sum the additions passed through (D included), proves the result; where
// it fails (the sum came near zero through negative covariances, or is not finite), the variance
// is summed again in full. With n = 200 random weights about 36 assets keep a weight above tau,
// and about 650 of the 19,900 terms below the diagonal are added.
//
// SimulationKernelImpl.h has the same in vector form, with the portfolios of a tile side by side,
// and leaves out a diagonal term (w_i w_i) S_ii of a weight below 2^-500 once the diagonal's
// partial sum has reached the floor (AbsorbingFloor) of the largest such term: there each of them
// is absorbed where it stands, and the processor is spared its slow handling of the subnormal
// numbers such products are.
#include <cstdint>
#include <vector>

#include "optimization/core/PortfolioMath.h"

namespace pelmora {

// The smallest power of two F such that a term of magnitude at most `bound` leaves every sum
// P with |P| >= F as it is (bound * 2^54 < F); 0 for a bound of 0, infinity when no double is
// large enough.
double AbsorbingFloor(double bound);

// TPortfolioModel::Variance, bit for bit, without the terms below the diagonal that cannot change
// the sum. For portfolios with many tiny or zero weights, such as the refinement's neighbours of
// an optimum (half of whose zero weights stay zero) and the exhaustive generator's compositions
// with many assets.
class TSkippingVariance {
public:
    explicit TSkippingVariance(const TPortfolioModel& model);
    double operator()(const double* w);

    // Sums that left terms out, and sums taken again in full because that could not be shown
    // to change nothing.
    int64_t Shortened = 0;
    int64_t Resummed = 0;

private:
    const TPortfolioModel& FModel;
    bool FSkipping = false;  // the statistics allow it (finite, indexable)
    bool FNegative = false;  // some covariance below the diagonal is negative
    double FLargestCovariance = 0.0;
    std::vector<int32_t> FAssets;  // the assets kept, in order
    std::vector<double> FWeights;  // and their weights
};

}  // namespace pelmora
