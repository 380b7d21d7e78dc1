#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

namespace vuvuvu {
namespace {

using testing::FailingRealloc;

void* FailingMalloc(size_t) {
    return nullptr;
}
void* FailingCalloc(size_t, size_t) {
    return nullptr;
}
int gCountedMallocs = 0;
void* CountingMalloc(size_t size) {
    ++gCountedMallocs;
    return std::malloc(size);
}

int gCountedFrees = 0;
void CountingFree(void* block) {
    ++gCountedFrees;
    std::free(block);
}

// A handler of its own: every block a fresh mapping of its own, the size kept
// in front.
constexpr size_t kMappedPage = 4096;
int gMappedReallocs = 0;
void* MappingRealloc(void* block, size_t size) {
    ++gMappedReallocs;
    if (block) return nullptr;
    void* mapped =
        mmap(nullptr, size + kMappedPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    *static_cast<size_t*>(mapped) = size + kMappedPage;
    return static_cast<char*>(mapped) + kMappedPage;
}
void UnmappingFree(void* block) {
    char* mapped = static_cast<char*>(block) - kMappedPage;
    munmap(mapped, *reinterpret_cast<size_t*>(mapped));
}

// How many of the whole pages in [block, block + size) are present.
size_t ResidentPages(void* block, size_t size) {
    std::vector<unsigned char> present(size / kMappedPage);
    if (mincore(block, present.size() * kMappedPage, present.data()) != 0) return SIZE_MAX;
    size_t resident = 0;
    for (unsigned char page : present) resident += page & 1;
    return resident;
}

// Puts the default handlers back even when an expectation fails.
struct HandlerGuard {
    FbxMemoryHandlers before = FbxGetMemoryHandlers();
    ~HandlerGuard() { FbxSetMemoryHandlers(before); }
    // The handlers from before with some replaced.
    FbxMemoryHandlers With(FbxMallocHandler malloc, FbxCallocHandler calloc, FbxReallocHandler realloc,
                           FbxFreeHandler free) const {
        return {malloc ? malloc : before.malloc, calloc ? calloc : before.calloc,
                realloc ? realloc : before.realloc, free ? free : before.free};
    }
};

TEST(FbxMemory, CheckedSizeRefusesOverflow) {
    EXPECT_THROW(FbxCheckedSize(uint64_t{1} << 32, uint64_t{1} << 32), std::bad_alloc);
    EXPECT_THROW(FbxCheckedSize(UINT64_MAX, 2), std::bad_alloc);
    EXPECT_EQ(FbxCheckedSize(0, 8), 0u);
    EXPECT_EQ(FbxCheckedSize(12345, 1), 12345u);
    EXPECT_EQ(FbxCheckedSize(UINT64_MAX, 1), UINT64_MAX);
    EXPECT_THROW(FbxAllocPointerArray(UINT64_MAX / 4), std::bad_alloc);
}

TEST(FbxMemory, NullResultFromAnyHandlerThrowsAndOldBlockSurvives) {
    HandlerGuard guard;
    void* block = FbxAllocMemory(16);
    FbxSetMemoryHandlers(guard.With(&FailingMalloc, &FailingCalloc, &FailingRealloc, nullptr));
    EXPECT_THROW(FbxAllocMemory(8), std::bad_alloc);
    EXPECT_THROW(FbxAllocZeroed(2, 8), std::bad_alloc);
    EXPECT_THROW(FbxReallocMemory(block, 64), std::bad_alloc);
    EXPECT_THROW(FbxStrDup("x"), std::bad_alloc);
    FbxFreeMemory(block);  // still owned by us after the failed realloc
}

TEST(FbxMemory, ReplacedHandlerSeesAllocationsAndRestoreWorks) {
    HandlerGuard guard;
    gCountedMallocs = 0;
    const FbxMemoryHandlers previous = FbxGetMemoryHandlers();
    FbxSetMemoryHandlers(guard.With(&CountingMalloc, nullptr, nullptr, nullptr));
    char* copy = FbxStrDup("abc");
    EXPECT_EQ(gCountedMallocs, 1);
    FbxSetMemoryHandlers(previous);
    FbxFreeMemory(FbxAllocMemory(4));
    EXPECT_EQ(gCountedMallocs, 1);
    FbxFreeMemory(copy);
}

TEST(FbxMemory, NullSlotsFallBackToRuntime) {
    HandlerGuard guard;
    FbxSetMemoryHandlers({});
    auto* zeroed = static_cast<unsigned char*>(FbxAllocZeroed(4, 4));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(zeroed[i], 0);
    zeroed = static_cast<unsigned char*>(FbxReallocMemory(zeroed, 64));
    FbxFreeMemory(zeroed);
    FbxFreeMemory(FbxAllocMemory(0));
}

// Big blocks take the runtime's path with large-page advice: their bytes must be
// what the calls promise, through growth and shrinking, with default and null slots.
TEST(FbxMemory, LargeBlocksStartZeroedAndKeepTheirBytesThroughResizes) {
    HandlerGuard guard;
    for (bool nullSlots : {false, true}) {
        if (nullSlots) {
            FbxSetMemoryHandlers({});
        }
        const size_t big = size_t{6} << 20;
        auto* zeroed = static_cast<unsigned char*>(FbxAllocZeroed(big / 8, 8));
        size_t nonZero = 0;
        for (size_t i = 0; i < big; ++i) nonZero += zeroed[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        FbxFreeMemory(zeroed);

        auto* block = static_cast<uint32_t*>(FbxAllocMemory(big));
        for (size_t i = 0; i < big / 4; ++i) block[i] = uint32_t(i * 2654435761u);
        block = static_cast<uint32_t*>(FbxReallocMemory(block, 3 * big));
        size_t changed = 0;
        for (size_t i = 0; i < big / 4; ++i) changed += block[i] != uint32_t(i * 2654435761u);
        block = static_cast<uint32_t*>(FbxReallocMemory(block, 4096));
        for (size_t i = 0; i < 1024; ++i) changed += block[i] != uint32_t(i * 2654435761u);
        EXPECT_EQ(changed, 0u);
        FbxFreeMemory(block);
        EXPECT_THROW(FbxAllocZeroed(SIZE_MAX / 2, 4), std::bad_alloc);
    }
}

// A block to be written whole is an ordinary block, whatever its size: its bytes
// stay through growth, with default and null slots.
TEST(FbxMemory, BlocksToFillKeepTheirBytesThroughGrowth) {
    HandlerGuard guard;
    for (bool nullSlots : {false, true}) {
        if (nullSlots) {
            FbxSetMemoryHandlers(
                {FbxGetMemoryHandlers().malloc, FbxGetMemoryHandlers().calloc, nullptr, nullptr});
        }
        for (size_t size : {size_t{100}, size_t{256} << 10, size_t{6} << 20}) {
            auto* block = static_cast<uint32_t*>(FbxReallocMemoryToFill(nullptr, size));
            for (size_t i = 0; i < size / 4; ++i) block[i] = uint32_t(i * 2654435761u);
            block = static_cast<uint32_t*>(FbxReallocMemoryToFill(block, 2 * size));
            size_t changed = 0;
            for (size_t i = 0; i < size / 4; ++i) changed += block[i] != uint32_t(i * 2654435761u);
            EXPECT_EQ(changed, 0u) << size;
            FbxFreeMemory(block);
        }
    }
}

// The default handlers make a fresh block's pages present at once; a handler
// set by a caller gets the plain call and its memory is left as it gave it.
TEST(FbxMemory, OnlyTheDefaultHandlersMakeABlockToFillPresent) {
    HandlerGuard guard;
    const size_t size = size_t{1} << 20;
    gMappedReallocs = 0;
    FbxSetMemoryHandlers(guard.With(nullptr, nullptr, &MappingRealloc, &UnmappingFree));
    void* block = FbxReallocMemoryToFill(nullptr, size);
    EXPECT_EQ(gMappedReallocs, 1);
    EXPECT_EQ(ResidentPages(block, size), 0u);
    FbxFreeMemory(block);
    FbxSetMemoryHandlers(guard.With(nullptr, nullptr, &FailingRealloc, &UnmappingFree));
    EXPECT_THROW(FbxReallocMemoryToFill(nullptr, size), std::bad_alloc);

    // A fresh mapping of the platform's own, made present the same way.
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    EXPECT_EQ(ResidentPages(mapped, size), 0u);
    platform::PopulateBlock(mapped, size);
    const size_t resident = ResidentPages(mapped, size);
    munmap(mapped, size);
    if (resident == 0) GTEST_SKIP() << "the system cannot make pages present ahead";
    EXPECT_EQ(resident, size / kMappedPage);

    FbxSetMemoryHandlers(guard.before);
    auto* filled = static_cast<char*>(FbxReallocMemoryToFill(nullptr, size));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(filled) + kMappedPage - 1) & ~(kMappedPage - 1);
    const size_t wholePages = (reinterpret_cast<uintptr_t>(filled) + size - first) / kMappedPage;
    EXPECT_EQ(ResidentPages(reinterpret_cast<void*>(first), wholePages * kMappedPage), wholePages);
    FbxFreeMemory(filled);
}

// A large block is filled from its start: the small pages before its first
// large page are there at once.
TEST(FbxMemory, LargeBlockStartsPresentUpToItsFirstLargePage) {
    const size_t size = size_t{6} << 20;
    auto* block = static_cast<char*>(FbxAllocMemory(size));
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kMappedPage - 1) & ~(kMappedPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    const size_t pages = (end - first) / kMappedPage;
    const size_t resident =
        pages > 0 ? ResidentPages(reinterpret_cast<void*>(first), pages * kMappedPage) : 0;
    FbxFreeMemory(block);
    if (pages == 0) GTEST_SKIP() << "the block starts on a large page";
    if (resident == 0) GTEST_SKIP() << "the system cannot make pages present ahead";
    EXPECT_EQ(resident, pages);
}

// A block of 32 MB and more comes with as much room again, which takes no
// memory until written: it grows into it where it is, up to twice its size,
// and moves with its bytes past that. Small blocks and blocks from a replaced
// handler never claim the room.
TEST(FbxMemory, LargeBlocksGrowInPlaceIntoTheirRoom) {
    HandlerGuard guard;
    const size_t size = size_t{40} << 20;
    for (bool zeroed : {false, true}) {
        auto* block = static_cast<uint32_t*>(zeroed ? FbxAllocZeroed(size / 4, 4) : FbxAllocMemory(size));
        for (size_t i = 0; i < size / 4; i += 1024) block[i] = uint32_t(i * 2654435761u);
        // Past the large page the last written bytes may lie on.
        constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
        const uintptr_t room = (reinterpret_cast<uintptr_t>(block) + size + kLargePage) & ~(kLargePage - 1);
        const size_t spare = ResidentPages(reinterpret_cast<void*>(room), size / 2);
        EXPECT_EQ(spare, 0u);
        EXPECT_TRUE(FbxGrowsInPlace(block, 2 * size));
        EXPECT_FALSE(FbxGrowsInPlace(block, 2 * size + 4096));
        auto* grown = static_cast<uint32_t*>(FbxReallocMemory(block, 3 * size / 2));
        EXPECT_EQ(grown, block);
        grown[3 * size / 8 - 1] = 7;  // the room is the block's own
        auto* moved = static_cast<uint32_t*>(FbxReallocMemory(grown, 3 * size));
        size_t changed = moved[3 * size / 8 - 1] != 7;
        for (size_t i = 0; i < size / 4; i += 1024) changed += moved[i] != uint32_t(i * 2654435761u);
        EXPECT_EQ(changed, 0u);
        FbxFreeMemory(moved);
    }
    void* small = FbxAllocMemory(size_t{8} << 20);
    EXPECT_FALSE(FbxGrowsInPlace(small, size_t{9} << 20));
    EXPECT_FALSE(FbxGrowsInPlace(nullptr, size));
    FbxFreeMemory(small);
    void* block = FbxAllocMemory(size);
    FbxSetMemoryHandlers(guard.With(nullptr, nullptr, &FailingRealloc, nullptr));
    EXPECT_FALSE(FbxGrowsInPlace(block, size + 4096));
    FbxSetMemoryHandlers(guard.before);
    FbxFreeMemory(block);
}

TEST(FbxMemory, FreeHelpersAcceptNull) {
    FbxFreeMemory(nullptr);
    char* slot = nullptr;
    FbxFreeAndClear(slot);
    EXPECT_EQ(slot, nullptr);
    slot = FbxStrDup("");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot[0], '\0');
    FbxFreeAndClear(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(FbxStrDup(nullptr), nullptr);
    FbxFreeIfSet(nullptr);
}

// The runtime frees a block resized to no bytes and answers null: freed once, whether
// that null reads as a refusal or not (the sanitizer build catches a second free).
TEST(FbxMemory, ResizeToNoBytesFreesTheBlockOnce) {
    void* block = FbxAllocMemory(16);
    try {
        FbxFreeMemory(FbxReallocMemory(block, 0));
    } catch (const std::bad_alloc&) {
    }
}

TEST(FbxItemArena, GrowsByAnEighthOfWhatItHolds) {
    FbxItemArena arena(48, 32);
    // reserved items after the n-th single-item request
    const struct {
        int request;
        uint64_t reserved;
    } steps[] = {{32, 32}, {33, 36}, {36, 36}, {37, 40}, {40, 40}, {41, 45}, {46, 50}};
    int made = 0;
    char* previous = nullptr;
    for (const auto& step : steps) {
        while (made < step.request) {
            char* item = static_cast<char*>(arena.Allocate(1));
            if (previous && made < 32) {
                EXPECT_EQ(item, previous + 48);
            }
            previous = item;
            ++made;
        }
        EXPECT_EQ(arena.ReservedItems(), step.reserved) << "after request " << step.request;
    }
}

TEST(FbxItemArena, FirstRequestAddsTwoItemsAndLargeRequestsGetTheirOwnChunk) {
    FbxItemArena empty(16);
    empty.Allocate(1);
    EXPECT_EQ(empty.ReservedItems(), 2u);

    FbxItemArena arena(8, 32);
    arena.Allocate(100);
    EXPECT_EQ(arena.ReservedItems(), 132u);
    // The large request left the first chunk whole: its 32 items fit without growth.
    arena.Allocate(32);
    EXPECT_EQ(arena.ReservedItems(), 132u);
    // Both chunks are full: the next request grows by an eighth of 132.
    arena.Allocate(1);
    EXPECT_EQ(arena.ReservedItems(), 148u);
}

struct Base {
    virtual ~Base() = default;
};

struct Made : Base {
    // Throws for a negative value; counts destructions in the given counter.
    Made(int value, int& destroyed) : value(value), destroyed(destroyed) {
        if (value < 0) throw std::bad_alloc();
    }
    ~Made() override { ++destroyed; }
    int value;
    int& destroyed;
};

TEST(FbxMemory, NewAndDeleteGoThroughTheHandlersAndFreeOnAThrowingConstructor) {
    HandlerGuard guard;
    FbxSetMemoryHandlers(guard.With(&CountingMalloc, nullptr, nullptr, &CountingFree));
    gCountedMallocs = 0;
    gCountedFrees = 0;
    int destroyed = 0;

    Made* made = FbxNew<Made>(7, destroyed);
    EXPECT_EQ(made->value, 7);
    EXPECT_EQ(&made->destroyed, &destroyed);
    FbxDelete(static_cast<Base*>(made));  // the virtual destructor reaches the whole object
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(gCountedMallocs, 1);
    EXPECT_EQ(gCountedFrees, 1);

    EXPECT_THROW(FbxNew<Made>(-1, destroyed), std::bad_alloc);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(gCountedMallocs, 2);
    EXPECT_EQ(gCountedFrees, 2);

    FbxDelete(static_cast<Made*>(nullptr));
    EXPECT_EQ(gCountedFrees, 2);
}

TEST(FbxOwned, OwnersFreeThroughTheHandlersWhenTheyLeaveScope) {
    HandlerGuard guard;
    FbxSetMemoryHandlers(guard.With(&CountingMalloc, nullptr, nullptr, &CountingFree));
    gCountedMallocs = 0;
    gCountedFrees = 0;
    int destroyed = 0;
    {
        FbxOwned<Base> owner = FbxMakeOwned<Made>(3, destroyed);  // held through its base
        FbxOwnedBlock<char> block(static_cast<char*>(FbxAllocBytes(16)));
        FbxOwned<Made> empty;
        EXPECT_EQ(gCountedMallocs, 2);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(gCountedFrees, 2);
}

}  // namespace
}  // namespace vuvuvu
