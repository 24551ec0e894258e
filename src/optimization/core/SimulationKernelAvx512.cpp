// The simulation kernel with eight portfolios per register, for processors with AVX-512. This
// file alone is built with -mavx512f (cmake/VectorKernels.cmake); the engine calls it only
// when the processor has AVX-512F.
#define PELMORA_KERNEL_LANES 8
#define PELMORA_KERNEL_NAME SimulationKernelAvx512
#define PELMORA_ROUGH_VARIANCE_NAME RoughVarianceAvx512
#include "optimization/core/SimulationKernelImpl.h"
