#pragma once
// The pairwise part of the asset group's statistics: the covariance and the correlation of every
// pair of assets over the observations at which both have a return.
#include <vector>

#include "model/Progress.h"
#include "model/RealMatrix.h"

namespace pelmora {

// For each pair j < k, in the order j ascending and, for each j, k ascending: the pairwise sample
// (observations where both returns are present, m of them), the pairwise means, the sums of
// squared and crossed deviations in observation order, the covariance (divisor m) into
// covariances[j][k] and [k][j], then the correlation (covariance over the product of the sample
// standard deviations, divisor m - 1) into correlations[j][k] and [k][j]; NaN into all four cells
// when m < 2. A pair whose sums overflow raises EOverflow, a pair whose standard deviations
// multiply to zero raises EInvalidOp after its covariance is written; every pair before it keeps
// its values and every later pair the values it had. The diagonals are not touched.
//
// The sums of many pairs are taken at once, on every processor core, and the pairs are then
// written in the order above, so results, faults and what a fault leaves behind are those of
// taking one pair after the other. Each pair adds its terms in observation order, with no fused
// multiply-add, so every value is bit for bit the plain formula's. `progress` hears of the pairs
// done (TProgressStage::Statistics) and may stop the work with EOperationCancelled; the pairs
// written until then are complete in both cells.
//
// The sums are taken by the kernel version `kernel` names (PairwiseKernelNames) when the processor
// can run it, otherwise by the one the environment variable PELMORA_STATISTICS_KERNEL names, or
// else the widest the processor can run; every version gives the same bits.
void CalculatePairwiseStatistics(const std::vector<const TRealMatrix*>& returns, TRealMatrix& covariances,
                                 TRealMatrix& correlations, TProgress* progress = nullptr,
                                 const char* kernel = nullptr);

// The asset group's statistics at once: asset after asset its mean return (means[i][0], as
// TRealMatrix::ColumnMean takes it), correlations[i][i] = 1 and its sample variance
// (covariances[i][i], the square of TRealMatrix::ColumnStdDevSample; EOverflow when that is
// infinite, with the assets before it written), then the pairs as CalculatePairwiseStatistics
// takes them. The same bits as those calls one after the other; a series' sums are taken once
// for both its own statistics and its pairs.
void CalculateAssetAndPairwiseStatistics(const std::vector<const TRealMatrix*>& returns, TRealMatrix& means,
                                         TRealMatrix& covariances, TRealMatrix& correlations,
                                         TProgress* progress = nullptr, const char* kernel = nullptr);

// The kernel versions, narrowest first: "sse2", "avx2", "avx512".
std::vector<const char*> PairwiseKernelNames();
// Whether this processor can run the version of that name.
bool PairwiseKernelSupported(const char* name);

// The memory the pairwise statistics of `assets` series of `observations` returns take while
// they are computed, on top of the two result matrices: the deviations in panels (and the returns
// too when some series has gaps), the sums of a band of pairs and its rows' deviations.
uint64_t PairwiseWorkingBytes(int64_t assets, int64_t observations);

}  // namespace pelmora
