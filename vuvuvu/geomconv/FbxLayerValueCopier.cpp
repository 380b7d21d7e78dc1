/*
 * Prepares the transfer of layer values from old elements to new ones and completes it afterwards.
 * Add and AddUserData list pairs of arrays, each holding the old values for reading and a new
 * buffer sized for the most items its mapping can need. Once the pairs' counts tell how much was
 * written, Finish releases the buffers, cuts the new arrays to those counts and numbers their
 * index arrays. Without Finish, the destructor releases what is held and trims the arrays, but
 * numbers nothing.
 */
#include "vuvuvu/geomconv/internal/FbxLayerValueCopier.h"

#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"

namespace vuvuvu {
namespace {

bool IsIndexed(FbxLayerReferenceMode mode) {
    return mode == FbxLayerReferenceMode::eIndex || mode == FbxLayerReferenceMode::eIndexToDirect;
}

// The most items the new array can need. A mapping other than these three gets 0, which leaves its
// new array empty.
int32_t BoundFor(FbxLayerMappingMode mapping, const FbxLayerValueBounds& bounds) {
    switch (mapping) {
        case FbxLayerMappingMode::eByControlPoint:
            return bounds.points;
        case FbxLayerMappingMode::eByPolygonVertex:
            return bounds.corners;
        case FbxLayerMappingMode::eByPolygon:
            return bounds.polygons;
        default:
            return 0;
    }
}

// The array's items for reading, or null (count 0) when it has none or refuses;
// a held buffer is released by ReleaseRead.
const uint8_t* AcquireRead(FbxLayerChannelArray* array, int32_t& count) {
    count = array ? array->GetCount() : 0;
    // An empty array hands out no items but would keep the read lock.
    if (count <= 0) {
        count = 0;
        return nullptr;
    }
    const void* items = array->GetBuffer(FbxLayerChannelArray::eRead);
    // A refused buffer also sets the count to 0, so a loop bounded by the count never touches the
    // null pointer.
    if (!items) count = 0;
    return static_cast<const uint8_t*>(items);
}

void ReleaseRead(FbxLayerChannelArray* array, const void* items) {
    // Null items mean that AcquireRead got no buffer, so there is nothing to give back.
    if (!array || !items) return;
    void* buffer = const_cast<void*>(items);
    array->ReleaseBuffer(buffer);
}

// The identity numbering 0 .. count - 1.
void Number(FbxLayerChannelArray& index, int32_t count) {
    if (!index.ReallocItems(count, true) || count == 0) return;
    void* buffer = index.GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!buffer) return;
    int32_t* items = static_cast<int32_t*>(buffer);
    for (int32_t i = 0; i < count; ++i) items[i] = i;
    index.ReleaseBuffer(buffer);
}

}  // namespace

FbxLayerArrayReader::FbxLayerArrayReader(FbxLayerChannelArray* array)
    : mArray(array), mItems(nullptr), mCount(0) {
    // Acquired in the body, after both members are initialised: AcquireRead writes mCount, and a
    // later initialiser would reset it to 0.
    mItems = AcquireRead(array, mCount);
}

FbxLayerArrayReader::~FbxLayerArrayReader() {
    ReleaseRead(mArray, mItems);
}

FbxLayerValueCopier::~FbxLayerValueCopier() {
    // After Finish the list is empty and this does nothing.
    for (Pair& pair : mPairs) Abandon(pair);
}

void FbxLayerValueCopier::Add(FbxLayerChannel& oldElement, FbxLayerChannel& newElement,
                              const FbxLayerValueBounds& bounds) {
    const FbxValueType type = oldElement.GetDirectArray().GetValueType();
    // References and user-data columns are not values to copy byte by byte.
    if (type == FbxValueType::Reference || type != newElement.GetDirectArray().GetValueType()) return;
    // The old index array is followed only for eIndexToDirect, while the new element gets numbered
    // for either indexed mode.
    const bool throughIndex = oldElement.GetReferenceMode() == FbxLayerReferenceMode::eIndexToDirect;
    AddArrays(oldElement.GetMappingMode(), oldElement.GetDirectArray(),
              throughIndex ? &oldElement.GetIndexArray() : nullptr, newElement.GetDirectArray(),
              IsIndexed(newElement.GetReferenceMode()) ? &newElement.GetIndexArray() : nullptr, bounds);
}

void FbxLayerValueCopier::AddUserData(FbxLayerChannelUserData& oldElement,
                                      FbxLayerChannelUserData& newElement,
                                      const FbxLayerValueBounds& bounds) {
    const bool throughIndex = oldElement.GetReferenceMode() == FbxLayerReferenceMode::eIndexToDirect;
    FbxLayerChannelArray* newIndex =
        IsIndexed(newElement.GetReferenceMode()) ? &newElement.GetIndexArray() : nullptr;
    const int32_t columns = oldElement.GetColumnCount();
    // Columns that only one of the elements has are left out.
    for (int32_t column = 0; column < columns && column < newElement.GetColumnCount(); ++column) {
        FbxLayerChannelArray* from = oldElement.GetColumnArray(column);
        FbxLayerChannelArray* to = newElement.GetColumnArray(column);
        // A column skipped here leaves newIndex in place, so the numbering goes to the next column
        // that is handed on.
        if (!from || !to || from->GetValueType() != to->GetValueType()) continue;
        AddArrays(oldElement.GetMappingMode(), *from, throughIndex ? &oldElement.GetIndexArray() : nullptr,
                  *to, newIndex, bounds);
        // One index per value, numbered after the first column.
        newIndex = nullptr;
    }
}

void FbxLayerValueCopier::AddArrays(FbxLayerMappingMode mapping, FbxLayerChannelArray& oldDirect,
                                    FbxLayerChannelArray* oldIndex, FbxLayerChannelArray& newDirect,
                                    FbxLayerChannelArray* newIndex, const FbxLayerValueBounds& bounds) {
    // Cleared before the size test, so arrays that cannot be paired end up empty rather than with
    // old contents. The old and new arrays must be different ones, or the values would be lost
    // here.
    newDirect.Clear();
    if (newIndex) newIndex->Clear();
    const uint32_t itemSize = oldDirect.ItemSize();
    if (itemSize == 0 || itemSize != newDirect.ItemSize()) return;
    // Listed before anything is held, so that what is held is always let go.
    Pair& pair = mPairs[mPairs.Append(Pair{})];
    pair.mapping = mapping;
    pair.itemSize = itemSize;
    pair.newDirect = &newDirect;
    pair.newIndex = newIndex;
    const int32_t bound = BoundFor(mapping, bounds);
    // Reserved once at the bound, so the buffer can stay held while values are written. If the
    // allocation or the buffer is refused, capacity stays 0 and the pair remains listed with no
    // room to write.
    if (bound > 0 && newDirect.ReallocItems(bound, true)) {
        pair.out = static_cast<uint8_t*>(newDirect.GetBuffer(FbxLayerChannelArray::eReadWrite));
        pair.capacity = pair.out ? bound : 0;
    }
    pair.oldDirect = &oldDirect;
    pair.direct = AcquireRead(&oldDirect, pair.directCount);
    if (oldIndex) {
        pair.oldIndex = oldIndex;
        pair.index = reinterpret_cast<const int32_t*>(AcquireRead(oldIndex, pair.indexCount));
    }
}

// Clears each pointer once its buffer is returned, so a second call on the same pair releases
// nothing twice.
void FbxLayerValueCopier::Release(Pair& pair) {
    ReleaseRead(pair.oldDirect, pair.direct);
    ReleaseRead(pair.oldIndex, pair.index);
    pair.direct = nullptr;
    pair.index = nullptr;
    if (pair.out) {
        void* buffer = pair.out;
        pair.newDirect->ReleaseBuffer(buffer);
        pair.out = nullptr;
    }
}

void FbxLayerValueCopier::Abandon(Pair& pair) {
    Release(pair);
    // Only shrinks the count: nothing is allocated, and no item past it is read.
    if (pair.newDirect->GetCount() > pair.count) pair.newDirect->SetItemCount(pair.count, true);
}

void FbxLayerValueCopier::Finish() {
    for (Pair& pair : mPairs) {
        // The buffers go back first, because the resize may move the storage they point to.
        Release(pair);
        pair.newDirect->ReallocItems(pair.count, true);
        // Each written item has its own value, so the index is a plain count. With a bound of 12
        // and 9 items written, the direct array keeps 9 and the index runs from 0 to 8.
        if (pair.newIndex) Number(*pair.newIndex, pair.count);
    }
    // Emptied so that the destructor does not visit these pairs again.
    mPairs.Resize(0);
}

}  // namespace vuvuvu
