// The free set's kernel with 4 doubles per register, for AVX2. This file alone is built with -mavx2
// (cmake/VectorKernels.cmake); the walk calls it only when the processor has AVX2.
#define PELMORA_FRONTIER_LANES 4
#define PELMORA_FRONTIER_SUFFIX Avx2
#include "optimization/exact/core/FrontierKernelImpl.h"
