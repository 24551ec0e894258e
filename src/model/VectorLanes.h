// The vector types and plain operations a kernel body works with, for PELMORA_VECTOR_LANES
// doubles per register (2, 4 or 8). Included once by each kernel body (SimulationKernelImpl.h,
// PairwiseKernelImpl.h) in a file built for one instruction set; everything here has internal
// linkage, so that no file's code stands in for another's.
#pragma once
#include <cstdint>

#ifndef PELMORA_VECTOR_LANES
#error "define PELMORA_VECTOR_LANES before including VectorLanes.h"
#endif

namespace pelmora {
namespace {

constexpr int Lanes = PELMORA_VECTOR_LANES;

typedef double VD __attribute__((vector_size(Lanes * sizeof(double))));
typedef int64_t VM __attribute__((vector_size(Lanes * sizeof(int64_t))));

inline VD Splat(double x)
{
#if PELMORA_VECTOR_LANES == 2
    return VD{x, x};
#elif PELMORA_VECTOR_LANES == 4
    return VD{x, x, x, x};
#elif PELMORA_VECTOR_LANES == 8
    return VD{x, x, x, x, x, x, x, x};
#else
#error "PELMORA_VECTOR_LANES must be 2, 4 or 8"
#endif
}

inline VD Load(const double* p)
{
    VD v = {};
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(double* p, VD v) { __builtin_memcpy(p, &v, sizeof v); }

}  // namespace
}  // namespace pelmora
