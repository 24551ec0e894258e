#include "import/core/ImportMemory.h"

#include <unistd.h>

#include <limits>

#include "model/PairwiseStatistics.h"

namespace pelmora {

uint64_t AssetGroupBytes(int64_t assets, int64_t observations)
{
    const uint64_t n = uint64_t(std::max<int64_t>(assets, 0));
    const uint64_t t = uint64_t(std::max<int64_t>(observations, 0));
    // Each asset: the object, its name and two series, each a block of its own on the heap.
    const uint64_t perAsset = sizeof(TAsset) + sizeof(void*) + 3 * 32 + 2 * t * sizeof(double);
    return n * perAsset + t * sizeof(double) + n * sizeof(double) + 2 * n * n * sizeof(double) +
           2 * n * sizeof(double) + PairwiseWorkingBytes(int64_t(n), int64_t(t));
}

uint64_t AssetGroupBytes(const TAssetGroup& group)
{
    if (group.FCount == 0)
        return 0;
    return AssetGroupBytes(group.FCount, group.FDates.FRowCount) - PairwiseWorkingBytes(group.FCount, group.FDates.FRowCount);
}

uint64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

uint64_t DefaultImportMemoryLimit()
{
    const uint64_t physical = PhysicalMemoryBytes();
    return physical > 0 ? physical / 2 : std::numeric_limits<uint64_t>::max();
}

std::string MemorySizeText(uint64_t bytes, const TFormatSettings& fs)
{
    if (bytes >= 1000000000)
        return FormatN(double(bytes) / 1e9, 1, fs) + " GB";
    return FormatN(double(bytes) / 1e6, 0, fs) + " MB";
}

}  // namespace pelmora
