/*
 * Holds the kernel table, narrowest first, and resolves which version runs. A version forced
 * through UseFrontierKernel wins; otherwise the choice ChooseKernel makes from the table and
 * PELMORA_FRONTIER_KERNEL is taken on the first such call and kept. RunnableFrontierKernels
 * filters the same table by processor support.
 */
#include "optimization/exact/core/FrontierKernel.h"

#include <atomic>

namespace pelmora {

namespace {

// Every version, narrowest first.
constexpr TFrontierKernel Kernels[] = {
    {"sse2", TProcessorFeature::Sse2, FrontierForwardSse2, FrontierBackwardSse2, FrontierForwardTwoSse2,
     FrontierBackwardTwoSse2, FrontierTimesSse2, FrontierTimesTwoSse2, FrontierCholeskySse2, FrontierRotateSse2,
     FrontierRotatePlaneSse2, FrontierSubtractProductsSse2},
    {"avx2", TProcessorFeature::Avx2, FrontierForwardAvx2, FrontierBackwardAvx2, FrontierForwardTwoAvx2,
     FrontierBackwardTwoAvx2, FrontierTimesAvx2, FrontierTimesTwoAvx2, FrontierCholeskyAvx2, FrontierRotateAvx2,
     FrontierRotatePlaneAvx2, FrontierSubtractProductsAvx2},
    {"avx512", TProcessorFeature::Avx512F, FrontierForwardAvx512, FrontierBackwardAvx512, FrontierForwardTwoAvx512,
     FrontierBackwardTwoAvx512, FrontierTimesAvx512, FrontierTimesTwoAvx512, FrontierCholeskyAvx512,
     FrontierRotateAvx512, FrontierRotatePlaneAvx512, FrontierSubtractProductsAvx512},
};

// Null means no override, so FrontierKernel falls back to the cached choice.
std::atomic<const TFrontierKernel*> Forced{nullptr};

}  // namespace

const TFrontierKernel& FrontierKernel()
{
    if (const TFrontierKernel* forced = Forced.load(std::memory_order_relaxed))
        return *forced;
    // Initialised once, on the first call without an override; the language makes that
    // initialisation happen once even across threads.
    static const TFrontierKernel& chosen = ChooseKernel(Kernels, "PELMORA_FRONTIER_KERNEL");
    return chosen;
}

std::vector<const TFrontierKernel*> RunnableFrontierKernels()
{
    std::vector<const TFrontierKernel*> runnable;
    // Walking the table in order keeps the result narrowest first.
    for (const TFrontierKernel& kernel : Kernels)
        if (ProcessorHas(kernel.Feature))
            runnable.push_back(&kernel);
    return runnable;
}

void UseFrontierKernel(const TFrontierKernel* kernel) { Forced.store(kernel, std::memory_order_relaxed); }

}  // namespace pelmora
