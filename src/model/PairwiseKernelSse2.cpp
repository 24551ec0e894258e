// The pairwise statistics kernel with 2 pairs per register, SSE2, which every x86-64 processor has
// (and plain vector code elsewhere). Built with the project's baseline flags.
#define PELMORA_PAIRWISE_LANES 2
#define PELMORA_CROSS_SUMS_NAME PairwiseCrossSumsSse2
#define PELMORA_GAP_SUMS_NAME PairwiseGapSumsSse2
#include "model/PairwiseKernelImpl.h"
