// The body of a simulation kernel (SimulationKernel.h), written once for any register width.
// Each kernel file defines PELMORA_KERNEL_LANES (doubles per register), PELMORA_KERNEL_NAME and
// PELMORA_ROUGH_VARIANCE_NAME (the functions it provides) and includes this file once. Apart from
// those functions everything here has internal linkage, and nothing from a library is
// instantiated, so that no code built for one processor can stand in for another file's.
//
// A tile is KernelGroups registers of PELMORA_KERNEL_LANES portfolios each. Every lane computes
// exactly what the sequential loop computes for its portfolio, operation by operation and in the
// same order (the build never contracts a multiplication and an addition); the groups are
// independent chains of additions that keep the adders busy. With many assets a lane leaves out
// the terms that provably leave its sums as they are (AbsorbedTerms.h): the powers of draws that
// underflow to zero, the diagonal terms of tiny weights, and below the diagonal every term but
// those between the few assets whose weights are not tiny.
#include <cstddef>
#include <cstdint>

#include "optimization/core/SimulationKernel.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#ifndef PELMORA_KERNEL_LANES
#error "define PELMORA_KERNEL_LANES before including SimulationKernelImpl.h"
#endif

#define PELMORA_VECTOR_LANES PELMORA_KERNEL_LANES
#include "model/VectorLanes.h"

namespace pelmora {
namespace {

constexpr int KernelGroups = 4;
constexpr int TileWidth = KernelGroups * Lanes;
static_assert(TileWidth <= KernelTileWidth, "a tile must fit the scratch");

typedef uint32_t VU __attribute__((vector_size(Lanes * sizeof(uint32_t))));
typedef int32_t VI __attribute__((vector_size(Lanes * sizeof(int32_t))));

inline VD Sqrt(VD x)
{
#if PELMORA_KERNEL_LANES == 8 && defined(__AVX512F__)
    return (VD)_mm512_maskz_sqrt_pd(__mmask8(0xFF), (__m512d)x);
#elif PELMORA_KERNEL_LANES == 4 && defined(__AVX__)
    return (VD)_mm256_sqrt_pd((__m256d)x);
#elif PELMORA_KERNEL_LANES == 2 && defined(__SSE2__)
    return (VD)_mm_sqrt_pd((__m128d)x);
#else
    VD r = {};
    for (int l = 0; l < Lanes; ++l)
        r[l] = __builtin_sqrt(x[l]);
    return r;
#endif
}

// rows[l][columns[l]] in lane l: plain loads, which cost less than a gather instruction on some
// processors (half as much on the one the engine was measured on). On x86 the column numbers are
// read two at a time (little-endian: the lower lane in the low half).
inline VD Fetch(const double* const* rows, const int32_t* columns)
{
#if PELMORA_KERNEL_LANES == 8 && defined(__AVX512F__)
    int64_t p[4];
    __builtin_memcpy(p, columns, sizeof p);
    return VD{rows[0][int32_t(p[0])], rows[1][p[0] >> 32], rows[2][int32_t(p[1])], rows[3][p[1] >> 32],
              rows[4][int32_t(p[2])], rows[5][p[2] >> 32], rows[6][int32_t(p[3])], rows[7][p[3] >> 32]};
#elif PELMORA_KERNEL_LANES == 4 && defined(__AVX2__)
    int64_t p[2];
    __builtin_memcpy(p, columns, sizeof p);
    return VD{rows[0][int32_t(p[0])], rows[1][p[0] >> 32], rows[2][int32_t(p[1])], rows[3][p[1] >> 32]};
#elif PELMORA_KERNEL_LANES == 2
    return VD{rows[0][columns[0]], rows[1][columns[1]]};
#elif PELMORA_KERNEL_LANES == 4
    return VD{rows[0][columns[0]], rows[1][columns[1]], rows[2][columns[2]], rows[3][columns[3]]};
#else
    return VD{rows[0][columns[0]], rows[1][columns[1]], rows[2][columns[2]], rows[3][columns[3]],
              rows[4][columns[4]], rows[5][columns[5]], rows[6][columns[6]], rows[7][columns[7]]};
#endif
}

// 2^e for 2^e <= |x| < 2^(e+1) with x normal; 0 for zero and subnormal x, infinity for infinite
// and NaN x.
inline VD ExponentFloor(VD x) { return (VD)((VM)x & int64_t(0x7FF0000000000000)); }

// The generator state as the draw's value: state * 2^-32, exact, like the scalar generator.
inline VD UnitValue(VU state)
{
    const VI shifted = (VI)(state ^ 0x80000000u);  // state - 2^31 as a signed integer
    return (__builtin_convertvector(shifted, VD) + Splat(2147483648.0)) * Splat(1.0 / 4294967296.0);
}

// Random long-only weights of one tile: weight i of lane k is u^n / sum, u the lane's draw i,
// the power taken by repeated squaring exactly as IntegerPower does, the sum over i in order.
// Clears ok where 1 / sum is infinite (the scalar division raises an error there). A draw below
// model.ZeroPowerDraw has the power +0 (the power grows with the draw), which is taken from 0
// instead: the same bits, without the processor's slow handling of the subnormal numbers on the
// way down.
inline void RandomWeights(const TKernelModel& model, const uint32_t* seeds, int32_t count, double* W, VM* ok)
{
    const int32_t n = model.Count;
    VU start[KernelGroups] = {};
    for (int g = 0; g < KernelGroups; ++g)
        for (int l = 0; l < Lanes; ++l) {
            const int32_t k = g * Lanes + l;
            start[g][l] = k < count ? seeds[k] : 0u;
        }

    VD sum[KernelGroups];
    for (int g = 0; g < KernelGroups; ++g)
        sum[g] = Splat(0.0);
    const VD one = Splat(1.0);
    const VD zero = Splat(0.0);
    const VD zeroPowerDraw = Splat(model.ZeroPowerDraw);
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t a = model.DrawMultiplier[i];
        const uint32_t c = model.DrawIncrement[i];
        VD result[KernelGroups], base[KernelGroups];
        for (int g = 0; g < KernelGroups; ++g) {
            result[g] = one;
            base[g] = UnitValue(start[g] * a + c);
            base[g] = base[g] < zeroPowerDraw ? zero : base[g];
        }
        int32_t e = n;
        while (e > 0) {
            while ((e & 1) == 0) {
                e /= 2;
                for (int g = 0; g < KernelGroups; ++g)
                    base[g] = base[g] * base[g];
            }
            e -= 1;
            for (int g = 0; g < KernelGroups; ++g)
                result[g] = result[g] * base[g];
        }
        for (int g = 0; g < KernelGroups; ++g) {
            sum[g] = sum[g] + result[g];
            Store(W + std::ptrdiff_t(i) * TileWidth + g * Lanes, result[g]);
        }
    }

    VD f[KernelGroups];
    const VD infinity = Splat(__builtin_inf());
    for (int g = 0; g < KernelGroups; ++g) {
        f[g] = one / sum[g];
        ok[g] &= f[g] < infinity;
    }
    for (int32_t i = 0; i < n; ++i)
        for (int g = 0; g < KernelGroups; ++g) {
            double* p = W + std::ptrdiff_t(i) * TileWidth + g * Lanes;
            Store(p, Load(p) * f[g]);
        }
}

// Cell coordinate as the sequential loop takes it: 0 for x <= 0, last for x >= last, otherwise
// x truncated toward zero. NaN never gets here.
inline VI CellIndex(VD x, VD last)
{
    const VD zero = Splat(0.0);
    VD y = x > zero ? x : zero;
    y = y >= last ? last : y;
    return __builtin_convertvector(y, VI);
}

// The running sums of one tile: the return and the variance of each lane, and its largest weight.
struct TSums {
    VD Ret[KernelGroups];
    VD Var[KernelGroups];
    VD Largest[KernelGroups];
};

// The return, sum of w_i mu_i, and the variance's diagonal, sum of (w_i w_i) S_ii, each in its
// own order. With Skipping, also the largest weight of each lane, and the diagonal leaves out a
// term whose weight is below model.TinyWeight once its partial sum has reached
// model.DiagonalFloor: such a term is at most fl(fl(TinyWeight^2) max |S_ii|), which the engine
// has made less than half the spacing of the doubles at DiagonalFloor and above, so the partial
// sum is the one it would have been (AbsorbedTerms.h); and its tiny product is not taken.
template <bool Skipping>
inline void ReturnAndDiagonal(const TKernelModel& model, const double* W, TSums& sums)
{
    const int32_t n = model.Count;
    const double* S = model.Covariances;
    const std::ptrdiff_t stride = model.CovarianceStride;
    const VD tinyWeight = Splat(model.TinyWeight);
    const VD diagonalFloor = Splat(model.DiagonalFloor);
    for (int32_t i = 0; i < n; ++i) {
        const VD mu = Splat(model.Means[std::ptrdiff_t(i) * model.MeanStride]);
        const VD s = Splat(S[std::ptrdiff_t(i) * stride + i]);
        const double* w = W + std::ptrdiff_t(i) * TileWidth;
        for (int g = 0; g < KernelGroups; ++g) {
            const VD wi = Load(w + g * Lanes);
            if constexpr (Skipping) {
                sums.Largest[g] = sums.Largest[g] < wi ? wi : sums.Largest[g];
                const VD wd = (wi >= tinyWeight) | (sums.Var[g] < diagonalFloor) ? wi : Splat(0.0);
                sums.Ret[g] = sums.Ret[g] + wi * mu;
                sums.Var[g] = sums.Var[g] + wd * wd * s;
            } else {
                sums.Ret[g] = sums.Ret[g] + wi * mu;
                sums.Var[g] = sums.Var[g] + wi * wi * s;
            }
        }
    }
}

// The variance's terms below the diagonal, row by row, each ((2 w_i) w_j) S_ij.
inline void LowerTriangle(const TKernelModel& model, const double* W, TSums& sums)
{
    const int32_t n = model.Count;
    const double* S = model.Covariances;
    const std::ptrdiff_t stride = model.CovarianceStride;
    for (int32_t i = 1; i < n; ++i) {
        const double* row = S + std::ptrdiff_t(i) * stride;
        const double* wRow = W + std::ptrdiff_t(i) * TileWidth;
        VD twoWi[KernelGroups];
        for (int g = 0; g < KernelGroups; ++g)
            twoWi[g] = 2.0 * Load(wRow + g * Lanes);
        const double* wj = W;
        for (int32_t j = 0; j < i; ++j, wj += TileWidth) {
            const VD s = Splat(row[j]);
            for (int g = 0; g < KernelGroups; ++g)
                sums.Var[g] = sums.Var[g] + twoWi[g] * Load(wj + g * Lanes) * s;
        }
    }
}

// Work for the sums below the diagonal that leaving terms out must save, against summing them
// all: a term with its covariance fetched from an asset number of its own costs about this many
// times a term of the full sum, which reads the covariances in a row.
constexpr int32_t GatheredTermCost = 3;

enum class TSkipping { Done, NotWorthIt, Resum };

// The variance's terms below the diagonal without those that cannot change it, for a tile whose
// sums.Var hold the diagonal sums and sums.Largest the largest weights (AbsorbedTerms.h has the
// reasoning; this is its vector form).
//
// For each portfolio: tau, a weight bound chosen so that a left-out term is at most about 2^-56
// times its diagonal sum; J, the assets with a weight above tau. Only the terms with both assets
// in J are added, in the loop's order: row after row of J, each row's columns of J in order.
// Every other term has a weight at most tau and the other at most the largest weight w*, so its
// magnitude is at most B = fl(fl(2 w* tau) Smax) (rounding is monotone), Smax the largest |S_ij|
// below the diagonal. When B < 2^(e - 54), 2^e <= the smallest partial sum the portfolio's
// additions pass through (its diagonal sum included), each left-out term would have been
// absorbed where it stood, and the sum is the loop's exactly. B = 0 needs no check: the
// left-out terms are then all zeros, and a sum that starts at +0 is never -0.
//
// The portfolios go to the lanes in the order of their number of J assets, so that lanes side by
// side do about the same work; a lane with fewer assets than its group's largest count adds
// zeros (weight 0 against a covariance of the last row, which is finite). Its phases follow.

// Each portfolio's tau and B.
struct TKeepBounds {
    VD Tau[KernelGroups];
    VD Bound[KernelGroups];
};

inline TKeepBounds KeepBounds(const TKernelModel& model, const TSums& sums)
{
    const VD zero = Splat(0.0);
    const VD infinity = Splat(__builtin_inf());
    const VD largestS = Splat(model.LargestCovariance);
    TKeepBounds bounds;
    for (int g = 0; g < KernelGroups; ++g) {
        const VD diagonal = sums.Var[g];
        const VD twoLargest = sums.Largest[g] + sums.Largest[g];
        VD t = ExponentFloor(diagonal) * Splat(0x1p-56) / (twoLargest * largestS);
        t = t < sums.Largest[g] ? t : sums.Largest[g];  // also where the quotient is infinite or NaN
        t = (diagonal > zero) & (diagonal < infinity) ? t : zero;
        bounds.Tau[g] = t;
        bounds.Bound[g] = (twoLargest * t) * largestS;
    }
    return bounds;
}

// Which assets each portfolio keeps (weight above tau), as bits: word w of lane k at
// keptBits[w * TileWidth + k].
inline void MarkKeptAssets(int32_t n, const double* W, const TKeepBounds& bounds, uint64_t* keptBits)
{
    const int32_t words = (n + 63) / 64;
    for (int32_t word = 0; word < words; ++word) {
        VM bits[KernelGroups];
        for (int g = 0; g < KernelGroups; ++g)
            bits[g] = (VM){};
        const int32_t end = n < 64 * word + 64 ? n : 64 * word + 64;
        for (int32_t i = 64 * word; i < end; ++i) {
            const double* w = W + std::ptrdiff_t(i) * TileWidth;
            const int64_t bit = int64_t(uint64_t(1) << (i - 64 * word));
            for (int g = 0; g < KernelGroups; ++g)
                bits[g] |= (VM)(Load(w + g * Lanes) > bounds.Tau[g]) & bit;
        }
        for (int g = 0; g < KernelGroups; ++g)
            __builtin_memcpy(keptBits + std::ptrdiff_t(word) * TileWidth + g * Lanes, &bits[g], sizeof bits[g]);
    }
}

// The lanes in the order of the number of assets they keep (ties in lane order): lane LaneOf[s]
// goes to slot s, and slot SlotOf[k] holds lane k; Most[g], the largest count of group g.
struct TLaneOrder {
    int32_t KeptOf[TileWidth];
    int32_t LaneOf[TileWidth];
    int32_t SlotOf[TileWidth];
    int32_t Most[KernelGroups];
};

// Without branches, so that the order costs the same whatever the counts.
inline void OrderLanes(int32_t n, const uint64_t* keptBits, TLaneOrder& order)
{
    const int32_t words = (n + 63) / 64;
    for (int32_t k = 0; k < TileWidth; ++k) {
        int32_t kept = 0;
        for (int32_t word = 0; word < words; ++word)
            kept += __builtin_popcountll(keptBits[std::ptrdiff_t(word) * TileWidth + k]);
        order.KeptOf[k] = kept;
    }
    for (int32_t k = 0; k < TileWidth; ++k) {
        int32_t slot = 0;
        for (int32_t j = 0; j < TileWidth; ++j)
            slot += int32_t(order.KeptOf[j] < order.KeptOf[k]) + int32_t(order.KeptOf[j] == order.KeptOf[k] && j < k);
        order.SlotOf[k] = slot;
        order.LaneOf[slot] = k;
    }
    for (int g = 0; g < KernelGroups; ++g)
        order.Most[g] = order.KeptOf[order.LaneOf[g * Lanes + Lanes - 1]];
}

// Whether the kept terms, each fetched by its asset numbers, cost less than the full sum.
inline bool WorthSkipping(int32_t n, const TLaneOrder& order)
{
    int64_t terms = 0;
    for (int g = 0; g < KernelGroups; ++g)
        terms += int64_t(order.Most[g]) * (order.Most[g] - 1) / 2;
    return terms * GatheredTermCost < int64_t(KernelGroups) * n * (n - 1) / 2;
}

// Each portfolio's kept weights and asset numbers, in asset order, in its slot's column; zeros
// after its last, up to its group's largest count.
inline void CompactKept(int32_t n, const double* W, const TLaneOrder& order, const TKernelScratch& scratch)
{
    const int32_t words = (n + 63) / 64;
    for (int32_t slot = 0; slot < TileWidth; ++slot) {
        const int32_t k = order.LaneOf[slot];
        double* cw = scratch.KeptWeights + slot;
        int32_t* ca = scratch.KeptAssets + slot;
        for (int32_t word = 0; word < words; ++word)
            for (uint64_t bits = scratch.KeptBits[std::ptrdiff_t(word) * TileWidth + k]; bits != 0; bits &= bits - 1) {
                const int32_t i = 64 * word + __builtin_ctzll(bits);
                *cw = W[std::ptrdiff_t(i) * TileWidth + k];
                *ca = i;
                cw += TileWidth;
                ca += TileWidth;
            }
        for (int32_t p = order.KeptOf[k]; p < order.Most[slot / Lanes]; ++p, cw += TileWidth, ca += TileWidth) {
            *cw = 0.0;
            *ca = 0;
        }
    }
}

// The sums of each slot, and with Track the lowest partial sum each passed through, from the
// diagonal sums on: the kept terms in the loop's order.
template <bool Track>
inline void SumKeptTerms(const TKernelModel& model, const TLaneOrder& order, const TKernelScratch& scratch,
                         const TSums& sums, double* varOf, double* lowestOf)
{
    const double* S = model.Covariances;
    const int32_t stride = int32_t(model.CovarianceStride);
    const double* const lastRow = S + std::ptrdiff_t(model.Count - 1) * stride;
    for (int g = 0; g < KernelGroups; ++g) {
        VD var = Splat(0.0);
        for (int l = 0; l < Lanes; ++l) {
            const int32_t k = order.LaneOf[g * Lanes + l];
            var[l] = sums.Var[k / Lanes][k % Lanes];
        }
        VD lowest = var;
        const double* cw = scratch.KeptWeights + g * Lanes;
        const int32_t* ca = scratch.KeptAssets + g * Lanes;
        for (int32_t r = 1; r < order.Most[g]; ++r) {
            const VD twoWi = 2.0 * Load(cw + std::ptrdiff_t(r) * TileWidth);
            const double* rows[Lanes];
            for (int l = 0; l < Lanes; ++l)
                rows[l] = r < order.KeptOf[order.LaneOf[g * Lanes + l]]
                              ? S + std::ptrdiff_t(ca[std::ptrdiff_t(r) * TileWidth + l]) * stride
                              : lastRow;
            for (int32_t c = 0; c < r; ++c) {
                const VD s = Fetch(rows, ca + std::ptrdiff_t(c) * TileWidth);
                var = var + twoWi * Load(cw + std::ptrdiff_t(c) * TileWidth) * s;
                if constexpr (Track)
                    lowest = lowest < var ? lowest : var;  // a NaN is caught by the check's range test
            }
        }
        for (int l = 0; l < Lanes; ++l) {
            varOf[g * Lanes + l] = var[l];
            lowestOf[g * Lanes + l] = lowest[l];
        }
    }
}

// The check, lane by lane, back in lane order: every left-out term was absorbed. Puts the sums
// into sums.Var group by group and stops at the first group where that fails for some portfolio
// below count (the caller then sums from the diagonal again). Without negative covariances no
// partial sum is below the first, and lowestOf holds the diagonal sums.
inline bool AllAbsorbed(const TKeepBounds& bounds, const TLaneOrder& order, const double* varOf, const double* lowestOf,
                        int32_t count, TSums& sums)
{
    const VD zero = Splat(0.0);
    const VD infinity = Splat(__builtin_inf());
    for (int g = 0; g < KernelGroups; ++g) {
        VD var = zero, lowest = zero;
        for (int l = 0; l < Lanes; ++l) {
            const int32_t slot = order.SlotOf[g * Lanes + l];
            var[l] = varOf[slot];
            lowest[l] = lowestOf[slot];
        }
        const VM sure = (bounds.Bound[g] == zero) | ((lowest > zero) & (lowest < infinity) &
                                                     (bounds.Bound[g] * Splat(0x1p54) < ExponentFloor(lowest)));
        for (int l = 0; l < Lanes; ++l)
            if (g * Lanes + l < count && sure[l] == 0)
                return false;
        sums.Var[g] = var;
    }
    return true;
}

// The phases in turn. Returns Resum when some portfolio (below count) fails the check: the caller
// then sums the whole tile in full.
template <bool Track>
inline TSkipping SkippingLowerTriangle(const TKernelModel& model, const double* W, const TKernelScratch& scratch,
                                       int32_t count, TSums& sums)
{
    const int32_t n = model.Count;
    const TKeepBounds bounds = KeepBounds(model, sums);
    MarkKeptAssets(n, W, bounds, scratch.KeptBits);
    TLaneOrder order;
    OrderLanes(n, scratch.KeptBits, order);
    if (!WorthSkipping(n, order))
        return TSkipping::NotWorthIt;
    CompactKept(n, W, order, scratch);
    double varOf[TileWidth], lowestOf[TileWidth];
    SumKeptTerms<Track>(model, order, scratch, sums, varOf, lowestOf);
    return AllAbsorbed(bounds, order, varOf, lowestOf, count, sums) ? TSkipping::Done : TSkipping::Resum;
}

// Return and variance of the tile's portfolios, each lane's sums exactly the sequential loop's.
inline void Sums(const TKernelModel& model, const TKernelScratch& scratch, int32_t count, TSums& sums,
                 TKernelBlock& block)
{
    const double* W = scratch.Weights;
    for (int g = 0; g < KernelGroups; ++g)
        sums.Ret[g] = sums.Var[g] = sums.Largest[g] = Splat(0.0);
    if (!model.SkipAbsorbedTerms) {
        ReturnAndDiagonal<false>(model, W, sums);
        LowerTriangle(model, W, sums);
        return;
    }
    ReturnAndDiagonal<true>(model, W, sums);
    VD diagonal[KernelGroups];
    for (int g = 0; g < KernelGroups; ++g)
        diagonal[g] = sums.Var[g];
    const TSkipping done = model.NegativeCovariances ? SkippingLowerTriangle<true>(model, W, scratch, count, sums)
                                                     : SkippingLowerTriangle<false>(model, W, scratch, count, sums);
    if (done == TSkipping::Done) {
        ++block.SkippingTiles;
        return;
    }
    if (done == TSkipping::Resum)
        ++block.ResummedTiles;
    for (int g = 0; g < KernelGroups; ++g)
        sums.Var[g] = diagonal[g];
    LowerTriangle(model, W, sums);
}

// Return, variance, risk, Sharpe ratio and cell of the tile's portfolios, whose weights are in
// block.Scratch.Weights; the rest of the scratch serves the variance.
inline void Evaluate(const TKernelModel& model, int32_t first, int32_t count, VM* ok, TKernelBlock& block)
{
    TSums sums;
    Sums(model, block.Scratch, count, sums, block);
    const VD* ret = sums.Ret;
    const VD* var = sums.Var;

    const VD rf = Splat(model.RfDaily);
    const VD minY = Splat(model.ChartMinY);
    const VD invRangeY = Splat(model.ChartInvRangeY);
    const VD rowScale = Splat(model.RowScale);
    const VD pixelsPerUnitX = Splat(model.PixelsPerUnitX);
    const VD lastRow = Splat(double(model.MaxRow));
    const VD lastColumn = Splat(double(model.MaxColumn));
    const VD zero = Splat(0.0);
    const VD infinity = Splat(__builtin_inf());
    for (int g = 0; g < KernelGroups; ++g) {
        const VD sd = Sqrt(var[g]);
        const VD sharpe = (ret[g] - rf) / sd;
        const VD rowValue = (1.0 - (ret[g] - minY) * invRangeY) * rowScale;
        const VD columnValue = sd * pixelsPerUnitX;
        ok[g] &= (var[g] > zero) & (var[g] < infinity) & (ret[g] > -infinity) & (ret[g] < infinity) &
                 (sharpe > -infinity) & (sharpe < infinity) & (rowValue == rowValue) & (columnValue == columnValue);
        // Cells of lanes with a fault are never used; keep their conversions in range.
        const VI row = CellIndex(ok[g] != 0 ? rowValue : zero, lastRow);
        const VI column = CellIndex(ok[g] != 0 ? columnValue : zero, lastColumn);
        for (int l = 0; l < Lanes; ++l) {
            const int32_t k = g * Lanes + l;
            if (k >= count)
                break;
            block.Return[first + k] = ret[g][l];
            block.StdDev[first + k] = sd[l];
            block.Sharpe[first + k] = sharpe[l];
            block.Row[first + k] = row[l];
            block.Column[first + k] = column[l];
        }
    }
}

}  // namespace

void PELMORA_KERNEL_NAME(const TKernelModel& model, TKernelBlock& block)
{
    const int32_t n = model.Count;
    double* const W = block.Scratch.Weights;
    block.FirstHazard = block.Count;
    block.SkippingTiles = block.ResummedTiles = 0;
    for (int32_t first = 0; first < block.Count; first += TileWidth) {
        if (block.Abandon && __atomic_load_n(block.Abandon, __ATOMIC_RELAXED)) {
            block.FirstHazard = first;
            return;
        }
        const int32_t count = block.Count - first < TileWidth ? block.Count - first : TileWidth;
        VM ok[KernelGroups];
        for (int g = 0; g < KernelGroups; ++g)
            ok[g] = (VM){} == 0;
        if (block.Seeds) {
            RandomWeights(model, block.Seeds + first, count, W, ok);
        } else {
            block.Weights(block.WeightContext, first, count, W, TileWidth);
            // Lanes past the block's end hold no portfolio: give them finite weights.
            for (int32_t i = 0; i < n; ++i)
                for (int32_t k = count; k < TileWidth; ++k)
                    W[std::ptrdiff_t(i) * TileWidth + k] = 0.0;
        }
        Evaluate(model, first, count, ok, block);
        for (int32_t k = 0; k < count; ++k)
            if (ok[k / Lanes][k % Lanes] == 0) {
                block.FirstHazard = first + k;
                return;
            }
    }
}

TRoughVariance PELMORA_ROUGH_VARIANCE_NAME(const TKernelModel& model, const double* w)
{
    const int32_t n = model.Count;
    const double* S = model.Covariances;
    const std::ptrdiff_t stride = model.CovarianceStride;
    const VD sign = Splat(-0.0);
    TRoughVariance sums;
    for (int32_t i = 0; i < n; ++i) {
        const double wi = w[i];
        if (wi == 0.0)
            continue;
        const double* row = S + std::ptrdiff_t(i) * stride;
        // Row i's sum of w_j S_ij and of |w_j S_ij|, j < i: two registers of each, then the rest.
        VD sum[2] = {Splat(0.0), Splat(0.0)}, magnitude[2] = {Splat(0.0), Splat(0.0)};
        int32_t j = 0;
        for (; j + 2 * Lanes <= i; j += 2 * Lanes)
            for (int h = 0; h < 2; ++h) {
                const VD product = Load(w + j + h * Lanes) * Load(row + j + h * Lanes);
                sum[h] = sum[h] + product;
                magnitude[h] = magnitude[h] + (VD)((VM)product & ~(VM)sign);
            }
        double rowSum = 0.0, rowMagnitude = 0.0;
        for (int l = 0; l < Lanes; ++l) {
            rowSum = rowSum + (sum[0][l] + sum[1][l]);
            rowMagnitude = rowMagnitude + (magnitude[0][l] + magnitude[1][l]);
        }
        for (; j < i; ++j) {
            const double product = w[j] * row[j];
            rowSum = rowSum + product;
            rowMagnitude = rowMagnitude + __builtin_fabs(product);
        }
        const double diagonal = wi * wi * row[i];
        sums.Sum = sums.Sum + (diagonal + 2.0 * wi * rowSum);
        sums.Magnitude = sums.Magnitude + (__builtin_fabs(diagonal) + 2.0 * __builtin_fabs(wi) * rowMagnitude);
    }
    return sums;
}

}  // namespace pelmora
