#include "import/core/ImportMemory.h"

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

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
    return AssetGroupBytes(group.FCount, group.FDates.FRowCount) -
           PairwiseWorkingBytes(group.FCount, group.FDates.FRowCount);
}

uint64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

namespace {

// The number a control-group file holds; 0 for "max", a missing file or anything else.
uint64_t LimitInFile(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        return 0;  // beyond 64 bits: no limit worth the name
    }
}

// The lower of two limits where 0 means none.
uint64_t Lower(uint64_t a, uint64_t b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// The value of "hierarchical_memory_limit" in a version 1 memory.stat; 0 when there is none.
uint64_t HierarchicalLimit(const std::string& path)
{
    std::ifstream in(path);
    std::string key;
    std::string value;
    while (in >> key >> value) {
        if (key != "hierarchical_memory_limit")
            continue;
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        try {
            return std::stoull(value);
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

std::string ReadWholeText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

uint64_t ControlGroupMemoryLimit(const std::string& membership, const std::string& cgroupRoot)
{
    // Each line: "<id>:<controllers>:<path>"; version 2 has id 0 and no controllers. A limit
    // set on any group above the process's own holds for it too, so every folder from the
    // group's own up to the root counts; inside a container the group's own folder is usually
    // mounted as the root, which is then the last of them. Version 1 writes a huge number for
    // "no limit", and its memory.stat gives the lowest limit of the groups above as
    // hierarchical_memory_limit.
    constexpr uint64_t NoLimitV1 = uint64_t(1) << 62;
    const auto v1Limit = [](uint64_t value) { return value >= NoLimitV1 ? 0 : value; };
    uint64_t limit = 0;
    std::istringstream lines(membership);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const bool v2 = controllers.empty();
        if (!v2 && ("," + controllers + ",").find(",memory,") == std::string::npos)
            continue;
        std::string path = line.substr(second + 1);
        const std::string base = v2 ? cgroupRoot : cgroupRoot + "/memory";
        for (;;) {
            while (!path.empty() && path.back() == '/')
                path.pop_back();
            const std::string folder = base + path;
            if (v2) {
                limit = Lower(limit, LimitInFile(folder + "/memory.max"));
            } else {
                limit = Lower(limit, v1Limit(LimitInFile(folder + "/memory.limit_in_bytes")));
                limit = Lower(limit, v1Limit(HierarchicalLimit(folder + "/memory.stat")));
            }
            if (path.empty())
                break;
            path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
        }
    }
    return limit;
}

uint64_t UsableMemoryBytes()
{
    return Lower(PhysicalMemoryBytes(), ControlGroupMemoryLimit(ReadWholeText("/proc/self/cgroup")));
}

uint64_t DefaultImportMemoryLimit()
{
    const uint64_t usable = UsableMemoryBytes();
    return usable > 0 ? usable / 2 : std::numeric_limits<uint64_t>::max();
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::string MemorySizeText(uint64_t bytes, const TFormatSettings& fs, int extraDigits)
{
    if (bytes >= 1000000000)
        return FormatN(double(bytes) / 1e9, 1 + extraDigits, fs) + " GB";
    return FormatN(double(bytes) / 1e6, extraDigits, fs) + " MB";
}

std::pair<std::string, std::string> MemorySizeTexts(uint64_t first, uint64_t second, const TFormatSettings& fs)
{
    // Sizes in bytes differ by a digit at the ninth decimal of a GB at the latest.
    for (int extra = 0;; ++extra) {
        std::pair<std::string, std::string> texts{MemorySizeText(first, fs, extra), MemorySizeText(second, fs, extra)};
        if (texts.first != texts.second || first == second || extra == 9)
            return texts;
    }
}

namespace {

std::string RefusalText(const std::string& subject, uint64_t need, uint64_t spare, const TFormatSettings& fs)
{
    return "Error: reading " + subject + " would need at least " + MemorySizeText(need, fs) +
           " of memory, more than the " + MemorySizeText(spare, fs) +
           " this computer can spare, please check your data";
}

}  // namespace

EImportMemoryError::EImportMemoryError(std::string subject, uint64_t need, uint64_t spare)
    : EWorkbookError(RefusalText(subject, need, spare, FormatSettings())), Subject(std::move(subject)), Need(need),
      Spare(spare)
{}

std::string MemoryRefusalText(const EImportMemoryError& error, const TFormatSettings& fs)
{
    return RefusalText(error.Subject, error.Need, error.Spare, fs);
}

void TMemoryBudget::Take(uint64_t bytes)
{
    if (bytes > FLimit || FUsed > FLimit - bytes)
        throw EImportMemoryError(FSubject, FUsed + std::min(bytes, UINT64_MAX - FUsed), FLimit);
    FUsed += bytes;
}

}  // namespace pelmora
