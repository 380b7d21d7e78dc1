// What a mapping advised for large pages can hold resident, against a model of how
// the system backs it, tried at every place a large page can start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

namespace vuvuvu::platform {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kLarge = kLargePageBytes;

// Resident bytes of a mapping of `mapped` bytes whose first large page starts
// `firstLarge` bytes in, once its first `front` bytes and its last page are written:
// the pages before that large page are made present whole, a large page lying whole
// inside the mapping is present whole once any of it is written, any other page
// once written.
size_t Resident(size_t mapped, size_t firstLarge, size_t front) {
    size_t resident = 0;
    for (size_t at = 0; at < mapped;) {
        const bool inLarge = at >= firstLarge && (at - firstLarge) % kLarge == 0 && at + kLarge <= mapped;
        const size_t unit = inLarge ? kLarge : kPage;
        const bool written = at < front || at + unit >= mapped;
        const bool populated = at < firstLarge;
        if (written || populated) resident += unit;
        at += unit;
    }
    return resident;
}

size_t MostAnywhere(size_t mapped, size_t front) {
    size_t most = 0;
    for (size_t firstLarge = 0; firstLarge < kLarge; firstLarge += kPage)
        most = std::max(most, Resident(mapped, firstLarge, front));
    return most;
}

TEST(FbxPlatformMemory, AMappingIsChargedTheMostAnyPlacementHoldsAndLittleMore) {
    if (PageBytes() != kPage) GTEST_SKIP() << "the model is of 4 KiB pages";
    std::vector<size_t> mappings;
    for (size_t larges : {0, 1, 2, 3, 5})
        for (size_t pages : {1, 2, 17, 255, 256, 511}) mappings.push_back(larges * kLarge + pages * kPage);
    for (size_t larges : {2, 3, 6}) mappings.push_back(larges * kLarge);
    for (size_t mapped : mappings) {
        for (size_t front : {size_t{16}, size_t{4097}, kLarge - kPage, kLarge - 100, kLarge + 1,
                             2 * kLarge + 3 * kPage + 5, mapped - kPage - 1, mapped - 1, mapped}) {
            if (front == 0 || front > mapped) continue;
            const size_t most = MostAnywhere(mapped, front);
            const size_t charged = MostResident(mapped, front);
            SCOPED_TRACE(::testing::Message() << "mapped " << mapped << ", front " << front);
            EXPECT_GE(charged, most);
            EXPECT_LE(charged, most + kPage);
        }
    }
}

}  // namespace
}  // namespace vuvuvu::platform
