#pragma once
// How much memory the data of an import takes, and how much of it this computer can spare, so
// that a worksheet too wide for the memory is refused before anything is allocated: the
// covariance and correlation matrices grow with the square of the asset count. Reading the
// worksheet is counted against the same limit while its data grows.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "import/core/WorkbookError.h"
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

// A worksheet that would take more memory while it is read than the import may use.
class EImportMemoryError : public EWorkbookError {
public:
    // `subject` names what is read ("the worksheet 'Prices'"); reading it takes at least `need`
    // bytes, more than the `spare` bytes the import may use.
    EImportMemoryError(std::string subject, uint64_t need, uint64_t spare);

    std::string Subject;
    uint64_t Need;
    uint64_t Spare;
};

// The refusal: "Error: reading the worksheet 'Prices' would need at least 1.2 GB of memory,
// more than the 1.0 GB this computer can spare, please check your data".
std::string MemoryRefusalText(const EImportMemoryError& error, const TFormatSettings& fs = FormatSettings());

// The memory that reading one worksheet takes (the file or stream held whole, the texts, the
// cells and the table built from them), counted while it grows against what the import may use,
// so that a worksheet too large for the memory is refused while it is read, before the system
// runs out of memory.
class TMemoryBudget {
public:
    // `limit` bytes at most, for reading `subject` ("the worksheet 'Prices'").
    TMemoryBudget(uint64_t limit, std::string subject) : FLimit(limit), FSubject(std::move(subject)) {}

    // `bytes` more are about to be taken: EImportMemoryError, with nothing counted, when the
    // total would pass the limit.
    void Take(uint64_t bytes);
    // `bytes` taken before are free again.
    void Give(uint64_t bytes) { FUsed -= std::min(bytes, FUsed); }
    uint64_t Used() const { return FUsed; }

private:
    uint64_t FLimit;
    uint64_t FUsed = 0;
    std::string FSubject;
};

// What a text of `length` bytes takes in a growing list of texts: the string itself with the
// list's spare room, and its characters when they do not fit into the string.
constexpr uint64_t ListedTextBytes(std::size_t length)
{
    return 2 * sizeof(std::string) + (length >= sizeof(std::string) / 2 ? uint64_t(length) + 1 : 0);
}

}  // namespace pelmora
