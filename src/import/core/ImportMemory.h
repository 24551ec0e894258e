#pragma once
// How much memory the data of an import takes, and how much of it this computer can spare, so
// that a worksheet too wide for the memory is refused before anything is allocated: the
// covariance and correlation matrices grow with the square of the asset count.
#include <cstdint>
#include <string>
#include <utility>

#include "model/AssetGroup.h"
#include "model/NumberFormat.h"

namespace pelmora {

// What an asset group of `assets` x `observations` holds (prices, returns, dates, means,
// covariances, correlations, weights) plus what computing its statistics takes on top.
uint64_t AssetGroupBytes(int64_t assets, int64_t observations);
// The same for a loaded group.
uint64_t AssetGroupBytes(const TAssetGroup& group);

// The physical memory of this computer; 0 when it cannot be told.
uint64_t PhysicalMemoryBytes();
// The memory limit of the control group this process runs in (a container, a service, a
// sandbox), read below `cgroupRoot` for the groups /proc/self/cgroup names in `membership`: the
// lowest limit of the group and every group above it up to the root (version 2: memory.max;
// version 1: memory/.../memory.limit_in_bytes and the hierarchical_memory_limit of
// memory.stat); 0 when there is none.
uint64_t ControlGroupMemoryLimit(const std::string& membership, const std::string& cgroupRoot = "/sys/fs/cgroup");
// What this process may use: the physical memory, or its control group's limit when that is
// lower; 0 when neither can be told.
uint64_t UsableMemoryBytes();
// What an import may take at most: half of the usable memory (no limit when that is unknown).
uint64_t DefaultImportMemoryLimit();

// Hands the memory that freed data leaves behind back to the system where the C library keeps it
// for later use (glibc's malloc_trim): after Clear all data the program should not stay as
// large as the data it held. Does nothing elsewhere.
void ReturnFreedMemory();

// "4.3 GB", "850 MB" (decimal units, the locale's separators); `extraDigits` more decimals.
std::string MemorySizeText(uint64_t bytes, const TFormatSettings& fs = FormatSettings(), int extraDigits = 0);
// Two sizes that a sentence compares, as MemorySizeText writes them, with one more digit (or as
// many as it takes) where the two would otherwise read the same.
std::pair<std::string, std::string> MemorySizeTexts(uint64_t first, uint64_t second,
                                                    const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
