// The simulation kernel with four portfolios per register, for processors with AVX2. This file
// alone is built with -mavx2 (cmake/VectorKernels.cmake); the engine calls it only when the
// processor has AVX2.
#define PELMORA_KERNEL_LANES 4
#define PELMORA_KERNEL_NAME SimulationKernelAvx2
#define PELMORA_ROUGH_VARIANCE_NAME RoughVarianceAvx2
#include "optimization/core/SimulationKernelImpl.h"
