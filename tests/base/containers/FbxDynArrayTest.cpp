/*
 * Exercises a growable array whose element count and capacity are 32-bit, checking after each
 * operation the items, the count and the capacity, since the exact capacity is part of what
 * callers rely on. Most tests run a table of steps or cases through one loop. In the step tables a
 * single array carries over from row to row, so the order of the rows matters, while the case
 * tables start afresh each time. The later tests swap the memory handlers, limit allocation or
 * place the array in a stack buffer, to pin down what it holds when a block cannot be had or is
 * not its own.
 */
#include "vuvuvu/base/containers/FbxDynArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace vuvuvu {
namespace {

using testing::FailingRealloc;

// Copies the array into a vector so that one EXPECT_EQ compares both length and contents. It is
// also used on null arrays, so begin() and end() must then give an empty range.
template <typename T>
std::vector<T> Items(const FbxDynArray<T>& array) {
    return std::vector<T>(array.begin(), array.end());
}

TEST(FbxDynArrayTest, AppendGrowsByDoublingFromOne) {
    FbxDynArray<int32_t> array;
    EXPECT_TRUE(array.IsNull());
    EXPECT_EQ(array.Count(), 0);
    const struct {
        int32_t index;
        int32_t capacity;
    } steps[] = {{0, 1}, {1, 2}, {2, 4}, {3, 4}, {4, 8}, {7, 8}, {8, 16}};
    int32_t next = 0;
    // The table lists only the indices worth checking, and the inner loop appends the ones
    // between. Going from index 4 to index 7, it adds 5 and 6 unchecked, and capacity must still
    // be 8.
    for (const auto& step : steps) {
        while (next < step.index) array.AppendInt(next++);
        EXPECT_EQ(array.AppendInt(next), step.index);
        ++next;
        EXPECT_EQ(array.Capacity(), step.capacity) << "after appending index " << step.index;
        EXPECT_EQ(array.Count(), step.index + 1);
    }
    for (int32_t i = 0; i < array.Count(); ++i) EXPECT_EQ(array[i], i);
}

TEST(FbxDynArrayTest, AppendOfOwnItemSurvivesTheMove) {
    // Full arrays of every capacity up to 16: the block moves on each of these appends.
    for (int32_t size : {1, 2, 4, 8, 16}) {
        FbxDynArray<double> array;
        for (int32_t i = 0; i < size; ++i) array.AppendDouble(1.5 + i);
        ASSERT_EQ(array.Count(), array.Capacity());
        // The argument may refer into the very block that growth is about to replace, so its value
        // has to be taken before the old block goes away.
        array.AppendDouble(array[0]);
        // With size 1 the array is full again here (count 2, capacity 2), so the insert grows it
        // once more. With size 2 it holds 3 of 4, and the items only shift up inside the block.
        array.InsertAt(0, array[size]);  // the copy just appended, read while moving again
        EXPECT_EQ(array[size + 1], 1.5);
        EXPECT_EQ(array[0], 1.5);
    }
}

// An index past the end is clamped to the count, so 5 on three items inserts at 3. A negative
// index is refused with -1 and changes nothing, not even a null array's capacity. A full block of
// 4 goes to 5 with growByOne and to 8 without it.
TEST(FbxDynArrayTest, InsertClampsIndexAndGrows) {
    const struct {
        std::vector<int64_t> items;
        int32_t reserve;  // capacity before the insert, 0 for a null array
        int32_t index;
        bool growByOne;
        int32_t expectedIndex;
        std::vector<int64_t> expectedItems;
        int32_t expectedCapacity;
    } cases[] = {
        {{}, 0, 0, false, 0, {9}, 1},
        {{}, 0, 3, true, 0, {9}, 1},
        {{}, 0, -1, false, -1, {}, 0},
        {{1, 2, 3}, 4, 5, false, 3, {1, 2, 3, 9}, 4},
        {{1, 2, 3}, 4, -1, false, -1, {1, 2, 3}, 4},
        {{1, 2, 3}, 4, 0, false, 0, {9, 1, 2, 3}, 4},
        {{1, 2, 3}, 4, 1, false, 1, {1, 9, 2, 3}, 4},
        {{1, 2, 3, 4}, 4, 2, true, 2, {1, 2, 9, 3, 4}, 5},
        {{1, 2, 3, 4}, 4, 2, false, 2, {1, 2, 9, 3, 4}, 8},
        {{1, 2, 3, 4}, 4, 4, false, 4, {1, 2, 3, 4, 9}, 8},
    };
    for (const auto& c : cases) {
        FbxDynArray<int64_t> array;
        if (c.reserve > 0) array.Reserve(c.reserve);
        for (int64_t item : c.items) array.Append(item);
        EXPECT_EQ(array.InsertPointerAt(c.index, 9, c.growByOne), c.expectedIndex) << "index " << c.index;
        EXPECT_EQ(Items(array), c.expectedItems) << "index " << c.index;
        EXPECT_EQ(array.Capacity(), c.expectedCapacity) << "index " << c.index;
    }
}

TEST(FbxDynArrayTest, InsertOfOwnItemFromTheMovingPart) {
    FbxDynArray<int64_t> array;
    array.Reserve(8);
    for (int64_t item : {10, 20, 30, 40}) array.Append(item);
    // Capacity 8 rules out a new block, so this is purely about the shift. Once the tail has moved
    // up, slot 2 holds 20, and reading the argument that late would insert 20 instead of 30.
    array.InsertAt(1, array[2]);  // item 2 moves up before it is stored
    EXPECT_EQ(Items(array), (std::vector<int64_t>{10, 30, 20, 30, 40}));
}

// One array goes through all the rows, each starting from the state the row above left. With
// growOnly a smaller size lowers the count and keeps the capacity. Without it the block is cut to
// the exact size, and size 0 gives a null array. A negative size returns false and changes
// nothing.
TEST(FbxDynArrayTest, ResizeFollowsTheGrowOnlyAndZeroFillRules) {
    const struct {
        int32_t n;
        bool growOnly;
        bool expectedResult;
        int32_t expectedCount;
        int32_t expectedCapacity;
        std::vector<int32_t> expectedItems;
    } steps[] = {
        {5, false, true, 5, 5, {7, 8, 0, 0, 0}},  // from {7, 8} with capacity 2
        {1, true, true, 1, 5, {7}},
        {3, true, true, 3, 5, {7, 8, 0}},  // bytes inside the capacity are kept
        {-1, false, false, 3, 5, {7, 8, 0}},
        {2, false, true, 2, 2, {7, 8}},  // exact shrink
        {4, true, true, 4, 4, {7, 8, 0, 0}},
        {0, false, true, 0, 0, {}},
        {0, true, true, 0, 0, {}},
        {2, true, true, 2, 2, {0, 0}},
    };
    FbxDynArray<int32_t> array;
    array.AppendInt(7);
    array.AppendInt(8);
    for (const auto& step : steps) {
        EXPECT_EQ(array.ResizeInt(step.n, step.growOnly), step.expectedResult) << "resize to " << step.n;
        EXPECT_EQ(array.Count(), step.expectedCount) << "resize to " << step.n;
        EXPECT_EQ(array.Capacity(), step.expectedCapacity) << "resize to " << step.n;
        EXPECT_EQ(Items(array), step.expectedItems) << "resize to " << step.n;
        EXPECT_EQ(array.IsNull(), step.expectedCapacity == 0);
    }
}

TEST(FbxDynArrayTest, ResizeZeroFillsFromTheOldCountWhenTheBlockGrows) {
    FbxDynArray<int32_t> array;
    array.Reserve(3);
    for (int32_t item : {1, 2, 3}) array.Append(item);
    array.Resize(1, true);  // items 1 and 2 stay in the block as bytes
    // Zero filling starts at the count, 1, and not at the old capacity, 3. Otherwise the stale 2
    // and 3 would come back as items. This differs from growing within the capacity, where the old
    // bytes reappear.
    array.Resize(4, false);
    EXPECT_EQ(Items(array), (std::vector<int32_t>{1, 0, 0, 0}));
}

TEST(FbxDynArrayTest, ReserveNeverLeavesMoreItemsThanCapacity) {
    FbxDynArray<int32_t> array;
    for (int32_t item : {1, 2, 3, 4, 5}) array.Append(item);
    // Five appends left a capacity of 8. Reserve sets the capacity exactly, even downwards, so
    // items 3, 4 and 5 are dropped and the count falls to 2 with it. A negative request is
    // ignored.
    array.ReserveInt(2);
    EXPECT_EQ(array.Capacity(), 2);
    EXPECT_EQ(Items(array), (std::vector<int32_t>{1, 2}));
    array.ReserveInt(-3);
    EXPECT_EQ(array.Capacity(), 2);
    array.ReserveInt(6);
    EXPECT_EQ(array.Capacity(), 6);
    EXPECT_EQ(array.Count(), 2);
}

// An array sized by a count its caller knows costs a memory line its bytes: spare
// room would be charged for the large pages past them, which a run near its line
// needs for the blocks still to come. So for a first Reserve and a Resize from empty
// (a fresh block written whole, as Assign's), of 40 MiB, past the size that gets
// spare room.
TEST(FbxDynArrayTest, AFirstBlockTakesNoSpareRoom) {
    constexpr int64_t kMiB = int64_t{1} << 20;
    constexpr int32_t kItems = int32_t(10 * kMiB);
    const struct {
        const char* name;
        void (*make)(FbxDynArray<int32_t>& array);
    } cases[] = {
        {"Reserve", [](FbxDynArray<int32_t>& array) { array.Reserve(kItems); }},
        {"Resize", [](FbxDynArray<int32_t>& array) { array.Resize(kItems); }},
    };
    for (const auto& c : cases) {
        // The line is declared before the array, so it outlives it. Ten Mi items of 4 bytes make
        // 40 MiB, and the 41 MiB bound below leaves 1 MiB for overhead but none for proportional
        // spare room.
        const FbxMemoryLine line(200 * kMiB);
        FbxDynArray<int32_t> array;
        c.make(array);
        EXPECT_LE(line.Live(), 41 * kMiB) << c.name;
        EXPECT_EQ(array.Capacity(), kItems) << c.name;
        array.Free();
        EXPECT_EQ(line.Live(), 0) << c.name;
    }
}

TEST(FbxDynArrayTest, RemoveAtMovesLaterItemsDownAndRefusesBadIndices) {
    FbxDynArray<int32_t> array;
    EXPECT_FALSE(array.RemoveAt(0));
    for (int32_t item : {1, 2, 3, 4}) array.Append(item);
    const struct {
        int32_t index;
        bool result;
        std::vector<int32_t> items;
    } steps[] = {{-1, false, {1, 2, 3, 4}}, {4, false, {1, 2, 3, 4}}, {1, true, {1, 3, 4}},
                 {2, true, {1, 3}},         {0, true, {3}},           {0, true, {}}};
    for (const auto& step : steps) {
        EXPECT_EQ(array.RemoveAt(step.index), step.result) << "index " << step.index;
        EXPECT_EQ(Items(array), step.items);
        EXPECT_EQ(array.Capacity(), 4);
    }
}

TEST(FbxDynArrayTest, AssignCopiesToAnExactSizeBlock) {
    struct Vec4 {
        double v[4];
    };
    FbxDynArray<Vec4> source;
    FbxDynArray<Vec4> destination;
    for (int i = 0; i < 3; ++i) source.Append(Vec4{{1.0 * i, 2.0, 3.0, 4.0}});
    // A destination larger than the source shows that assigning also shrinks: capacity goes from 7
    // to 3 rather than being reused.
    destination.ResizeVec4(7, false);
    destination.AssignVec4(source);
    EXPECT_EQ(destination.Count(), 3);
    EXPECT_EQ(destination.Capacity(), 3);
    EXPECT_EQ(std::memcmp(destination.Data(), source.Data(), 3 * sizeof(Vec4)), 0);
    // Assigning an array to itself must keep its items count, so the block cannot simply be
    // released before the source is read.
    destination.AssignVec4(destination);
    EXPECT_EQ(destination.Count(), 3);
    FbxDynArray<Vec4> empty;
    // An empty source leaves no block at all, not an empty one with capacity.
    destination.AssignVec4(empty);
    EXPECT_TRUE(destination.IsNull());
}

// The growth rule is called directly, so no huge block is needed. Doubling 1 << 30 would give
// 2^31, one more than an int32_t holds, so the result is capped at the maximum. Only an array
// already at the maximum is refused.
TEST(FbxDynArrayTest, CapacityNeverGrowsPastA32BitCount) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    const struct {
        int32_t capacity;
        bool growByOne;
        int32_t expected;  // 0 means refused
    } cases[] = {
        {0, false, 1},
        {0, true, 1},
        {1, false, 2},
        {3, true, 4},
        {1 << 29, false, 1 << 30},
        {1 << 30, false, max},
        {max - 1, false, max},
        {max - 1, true, max},
        {max, false, 0},
        {max, true, 0},
    };
    for (const auto& c : cases) {
        if (c.expected == 0) {
            EXPECT_THROW(detail::NextCapacity(c.capacity, c.growByOne), std::bad_alloc);
        } else {
            EXPECT_EQ(detail::NextCapacity(c.capacity, c.growByOne), c.expected);
        }
    }
}

TEST(FbxDynArrayTest, FailedGrowthLeavesTheArrayAsItWas) {
    FbxDynArray<int64_t> array;
    array.Append(1);
    array.Append(2);
    // Starts from the current handlers and replaces realloc alone, so the other handlers keep
    // working. The array is full at 2 of 2, which forces each call below to ask for a bigger
    // block.
    FbxMemoryHandlers failing = FbxGetMemoryHandlers();
    failing.realloc = &FailingRealloc;
    const FbxMemoryHandlers previous = FbxGetMemoryHandlers();
    FbxSetMemoryHandlers(failing);
    EXPECT_THROW(array.Append(3), std::bad_alloc);
    EXPECT_THROW(array.InsertAt(0, 3), std::bad_alloc);
    EXPECT_THROW(array.Resize(10), std::bad_alloc);
    // The handlers are process state beyond this test, so they are put back before it ends.
    // EXPECT_THROW does not return from the test when it fails, so this line is still reached.
    FbxSetMemoryHandlers(previous);
    EXPECT_EQ(Items(array), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(array.Capacity(), 2);
}

// An array in its user's room (here on the stack, so a free of it would be caught)
// stays there while it fits and keeps its items when any operation takes it out.
TEST(FbxDynArrayTest, ArrayInRoomMovesOutWithItsItemsAndNeverFreesTheRoom) {
    using Array = FbxDynArray<int64_t>;
    const struct {
        const char* name;
        void (*operation)(Array&);
        std::vector<int64_t> expected;
        // False even for operations whose result would fit in the room: reserving 2, resizing to 0
        // and assigning one item all leave it.
        bool staysInRoom;
    } cases[] = {
        {"append within", [](Array& a) { a.Append(4); }, {1, 2, 3, 4}, true},
        {"remove", [](Array& a) { a.RemoveAt(0); }, {2, 3}, true},
        {"append beyond", [](Array& a) { a.Append(4), a.Append(5); }, {1, 2, 3, 4, 5}, false},
        {"insert beyond", [](Array& a) { a.Append(4), a.InsertAt(0, 0); }, {0, 1, 2, 3, 4}, false},
        {"reserve fewer", [](Array& a) { a.Reserve(2); }, {1, 2}, false},
        {"reserve more", [](Array& a) { a.Reserve(9); }, {1, 2, 3}, false},
        {"resize up", [](Array& a) { a.Resize(6); }, {1, 2, 3, 0, 0, 0}, false},
        {"resize to zero", [](Array& a) { a.Resize(0); }, {}, false},
        {"free", [](Array& a) { a.Free(); }, {}, false},
        {"assign",
         [](Array& a) {
             Array other;
             // The source dies when the lambda returns, so the array must own a copy of the 7 and
             // not share the block.
             other.Append(7);
             a.Assign(other);
         },
         {7},
         false},
    };
    for (const auto& c : cases) {
        // Sized for four items plus whatever precedes them: RoomBytes(0) is the offset of the
        // first item, as the address checks below use it. Declared before the array, the buffer is
        // still there when the array is destroyed.
        alignas(16) unsigned char room[Array::RoomBytes(4)];
        Array array;
        array.UseRoom(room, sizeof(room));
        EXPECT_EQ(array.Capacity(), 4) << c.name;
        for (int64_t item : {1, 2, 3}) array.Append(item);
        EXPECT_EQ(static_cast<void*>(array.Data()), static_cast<void*>(room + Array::RoomBytes(0))) << c.name;
        c.operation(array);
        EXPECT_EQ(Items(array), c.expected) << c.name;
        const bool inRoom = array.Data() == reinterpret_cast<int64_t*>(room + Array::RoomBytes(0));
        EXPECT_EQ(inRoom, c.staysInRoom) << c.name;
        // For "append within" the room is already full with four items, so this append is the one
        // that takes the array out of it.
        array.Append(8);  // a block the operation made is the heap's, and grows
        EXPECT_EQ(array[array.Count() - 1], 8) << c.name;
    }
}

TEST(FbxDynArrayTest, FailedMoveOutOfTheRoomLeavesTheArrayInIt) {
    alignas(16) unsigned char room[FbxDynArray<int64_t>::RoomBytes(1)];
    FbxDynArray<int64_t> array;
    array.UseRoom(room, sizeof(room));
    array.Append(1);
    {
        // The limit lives only inside these braces, so it is gone before the checks. One item
        // fills the room, so the second append needs a block and throws, leaving the first item
        // and capacity 1 in place.
        testing::FbxAllocationLimit none(0);
        EXPECT_THROW(array.Append(2), std::bad_alloc);
    }
    EXPECT_EQ(Items(array), (std::vector<int64_t>{1}));
    EXPECT_EQ(array.Capacity(), 1);
}

}  // namespace
}  // namespace vuvuvu
