// The pairwise statistics kernel with 4 pairs per register, for processors with AVX2. This file
// alone is built with -mavx2 (cmake/VectorKernels.cmake); the statistics call it only when the
// processor has AVX2.
#define PELMORA_PAIRWISE_LANES 4
#define PELMORA_CROSS_SUMS_NAME PairwiseCrossSumsAvx2
#define PELMORA_GAP_SUMS_NAME PairwiseGapSumsAvx2
#include "model/PairwiseKernelImpl.h"
