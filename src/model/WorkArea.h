#pragma once
// Work areas of tens of megabytes: the pairwise statistics' panels, the frontier's n x n factors.
// The system is asked to back them with large pages where it can (on Linux, when transparent
// huge pages are left to the program): taking such memory page by page as it is first written,
// and reaching across its columns through the processor's small-page translations, costs a
// tenth or more of the work on it at a thousand assets.
#include <cstddef>
#include <memory>

namespace pelmora {

constexpr std::size_t LargePageBytes = std::size_t(2) << 20;

struct TFreeWorkArea {
    std::size_t MappedBytes = 0;  // 0: from the heap
    void operator()(double* area) const;
};
using TWorkArea = std::unique_ptr<double[], TFreeWorkArea>;

// Room for `count` doubles, aligned to a large page when it is large (else to 64 bytes); their
// values are whatever the system leaves (zero for fresh pages, anything for reused ones). Throws
// std::bad_alloc when there is no room.
TWorkArea AllocateWorkArea(std::size_t count);

}  // namespace pelmora
