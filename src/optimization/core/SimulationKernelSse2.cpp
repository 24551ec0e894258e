// The simulation kernel with two portfolios per register: SSE2, which every x86-64 processor
// has (and plain vector code elsewhere). Built with the project's baseline flags.
#define PELMORA_KERNEL_LANES 2
#define PELMORA_KERNEL_NAME SimulationKernelSse2
#define PELMORA_ROUGH_VARIANCE_NAME RoughVarianceSse2
#include "optimization/core/SimulationKernelImpl.h"
