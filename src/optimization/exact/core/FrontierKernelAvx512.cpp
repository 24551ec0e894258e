// The free set's kernel with 8 doubles per register, for AVX-512. This file alone is built with -mavx512f
// (cmake/VectorKernels.cmake); the walk calls it only when the processor has AVX-512.
#define PELMORA_FRONTIER_LANES 8
#define PELMORA_FRONTIER_SUFFIX Avx512
#include "optimization/exact/core/FrontierKernelImpl.h"
