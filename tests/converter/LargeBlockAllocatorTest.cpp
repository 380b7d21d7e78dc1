// The converter's big lists take the scene library's allocator: memory running out
// there must surface as std::bad_alloc, which the run reports, never as a null list.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "converter/ConversionRecords.h"
#include "vuvuvu/base/FbxMemory.h"

namespace tarvik::testing {
namespace {

void* RefusingMalloc(size_t) {
    return nullptr;
}

TEST(LargeBlockAllocator, ListsKeepTheirItemsAcrossLargeBlocks) {
    // Past the size from which blocks are backed by large pages, grown twice.
    LargeList<int32_t> values;
    for (int32_t i = 0; i < (3 << 20); ++i) values.push_back(i * 7);
    int32_t wrong = 0;
    for (int32_t i = 0; i < (3 << 20); ++i) wrong += values[size_t(i)] != i * 7;
    EXPECT_EQ(wrong, 0);
    LargeList<ModelVertex> vertices(1000);
    EXPECT_EQ(vertices[999].boneIndex[3], -1);
}

TEST(LargeBlockAllocator, RunningOutThrowsBadAlloc) {
    LargeBlockAllocator<uint64_t> allocator;
    // A count whose byte size overflows is refused before any handler sees it.
    EXPECT_THROW(static_cast<void>(allocator.allocate(SIZE_MAX / 4)), std::bad_alloc);
    const vuvuvu::FbxMallocHandler saved = vuvuvu::FbxSetMallocHandler(RefusingMalloc);
    bool thrown = false;
    try {
        LargeList<uint64_t> slots(1024, 0);
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    vuvuvu::FbxSetMallocHandler(saved);
    EXPECT_TRUE(thrown);
}

}  // namespace
}  // namespace tarvik::testing
