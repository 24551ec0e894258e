#pragma once
// What the processor offers to vector code, and the choice between the versions of a kernel
// built for different instruction sets. Every table of such versions (the simulation kernels,
// the pairwise statistics' kernels) is chosen the same way: the version an environment variable
// names when the processor can run it, otherwise the widest one it can. Tests force each version
// the processor has in turn; every version gives the same bits.
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace pelmora {

enum class TProcessorFeature { Sse2, Avx2, Avx512F };

// Whether this processor and its operating system can run code built for the feature. Off x86
// only Sse2 holds: it then stands for the plain vector code of the narrowest version.
bool ProcessorHas(TProcessorFeature feature);

// A table of kernel versions lists its entries narrowest first, the first one runnable on every
// processor; each entry has a Name and the Feature it needs.
template <class TEntry, std::size_t N>
const TEntry* KernelNamed(const TEntry (&table)[N], const char* name)
{
    for (const TEntry& entry : table)
        if (name && std::strcmp(name, entry.Name) == 0)
            return &entry;
    return nullptr;
}

// The entry the environment variable `variable` names when the processor can run it, otherwise
// the widest one it can run.
template <class TEntry, std::size_t N>
const TEntry& ChooseKernel(const TEntry (&table)[N], const char* variable)
{
    const TEntry* named = KernelNamed(table, std::getenv(variable));
    if (named && ProcessorHas(named->Feature))
        return *named;
    const TEntry* widest = &table[0];
    for (const TEntry& entry : table)
        if (ProcessorHas(entry.Feature))
            widest = &entry;
    return *widest;
}

}  // namespace pelmora
