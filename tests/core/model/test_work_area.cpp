// Work areas: small ones from the heap, large ones mapped on their own (large pages where the
// system gives them); either way every double asked for is there, aligned as promised, and
// let go when the area goes.
#include <gtest/gtest.h>

#include <cstdint>

#include "model/WorkArea.h"

using namespace pelmora;

TEST(WorkArea, EveryDoubleIsThereAndAligned)
{
    // Around the size from which areas are mapped (4 MB), a whole number of large pages and not,
    // and none at all.
    const std::size_t page = LargePageBytes / sizeof(double);
    for (const std::size_t count :
         {std::size_t(0), std::size_t(1), std::size_t(1000), 2 * page - 1, 2 * page, 2 * page + 1, 5 * page + 123}) {
        SCOPED_TRACE(count);
        TWorkArea area = AllocateWorkArea(count);
        ASSERT_NE(area.get(), nullptr);
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(area.get());
        EXPECT_EQ(at % (count * sizeof(double) >= 2 * LargePageBytes ? LargePageBytes : 64), 0u);
        for (std::size_t i = 0; i < count; ++i)
            area[i] = double(i);
        bool same = true;
        for (std::size_t i = 0; i < count; ++i)
            same = same && area[i] == double(i);
        EXPECT_TRUE(same);
    }
}
