// The free set's kernel with 2 doubles per register, for the baseline's SSE2 (every x86-64 processor).
#define PELMORA_FRONTIER_LANES 2
#define PELMORA_FRONTIER_SUFFIX Sse2
#include "optimization/exact/core/FrontierKernelImpl.h"
