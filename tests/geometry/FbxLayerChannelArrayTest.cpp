/*
 * Pins down the typed item array behind the layer channels: item access, read and write locks,
 * buffers, growth, swapping and conversion to other value types. Many calls report through a
 * status kept in the array, which a later call can overwrite, so GetStatus is read right after the
 * call it belongs to. Readers are counted and exclude the writer, and an open buffer acts as a
 * lock of its own until ReleaseBuffer gets the pointer back. The tests use arrays of their own and
 * share only the two small integer helpers.
 */
#include "vuvuvu/geometry/FbxLayerChannelArray.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vuvuvu {
namespace {

using Array = FbxLayerChannelArray;

void FillIntegers(Array& array, std::initializer_list<int32_t> values) {
    for (int32_t value : values) array.Add(&value);
}

// -99 is a value these tests do not store, so it shows a read that left the destination alone. A
// read past the end shows as 0 instead, because GetAt zero-fills.
int32_t IntAt(Array& array, int32_t index) {
    int32_t value = -99;
    array.GetAt(index, value);
    return value;
}

TEST(FbxLayerChannelArrayTest, ItemOperationsAndTheirStatus) {
    Array array(FbxValueType::Integer);
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetStatus(), Array::eSuccess);
    FillIntegers(array, {10, 20, 30});
    EXPECT_EQ(array.GetCount(), 3);

    const int32_t forty = 40;
    // Inserting before index 1 turns 10, 20, 30 into 10, 40, 20, 30.
    EXPECT_EQ(array.InsertAt(1, &forty), 1);
    EXPECT_EQ(IntAt(array, 0), 10);
    EXPECT_EQ(IntAt(array, 1), 40);
    EXPECT_EQ(IntAt(array, 3), 30);
    // With four items, 5 lies beyond the end; the insertion is refused and does not open a gap.
    EXPECT_EQ(array.InsertAt(5, &forty), -1);
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);
    EXPECT_EQ(array.InsertAt(0, &forty, FbxValueType::Number), -1);
    EXPECT_EQ(array.GetStatus(), Array::eTypeMismatch);

    // A type other than its own or 0 is refused; the item stays.
    const double number = 7.0;
    array.SetAt(0, &number, FbxValueType::Number);
    EXPECT_EQ(array.GetStatus(), Array::eTypeMismatch);
    EXPECT_EQ(IntAt(array, 0), 10);
    const int32_t five = 5;
    // SetAt replaces existing items only, so index 4 does not extend the array; SetLast then
    // overwrites index 3, the former 30.
    array.SetAt(4, &five);
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);
    array.SetLast(&five);
    EXPECT_EQ(IntAt(array, 3), 5);

    // Reading past the end zero-fills one item and fails.
    int32_t out = -1;
    EXPECT_FALSE(array.GetAt(4, out));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);
    // A destination smaller than an item is refused and left alone.
    int16_t small = 3;
    EXPECT_FALSE(array.GetAt(0, &small, sizeof small));
    EXPECT_EQ(array.GetStatus(), Array::eTypeMismatch);
    EXPECT_EQ(small, 3);
    // The value type is not checked on reading, only the room.
    EXPECT_TRUE(array.GetAt(0, &out, sizeof out, FbxValueType::Number));
    EXPECT_EQ(out, 10);
    // A null destination is reported as a bad index although the index itself is valid.
    EXPECT_FALSE(array.GetAt(0, nullptr, 4));
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);

    EXPECT_EQ(array.IndexOfValue(&five), 3);
    EXPECT_EQ(array.GetStatus(), Array::eSuccess);
    // The search begins after the given index, so starting from 3, where the value itself lies,
    // finds nothing.
    EXPECT_EQ(array.IndexOfValueFrom(3, &five), -1);
    EXPECT_EQ(array.GetStatus(), Array::eReadLockRefused);
    const int32_t missing = 123;
    EXPECT_EQ(array.IndexOfValue(&missing), -1);
    // A value that is not found gives the same status as a refused read lock, so a caller has to
    // go by the returned -1.
    EXPECT_EQ(array.GetStatus(), Array::eReadLockRefused);
    // With four items, the starting points -2 and 4 are both out of range, which gives another
    // status than a search without a match.
    EXPECT_EQ(array.IndexOfValueFrom(-2, &five), -1);
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);
    EXPECT_EQ(array.IndexOfValueFrom(4, &five), -1);
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);

    EXPECT_NE(array.ItemAddress(0), nullptr);
    EXPECT_EQ(array.ItemAddress(4), nullptr);
    EXPECT_EQ(array.ItemAddress(-1), nullptr);
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);
    EXPECT_EQ(array.ItemAddress(0, FbxValueType::Number), nullptr);
    EXPECT_EQ(array.GetStatus(), Array::eTypeMismatch);
    // Asking for an address leaves no write lock behind, whether or not it was answered.
    EXPECT_FALSE(array.IsWriteLocked());

    void* address = nullptr;
    // This form does not lock by itself: the caller must already hold the write lock, or the
    // address stays null.
    array.ItemAddressLocked(0, address);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(array.GetStatus(), Array::eWriteLockRefused);
    ASSERT_TRUE(array.AcquireWrite());
    array.ItemAddressLocked(1, address);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(address), 40);
    array.ReleaseWrite();
}

TEST(FbxLayerChannelArrayTest, LocksRefuseConflictingUse) {
    Array array(FbxValueType::Integer);
    FillIntegers(array, {1, 2});

    // The write lock keeps readers out.
    ASSERT_TRUE(array.AcquireWrite());
    // The write lock is not counted. A second request succeeds, and the single ReleaseWrite below
    // ends both.
    EXPECT_TRUE(array.AcquireWrite());
    // -1 means that the count could not be read, as opposed to 0 for an empty array.
    EXPECT_EQ(array.GetCount(), -1);
    EXPECT_EQ(array.GetStatus(), Array::eReadLockRefused);
    int32_t out = 0;
    EXPECT_FALSE(array.GetAt(0, out));
    EXPECT_EQ(array.GetStatus(), Array::eReadLockRefused);
    // Answers -1 when there is no reader to release.
    EXPECT_EQ(array.ReleaseRead(), -1);
    array.ReleaseWrite();
    EXPECT_FALSE(array.IsWriteLocked());

    // Readers keep the writer out.
    EXPECT_EQ(array.AcquireRead(), 1);
    EXPECT_EQ(array.AcquireRead(), 2);
    EXPECT_FALSE(array.AcquireWrite());
    const int32_t seven = 7;
    array.SetAt(0, &seven);
    EXPECT_EQ(array.GetStatus(), Array::eWriteLockRefused);
    EXPECT_EQ(IntAt(array, 0), 1);
    EXPECT_FALSE(array.ReallocItems(8));
    EXPECT_EQ(array.GetStatus(), Array::eWriteLockRefused);
    // Returns the number of readers left, so two locks count down to 1 and 0, and one release too
    // many gives -1.
    EXPECT_EQ(array.ReleaseRead(), 1);
    EXPECT_EQ(array.ReleaseRead(), 0);
    EXPECT_EQ(array.ReleaseRead(), -1);

    // Open buffers: a write buffer refuses readers with 8, a read buffer writers.
    void* buffer = array.GetBuffer(Array::eReadWrite);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(array.AcquireRead(), 0);
    EXPECT_FALSE(array.AcquireWrite());
    EXPECT_EQ(array.GetStatus(), Array::eBufferConflict);
    // The lock belongs to the open buffer. ReleaseWrite is refused and the array stays locked
    // until the buffer itself is released.
    array.ReleaseWrite();
    EXPECT_EQ(array.GetStatus(), Array::eBufferConflict);
    EXPECT_TRUE(array.IsWriteLocked());
    EXPECT_EQ(array.GetBuffer(Array::eRead), nullptr);
    EXPECT_EQ(array.GetStatus(), Array::eLocked);
    // Releasing a buffer sets the caller's pointer to null and gives up the lock that came with
    // it.
    array.ReleaseBuffer(buffer);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_FALSE(array.IsWriteLocked());

    void* reading = array.GetBuffer(Array::eRead);
    ASSERT_NE(reading, nullptr);
    // A read buffer also keeps out a second buffer opened for writing.
    EXPECT_EQ(array.GetBuffer(Array::eWrite), nullptr);
    EXPECT_EQ(array.GetStatus(), Array::eLocked);
    array.ReleaseBuffer(reading);
    EXPECT_EQ(array.GetReadLockCount(), 0);
    EXPECT_EQ(array.GetAccessFlags(), Array::eNoAccess);

    // A pointer the array never handed out.
    int32_t foreign = 0;
    void* stranger = &foreign;
    array.ReleaseBuffer(stranger);
    EXPECT_EQ(array.GetStatus(), Array::eNotHandedOut);
    // The unknown pointer is not cleared, so the caller still has it.
    EXPECT_EQ(stranger, &foreign);
}

TEST(FbxLayerChannelArrayTest, NoStorageAnswersStatusThree) {
    Array array(FbxValueType::Number);
    array.ReplaceStorage(nullptr);
    // Missing storage counts as 0 items and not as -1; only the status tells it from an empty
    // array.
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);
    double value = 1.0;
    EXPECT_FALSE(array.GetAt(0, value));
    EXPECT_EQ(array.Add(&value), -1);
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);
    EXPECT_EQ(array.ItemAddress(0), nullptr);
    EXPECT_FALSE(array.AddItems(2));
    EXPECT_EQ(array.GetBuffer(Array::eRead), nullptr);
    EXPECT_EQ(array.GetStatus(), Array::eBadIndex);
}

// One sizing rule: run is applied to a new integer array, then the item count and the capacity are
// compared.
struct CapacityCase {
    const char* what;
    void (*run)(Array&);
    int32_t count;
    // Measured in the storage's own units, not in items. The cases fit units of four items,
    // rounded up: 5 items need 2, 9 need 3 and 20 need 5.
    int32_t capacity;
};

TEST(FbxLayerChannelArrayTest, CapacityRules) {
    // ReallocItems sizes exactly, up or down, but keeps at least one unit even for zero or a
    // negative count. SetItemCount grows the capacity without giving any back, and only Clear
    // frees the block.
    const CapacityCase cases[] = {
        {"exact five", [](Array& a) { a.ReallocItems(5); }, 5, 2},
        {"exact zero keeps a block", [](Array& a) { a.ReallocItems(0); }, 0, 1},
        {"exact negative", [](Array& a) { a.ReallocItems(-3); }, 0, 1},
        {"exact shrink",
         [](Array& a) {
             a.ReallocItems(20);
             // Going from 20 items to 6 takes the capacity from 5 units down to 2.
             a.ReallocItems(6);
         },
         6, 2},
        {"count grows", [](Array& a) { a.SetItemCount(9); }, 9, 3},
        {"count never shrinks capacity",
         [](Array& a) {
             a.SetItemCount(20);
             // The count drops to 2 while the 5 units needed for 20 items stay.
             a.SetItemCount(2);
         },
         2, 5},
        {"add items",
         [](Array& a) {
             a.AddItems(3);
             a.AddItems(3);
         },
         6, 2},
        {"add nothing", [](Array& a) { EXPECT_FALSE(a.AddItems(0)); }, 0, 0},
        {"insert doubles",
         [](Array& a) {
             // Adding single items doubles the capacity when it is full: 1 unit holds items 1 to
             // 4, 2 units hold up to 8, and the ninth item makes it 4. Sizing to 9 directly would
             // need only 3.
             for (int32_t i = 0; i < 9; ++i) a.Add(&i);
         },
         9, 4},
        {"insert from one",
         [](Array& a) {
             int32_t v = 1;
             a.Add(&v);
         },
         1, 1},
        {"clear frees",
         [](Array& a) {
             a.ReallocItems(30);
             a.Clear();
         },
         0, 0},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.what);
        Array array(FbxValueType::Integer);
        c.run(array);
        EXPECT_EQ(array.GetCount(), c.count);
        EXPECT_EQ(array.GetStorage()->Capacity(), c.capacity);
        // A capacity of zero must mean that no block is held, and any other capacity that there is
        // one.
        EXPECT_EQ(array.GetStorage()->HasBlock(), c.capacity > 0);
    }
}

TEST(FbxLayerChannelArrayTest, SizingZeroesUnlessAskedNotTo) {
    Array array(FbxValueType::Integer);
    FillIntegers(array, {1, 2, 3});
    // Lowering the count leaves the old 2 and 3 in the block, so growing again has to zero them to
    // keep them from reappearing.
    array.SetItemCount(1);
    array.SetItemCount(3);
    EXPECT_EQ(IntAt(array, 1), 0);
    EXPECT_EQ(IntAt(array, 2), 0);

    Array kept(FbxValueType::Integer);
    FillIntegers(kept, {1, 2, 3});
    kept.SetItemCount(1);
    // The extra argument skips the zeroing, and the old 3 at index 2 can be read again.
    kept.SetItemCount(3, true);
    EXPECT_EQ(IntAt(kept, 2), 3);

    // Shrinking exactly clears what the block keeps past the count.
    Array exact(FbxValueType::Integer);
    FillIntegers(exact, {1, 2, 3, 4});
    exact.ReallocItems(2);
    // The zeroing is skipped here as well, so the zeros read below must come from ReallocItems,
    // which cleared the items it cut off.
    exact.SetItemCount(4, true);
    EXPECT_EQ(IntAt(exact, 1), 2);
    EXPECT_EQ(IntAt(exact, 2), 0);
    EXPECT_EQ(IntAt(exact, 3), 0);
}

TEST(FbxLayerChannelArrayTest, InPlaceBuffers) {
    Array array(FbxValueType::Integer);
    FillIntegers(array, {4, 5, 6});

    // A write-only buffer starts from zero items.
    void* buffer = array.GetBuffer(Array::eWrite);
    ASSERT_NE(buffer, nullptr);
    int32_t* items = static_cast<int32_t*>(buffer);
    EXPECT_EQ(items[0] + items[1] + items[2], 0);
    // Writes straight into the array's own items, so releasing the buffer has nothing to copy
    // back.
    items[2] = 9;
    array.ReleaseBuffer(buffer);
    EXPECT_EQ(IntAt(array, 2), 9);

    // Read-write access keeps the present items, unlike the write-only buffer above, which cleared
    // them.
    buffer = array.GetBuffer(Array::eReadWrite);
    static_cast<int32_t*>(buffer)[0] = 11;
    EXPECT_EQ(array.GetBufferItemSize(), 4u);
    array.ReleaseBuffer(buffer);
    EXPECT_EQ(IntAt(array, 0), 11);

    // A reference array gives its items in place for type 0 as well.
    Array references(FbxValueType::Reference);
    int32_t target = 0;
    void* pointer = &target;
    references.Add(&pointer);
    void* refs = references.GetBuffer(Array::eRead, kOwnValueType);
    // Equal addresses show that the pointer items were not copied into a separate buffer.
    ASSERT_EQ(refs, references.GetStorage()->Items());
    references.ReleaseBuffer(refs);
}

TEST(FbxLayerChannelArrayTest, SwappingItemsTakesTheOtherBlock) {
    Array first(FbxValueType::Integer);
    Array second(FbxValueType::Integer);
    FillIntegers(first, {1, 2, 3});
    FillIntegers(second, {7});
    // Remembered to show that the swap exchanges the blocks themselves and does not copy items;
    // after it, an address taken from one array points into the other.
    const uint8_t* firstBlock = first.GetStorage()->Items();
    ASSERT_TRUE(first.SwapItems(second));
    EXPECT_EQ(second.GetStorage()->Items(), firstBlock);
    EXPECT_EQ(first.GetCount(), 1);
    EXPECT_EQ(IntAt(first, 0), 7);
    EXPECT_EQ(second.GetCount(), 3);
    EXPECT_EQ(IntAt(second, 2), 3);

    // Refused, changing nothing, while either is in use or the types differ.
    EXPECT_GT(second.AcquireRead(), 0);
    EXPECT_FALSE(first.SwapItems(second));
    second.ReleaseRead();
    void* buffer = first.GetBuffer(Array::eReadWrite);
    EXPECT_FALSE(second.SwapItems(first));
    first.ReleaseBuffer(buffer);
    Array floats(FbxValueType::Float);
    const float half = 0.5f;
    floats.Add(&half);
    // Integer and float items are the same size, so the refusal has to come from the value type.
    EXPECT_FALSE(first.SwapItems(floats));
    EXPECT_EQ(first.GetCount(), 1);
    EXPECT_EQ(second.GetCount(), 3);
}

TEST(FbxLayerChannelArrayTest, ConvertedBuffersBothWays) {
    Array array(FbxValueType::Integer);
    FillIntegers(array, {1, 2, 3});

    void* buffer = array.GetBuffer(Array::eRead, FbxValueType::Number);
    ASSERT_NE(buffer, nullptr);
    // Another value type needs a separate converted copy, and for as long as it is out the buffer
    // item size is that of the requested type, 8 bytes instead of 4.
    EXPECT_NE(buffer, array.GetStorage()->Items());
    EXPECT_EQ(array.GetBufferItemSize(), sizeof(double));
    double* numbers = static_cast<double*>(buffer);
    EXPECT_EQ(numbers[2], 3.0);
    numbers[0] = 50.0;  // read access: not carried back
    // The release names the same value type as the request, here and in the read-write round
    // below.
    array.ReleaseBuffer(buffer, FbxValueType::Number);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(IntAt(array, 0), 1);
    EXPECT_EQ(array.GetBufferItemSize(), 4u);

    buffer = array.GetBuffer(Array::eReadWrite, FbxValueType::Number);
    ASSERT_NE(buffer, nullptr);
    // On release with write access the numbers are converted back, and 42.9 becomes the integer 42
    // because the fraction is dropped. Item 0 makes the same round trip and stays 1.
    static_cast<double*>(buffer)[1] = 42.9;
    array.ReleaseBuffer(buffer, FbxValueType::Number);
    EXPECT_EQ(array.GetStatus(), Array::eSuccess);
    EXPECT_EQ(IntAt(array, 0), 1);
    EXPECT_EQ(IntAt(array, 1), 42);
    EXPECT_FALSE(array.IsWriteLocked());

    // A type whose values own memory has no raw buffer form.
    EXPECT_EQ(array.GetBuffer(Array::eRead, FbxValueType::String), nullptr);
    // A refused buffer must also give back the read lock and access flags, or the array would stay
    // closed to writers.
    EXPECT_EQ(array.GetReadLockCount(), 0);
    EXPECT_EQ(array.GetAccessFlags(), Array::eNoAccess);

    // A buffer still out when the array goes is freed with it (the leak checker watches).
    Array abandoned(FbxValueType::Integer);
    FillIntegers(abandoned, {1});
    EXPECT_NE(abandoned.GetBuffer(Array::eRead, FbxValueType::Number), nullptr);
}

TEST(FbxLayerChannelArrayTest, FailingConversions) {
    // Vector2 items have no Matrix form: no buffer, no lock left behind.
    Array pairs(FbxValueType::Vector2);
    const double pair[2] = {1.0, 2.0};
    pairs.Add(pair);
    // Here the conversion fails while the buffer is being filled, after a valid request on an
    // array that has items.
    EXPECT_EQ(pairs.GetBuffer(Array::eRead, FbxValueType::Matrix), nullptr);
    EXPECT_EQ(pairs.GetReadLockCount(), 0);
    EXPECT_EQ(pairs.GetAccessFlags(), Array::eNoAccess);

    // Vector4 items read as numbers, but numbers do not become vectors again.
    Array vectors(FbxValueType::Vector4);
    const double item[4] = {1.0, 2.0, 3.0, 4.0};
    vectors.Add(item);
    vectors.Add(item);
    void* buffer = vectors.GetBuffer(Array::eReadWrite, FbxValueType::Number);
    ASSERT_NE(buffer, nullptr);
    // The conversion back fails, yet the buffer is still taken back and the lock dropped. The
    // pointer becomes null as after a success, so only the status tells the caller that the
    // changes were not stored.
    vectors.ReleaseBuffer(buffer, FbxValueType::Number);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(vectors.GetStatus(), Array::eConversionFailed);
    EXPECT_EQ(vectors.GetCount(), 2);
    EXPECT_FALSE(vectors.IsWriteLocked());
}

TEST(FbxLayerChannelArrayTest, CopyOutHelpers) {
    Array vectors(FbxValueType::Vector4);
    const double item[4] = {0.5, 0.25, 2.0, 1.0};
    vectors.Add(item);
    vectors.Add(item);
    FbxDynArray<FbxVec4> vec4;
    // The same four numbers can be taken out as vectors or as colours, in stored order: component
    // 2 is 2.0, and green, the second, is 0.25.
    vectors.CopyToVec4dArray(vec4);
    ASSERT_EQ(vec4.Count(), 2);
    EXPECT_EQ(vec4[1][2], 2.0);
    FbxDynArray<FbxRgba> colours;
    vectors.CopyToRgbaArray(colours);
    ASSERT_EQ(colours.Count(), 2);
    EXPECT_EQ(colours[0].Green(), 0.25);

    FbxDynArray<FbxVec2d> pairs;
    // Put in beforehand to show that a refused copy empties the destination instead of leaving old
    // entries in it.
    pairs.Append(FbxVec2d(1.0, 1.0));
    vectors.CopyToVec2dArray(pairs);
    EXPECT_EQ(vectors.GetStatus(), Array::eTypeMismatch);
    EXPECT_EQ(pairs.Count(), 0);

    Array uvs(FbxValueType::Vector2);
    const double uv[2] = {0.125, 0.75};
    uvs.Add(uv);
    // The array that was just emptied is used again, so the single entry it ends up with can only
    // come from this copy.
    uvs.CopyToVec2dArray(pairs);
    ASSERT_EQ(pairs.Count(), 1);
    EXPECT_EQ(pairs[0].Y(), 0.75);
    EXPECT_EQ(uvs.GetStatus(), Array::eSuccess);
}

}  // namespace
}  // namespace vuvuvu
