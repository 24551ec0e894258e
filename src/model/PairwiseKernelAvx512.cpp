// The pairwise statistics kernel with 8 pairs per register, for processors with AVX-512. This file
// alone is built with -mavx512f (cmake/VectorKernels.cmake); the statistics call it only when the
// processor has AVX-512F.
#define PELMORA_PAIRWISE_LANES 8
#define PELMORA_CROSS_SUMS_NAME PairwiseCrossSumsAvx512
#define PELMORA_GAP_SUMS_NAME PairwiseGapSumsAvx512
#include "model/PairwiseKernelImpl.h"
