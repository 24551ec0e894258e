// The free set's kernel body with eight doubles per register, as the AVX-512 version has it,
// built with the baseline flags: the compiler carries each register in plain vector code, so that
// the widest version's logic runs in the tests on every processor (test_frontier_kernel.cpp).
// Its vectors never cross a function of another file, so the note that their passing differs
// from code built for AVX-512 does not apply.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wpsabi"
#define PELMORA_FRONTIER_LANES 8
#define PELMORA_FRONTIER_SUFFIX WideForTests
#include "optimization/exact/core/FrontierKernelImpl.h"
