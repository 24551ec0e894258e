// The body of a pairwise statistics kernel (PairwiseKernel.h), written once for any register
// width. Each kernel file defines PELMORA_PAIRWISE_LANES (doubles per register),
// PELMORA_CROSS_SUMS_NAME and PELMORA_GAP_SUMS_NAME (the functions it provides) and includes this
// file once. Apart from those functions everything here has internal linkage, and nothing from a
// library is instantiated, so that no code built for one processor can stand in for another
// file's.
//
// Each lane holds one pair and adds its terms in observation order; the build never contracts a
// multiplication and an addition. The pairs side by side are the parallelism: never the terms of
// one sum, whose order is fixed.
#include <cstddef>
#include <cstdint>

#include "model/PairwiseKernel.h"

#ifndef PELMORA_PAIRWISE_LANES
#error "define PELMORA_PAIRWISE_LANES before including PairwiseKernelImpl.h"
#endif

#define PELMORA_VECTOR_LANES PELMORA_PAIRWISE_LANES
#include "model/VectorLanes.h"

namespace pelmora {
namespace {

// Registers that hold the panel's partners.
constexpr int Parts = PairwiseTile / Lanes;
static_assert(Parts * Lanes == PairwiseTile, "a panel fills whole registers");
// Rows whose sums one pass over a panel carries in registers.
constexpr int RowGroup = Lanes == 2 ? PairwiseRowsSse2 : Lanes == 4 ? PairwiseRowsAvx2 : PairwiseRowsAvx512;
static_assert(RowGroup <= PairwiseMaxRows, "the driver packs at most PairwiseMaxRows rows");

// R rows against each panel in turn, the sums carried in registers over the whole stretch.
template <int R>
inline void CrossRows(const double* rowValues, const double* panel, std::ptrdiff_t panelStride, int32_t panels,
                      int32_t count, double* const* sums)
{
    for (int32_t i = 0; i < panels; ++i, panel += panelStride) {
        const std::ptrdiff_t offset = std::ptrdiff_t(i) * PairwiseTile;
        VD acc[R][Parts];
        for (int r = 0; r < R; ++r)
            for (int p = 0; p < Parts; ++p)
                acc[r][p] = Load(sums[r] + offset + p * Lanes);
        const double* row = rowValues;
        const double* values = panel;
        for (int32_t t = 0; t < count; ++t, row += R, values += PairwiseTile) {
            VD partner[Parts];
            for (int p = 0; p < Parts; ++p)
                partner[p] = Load(values + p * Lanes);
            for (int r = 0; r < R; ++r) {
                const VD x = Splat(row[r]);
                for (int p = 0; p < Parts; ++p)
                    acc[r][p] = acc[r][p] + x * partner[p];
            }
        }
        for (int r = 0; r < R; ++r)
            for (int p = 0; p < Parts; ++p)
                Store(sums[r] + offset + p * Lanes, acc[r][p]);
    }
}

// The call of CrossRows for R rows, R = 1 ... RowGroup.
template <int R>
inline void CrossRowsUpTo(int32_t rows, const double* rowValues, const double* panel, std::ptrdiff_t panelStride,
                          int32_t panels, int32_t count, double* const* sums)
{
    if constexpr (R > 1) {
        if (rows < R)
            return CrossRowsUpTo<R - 1>(rows, rowValues, panel, panelStride, panels, count, sums);
    }
    CrossRows<R>(rowValues, panel, panelStride, panels, count, sums);
}

// A NaN is the only value not equal to itself.
inline VM Present(VD x) { return (VM)(x == x); }

// Calls add(p, x, y, both) for each observation t in order and each register p of partners: x the
// row's value, y the partners', both where the two are present.
template <class TAdd>
inline void EachObservation(const double* rowValues, const double* panel, int32_t count, TAdd add)
{
    for (int32_t t = 0; t < count; ++t) {
        const VD x = Splat(rowValues[t]);
        const VM rowPresent = Present(x);
        for (int p = 0; p < Parts; ++p) {
            const VD y = Load(panel + std::ptrdiff_t(t) * PairwiseTile + p * Lanes);
            add(p, x, y, rowPresent & Present(y));
        }
    }
}

}  // namespace

void PELMORA_CROSS_SUMS_NAME(const double* rowValues, int32_t rows, const double* panel, std::ptrdiff_t panelStride,
                             int32_t panels, int32_t count, double* const* sums)
{
    if (rows >= 1 && rows <= RowGroup)
        CrossRowsUpTo<RowGroup>(rows, rowValues, panel, panelStride, panels, count, sums);
}

// Adding +0 where a pair has no observation leaves its sum as it is: a sum that starts at +0 is
// never -0, and every other value plus +0 is itself. So the lanes need no branches.
void PELMORA_GAP_SUMS_NAME(const double* rowValues, const double* panel, int32_t count, TGapSums& sums)
{
    const VD zero = Splat(0.0);
    const VD one = Splat(1.0);
    VD present[Parts], sumJ[Parts], sumK[Parts];
    for (int p = 0; p < Parts; ++p)
        present[p] = sumJ[p] = sumK[p] = zero;
    EachObservation(rowValues, panel, count, [&](int p, VD x, VD y, VM both) {
        present[p] = present[p] + (both ? one : zero);
        sumJ[p] = sumJ[p] + (both ? x : zero);
        sumK[p] = sumK[p] + (both ? y : zero);
    });
    VD meanJ[Parts], meanK[Parts], sjj[Parts], skk[Parts], sjk[Parts];
    for (int p = 0; p < Parts; ++p) {
        meanJ[p] = sumJ[p] / present[p];
        meanK[p] = sumK[p] / present[p];
        sjj[p] = skk[p] = sjk[p] = zero;
    }
    EachObservation(rowValues, panel, count, [&](int p, VD x, VD y, VM both) {
        const VD dj = x - meanJ[p];
        const VD dk = y - meanK[p];
        sjj[p] = sjj[p] + (both ? dj * dj : zero);
        skk[p] = skk[p] + (both ? dk * dk : zero);
        sjk[p] = sjk[p] + (both ? dj * dk : zero);
    });
    for (int p = 0; p < Parts; ++p) {
        Store(sums.Present + p * Lanes, present[p]);
        Store(sums.SumJ + p * Lanes, sumJ[p]);
        Store(sums.SumK + p * Lanes, sumK[p]);
        Store(sums.Sjj + p * Lanes, sjj[p]);
        Store(sums.Skk + p * Lanes, skk[p]);
        Store(sums.Sjk + p * Lanes, sjk[p]);
    }
}

}  // namespace pelmora
