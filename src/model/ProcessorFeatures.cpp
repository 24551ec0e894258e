#include "model/ProcessorFeatures.h"

namespace pelmora {

bool ProcessorHas(TProcessorFeature feature)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    switch (feature) {
    case TProcessorFeature::Sse2:
        return __builtin_cpu_supports("sse2");
    case TProcessorFeature::Avx2:
        return __builtin_cpu_supports("avx2");
    case TProcessorFeature::Avx512F:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return feature == TProcessorFeature::Sse2;
#endif
}

}  // namespace pelmora
