#include "model/WorkArea.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace pelmora {

// Below this size an area takes its pages from the heap as any other memory: one large page
// would be mostly unused, and taking fresh memory from the system at every call costs more
// than the larger pages save.
constexpr std::size_t MappedFrom = 2 * LargePageBytes;

void TFreeWorkArea::operator()(double* area) const
{
#ifdef MADV_HUGEPAGE
    if (MappedBytes > 0) {
        munmap(area, MappedBytes);
        return;
    }
#endif
    std::free(area);
}

TWorkArea AllocateWorkArea(std::size_t count)
{
    const std::size_t bytes = std::max<std::size_t>(count * sizeof(double), 1);
#ifdef MADV_HUGEPAGE
    // A mapping of its own, so that the advice ends with it and the memory goes back to the
    // system when it is let go: advice on the heap would stay with whatever is put there next.
    if (bytes >= MappedFrom) {
        const std::size_t rounded = (bytes + LargePageBytes - 1) / LargePageBytes * LargePageBytes;
        void* mapped =
            mmap(nullptr, rounded + LargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        // The aligned part, the rest given back.
        const std::uintptr_t start = std::uintptr_t(mapped);
        const std::uintptr_t aligned = (start + LargePageBytes - 1) / LargePageBytes * LargePageBytes;
        if (aligned > start)
            munmap(mapped, aligned - start);
        if (const std::size_t after = LargePageBytes - (aligned - start); after > 0)
            munmap(reinterpret_cast<void*>(aligned + rounded), after);
        madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);  // a hint: else the pages are small
        return TWorkArea(reinterpret_cast<double*>(aligned), TFreeWorkArea{rounded});
    }
#endif
    // Where no mapping of its own is taken, a large area still starts on a large page.
    const std::size_t alignment = bytes >= MappedFrom ? LargePageBytes : 64;
    void* area = std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (!area)
        throw std::bad_alloc();
    return TWorkArea(static_cast<double*>(area), TFreeWorkArea{0});
}

}  // namespace pelmora
