// The converter's big lists take the scene library's allocator: memory running out
// there must surface as std::bad_alloc, which the run reports, never as a null list.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "converter/ConversionRecords.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace tarvik::testing {
namespace {

void* RefusingMalloc(size_t) {
    return nullptr;
}

TEST(LargeList, ListsKeepTheirItemsAcrossLargeBlocks) {
    // Past the size from which blocks are backed by large pages, grown twice.
    LargeList<int32_t> values;
    for (int32_t i = 0; i < (3 << 20); ++i) values.push_back(i * 7);
    int32_t wrong = 0;
    for (int32_t i = 0; i < (3 << 20); ++i) wrong += values[size_t(i)] != i * 7;
    EXPECT_EQ(wrong, 0);
    LargeList<ModelVertex> vertices(1000);
    EXPECT_EQ(vertices[999].boneIndex[3], -1);
}

// Room given for the most a list may take costs the line nothing until the items
// fill it: the line refuses the items only where they would pass it.
TEST(LargeList, TheLineCountsWhatTheItemsFillNotTheRoom) {
    constexpr size_t kMiB = size_t{1} << 20;
    vuvuvu::FbxMemoryLine line(int64_t(48 * kMiB));
    ASSERT_TRUE(line.IsOpen());
    {
        LargeList<int32_t> values;
        values.reserve(64 * kMiB);  // 256 MiB of room
        for (int32_t i = 0; i < (4 << 20); ++i) values.push_back(i);
        EXPECT_LT(line.Live(), int64_t(24 * kMiB));
        bool refused = false;
        try {
            for (;;) values.push_back(-1);
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_GT(values.size() * sizeof(int32_t), 32 * kMiB);
        EXPECT_EQ(values[(4 << 20) - 1], (4 << 20) - 1);
        EXPECT_LE(line.Peak(), line.Limit());
    }
    EXPECT_EQ(line.Live(), 0);
}

TEST(LargeList, RunningOutThrowsBadAlloc) {
    vuvuvu::FbxHandlerAllocator<uint64_t> allocator;
    // A count whose byte size overflows is refused before any handler sees it.
    EXPECT_THROW(static_cast<void>(allocator.allocate(SIZE_MAX / 4)), std::bad_alloc);
    const vuvuvu::FbxMemoryHandlers saved = vuvuvu::FbxGetMemoryHandlers();
    vuvuvu::FbxSetMemoryHandlers({RefusingMalloc, nullptr, nullptr, nullptr});
    bool thrown = false;
    try {
        LargeList<uint64_t> slots(1024, 0);
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    vuvuvu::FbxSetMemoryHandlers(saved);
    EXPECT_TRUE(thrown);
}

// A heap may answer null for 0 bytes (malloc may); the containers' allocator never
// asks it for 0, so an empty request still gets a block it can give back.
void* NullForNothingMalloc(size_t size) {
    return size == 0 ? nullptr : std::malloc(size);
}

TEST(LargeList, AnEmptyRequestStillGetsABlock) {
    vuvuvu::FbxHandlerAllocator<uint64_t> allocator;
    const vuvuvu::FbxMemoryHandlers saved = vuvuvu::FbxGetMemoryHandlers();
    vuvuvu::FbxSetMemoryHandlers({NullForNothingMalloc, nullptr, nullptr, nullptr});
    uint64_t* block = nullptr;
    EXPECT_NO_THROW(block = allocator.allocate(0));
    EXPECT_NE(block, nullptr);
    allocator.deallocate(block, 0);
    vuvuvu::FbxSetMemoryHandlers(saved);
}

}  // namespace
}  // namespace tarvik::testing
