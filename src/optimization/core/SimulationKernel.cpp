/*
 * Answers lookups over one table of simulation kernels, narrowest first, pairing each kernel with
 * its name, its required processor feature and its evaluation and rough-variance functions.
 * Lookups go by kernel or by name, and the default kernel is chosen once from the table and the
 * variable's name.
 */
#include "optimization/core/SimulationKernel.h"

#include "model/ProcessorFeatures.h"
#include "optimization/core/FastSimulation.h"

namespace pelmora {

namespace {

// Every kernel, narrowest first; PELMORA_SIMULATION_KERNEL names one by its Name.
constexpr TSimulationKernelEntry Kernels[] = {
    {TSimulationKernel::Sse2, "sse2", TProcessorFeature::Sse2, SimulationKernelSse2, RoughVarianceSse2},
    {TSimulationKernel::Avx2, "avx2", TProcessorFeature::Avx2, SimulationKernelAvx2, RoughVarianceAvx2},
    {TSimulationKernel::Avx512, "avx512", TProcessorFeature::Avx512F, SimulationKernelAvx512, RoughVarianceAvx512},
};

}  // namespace

const TSimulationKernelEntry& SimulationKernelEntry(TSimulationKernel kernel)
{
    for (const TSimulationKernelEntry& entry : Kernels)
        if (entry.Kernel == kernel)
            return entry;
    // A value matching no entry gets the first row, the SSE2 kernel.
    return Kernels[0];
}

std::vector<TSimulationKernel> AllSimulationKernels()
{
    std::vector<TSimulationKernel> all;
    for (const TSimulationKernelEntry& entry : Kernels)
        all.push_back(entry.Kernel);
    return all;
}

const char* SimulationKernelName(TSimulationKernel kernel) { return SimulationKernelEntry(kernel).Name; }

std::optional<TSimulationKernel> SimulationKernelNamed(const char* name)
{
    if (const TSimulationKernelEntry* entry = KernelNamed(Kernels, name))
        return entry->Kernel;
    return std::nullopt;
}

// Through SimulationKernelEntry, so an unlisted value is checked against the first row's feature.
bool SimulationKernelSupported(TSimulationKernel kernel) { return ProcessorHas(SimulationKernelEntry(kernel).Feature); }

TSimulationKernel DefaultSimulationKernel()
{
    // A static local is initialized once, on the first call; later changes to the variable go
    // unseen.
    static const TSimulationKernel chosen = ChooseKernel(Kernels, "PELMORA_SIMULATION_KERNEL").Kernel;
    return chosen;
}

}  // namespace pelmora
