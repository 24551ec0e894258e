// The pairwise kernel body with eight pairs per register and the AVX-512 version's rows, built
// with the baseline flags: the compiler carries each register in plain vector code, so that the
// widest version's logic runs in the tests on every processor (test_pairwise_kernel.cpp).
// Its vectors never cross a function of another file, so the note that their passing differs
// from code built for AVX-512 does not apply.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wpsabi"
#define PELMORA_PAIRWISE_LANES 8
#define PELMORA_CROSS_SUMS_NAME PairwiseCrossSumsWideForTests
#define PELMORA_GAP_SUMS_NAME PairwiseGapSumsWideForTests
#include "model/PairwiseKernelImpl.h"
