#pragma once
// The sums of the pairwise statistics (PairwiseStatistics.h), many pairs at once: one pair in
// each lane of a vector register, so that every sum is added in observation order exactly as
// one pair's plain loop adds it, with no fused multiply-add.
//
// One version per instruction set, each in a file of its own built for that set
// (PairwiseKernelSse2.cpp, PairwiseKernelAvx2.cpp, PairwiseKernelAvx512.cpp), chosen at run time
// as the simulation kernels are (optimization/core/SimulationKernel.h gives the rule). This
// header holds plain data only, so that it can be read by files built for different processors.
#include <cstddef>
#include <cstdint>

namespace pelmora {

// Partners whose sums one call takes side by side: a panel holds the values of PairwiseTile
// series, observation after observation (value of series p at observation t at [t * PairwiseTile
// + p]).
constexpr int32_t PairwiseTile = 8;

// Rows whose sums one pass of a version takes past the panels: about as many as its registers
// hold the sums of (rows x PairwiseTile partners) beside the partners and a row's value. More
// rows a pass means fewer passes of the panels through the cache, which is what bounds the work:
// the multiplications themselves are few per value read.
constexpr int32_t PairwiseRowsSse2 = 3;     // 16 registers of 2: 12 sums, 4 partners, one read twice
constexpr int32_t PairwiseRowsAvx2 = 6;     // 16 registers of 4: 12 sums, 2 partners
constexpr int32_t PairwiseRowsAvx512 = 12;  // 32 registers of 8: 12 sums, 1 partner
constexpr int32_t PairwiseMaxRows = 12;

// Adds to sums[r][i * PairwiseTile + p], for each of `rows` rows (at most the version's
// PairwiseRows...), each of `panels` panels (panel i at panel + i * panelStride) and each
// partner p of the panel, the products rowValues[t * rows + r] * panel[i * panelStride + t *
// PairwiseTile + p] for t = 0 ... count - 1, in that order. The rows' values are packed side by
// side, observation after observation, so that they stay in the cache while the panels stream by.
using TCrossSumsFunction = void (*)(const double* rowValues, int32_t rows, const double* panel,
                                    std::ptrdiff_t panelStride, int32_t panels, int32_t count, double* const* sums);

// The sums of the pairs of one series with gaps (NaN where a value is missing) and the panel's
// series, over observations 0 ... count - 1 at which both have a value, as one pair's plain loop
// takes them: Present, the number of such observations; SumJ, SumK, the sums of the row's and
// the partner's values; then, around the pairwise means SumJ / Present and SumK / Present, Sjj,
// Skk and Sjk, the sums of squared and crossed deviations. Lanes whose pairwise sample has fewer
// than two observations or an infinite sum have undefined deviation sums.
struct TGapSums {
    double Present[PairwiseTile];
    double SumJ[PairwiseTile], SumK[PairwiseTile];
    double Sjj[PairwiseTile], Skk[PairwiseTile], Sjk[PairwiseTile];
};
using TGapSumsFunction = void (*)(const double* rowValues, const double* panel, int32_t count, TGapSums& sums);

void PairwiseCrossSumsSse2(const double* rowValues, int32_t rows, const double* panel, std::ptrdiff_t panelStride,
                           int32_t panels, int32_t count, double* const* sums);
void PairwiseCrossSumsAvx2(const double* rowValues, int32_t rows, const double* panel, std::ptrdiff_t panelStride,
                           int32_t panels, int32_t count, double* const* sums);
void PairwiseCrossSumsAvx512(const double* rowValues, int32_t rows, const double* panel, std::ptrdiff_t panelStride,
                             int32_t panels, int32_t count, double* const* sums);
void PairwiseGapSumsSse2(const double* rowValues, const double* panel, int32_t count, TGapSums& sums);
void PairwiseGapSumsAvx2(const double* rowValues, const double* panel, int32_t count, TGapSums& sums);
void PairwiseGapSumsAvx512(const double* rowValues, const double* panel, int32_t count, TGapSums& sums);

}  // namespace pelmora
