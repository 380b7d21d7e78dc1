#pragma once
// Internal to the library: moves layer-element values from an old geometry's
// elements into the matching, emptied elements of a new geometry while the
// separation by material walks the old polygons. Every value the walk names is
// read from the old element (through its index array when that is
// index-to-direct) and appended to the new element's direct array, whose index
// array, when it has one, then numbers the values in order. A read outside an
// old array copies nothing.
//
// Each pair is sized once from the upper bounds of its mapping and written
// through plain pointers; the arrays stay locked from Add to Finish. Finish is
// the success path's last step; a copier left without it (an exception on the
// way) only lets the arrays go.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"

namespace vuvuvu {

class FbxLayerChannelUserData;

// The items of an array held for reading while the reader lives; none (count 0)
// when the array is empty or refuses to be read.
class FbxLayerArrayReader {
public:
    explicit FbxLayerArrayReader(FbxLayerChannelArray* array);
    ~FbxLayerArrayReader();
    FbxLayerArrayReader(const FbxLayerArrayReader&) = delete;
    FbxLayerArrayReader& operator=(const FbxLayerArrayReader&) = delete;

    int32_t Count() const { return mCount; }
    // The caller knows the item type; null when there are no items.
    template <typename T>
    const T* As() const {
        return static_cast<const T*>(mItems);
    }

private:
    FbxLayerChannelArray* mArray;
    const void* mItems;
    int32_t mCount;
};

// The most values a new element can receive, by mapping.
struct FbxLayerValueBounds {
    int32_t points = 0;    // by control point: one per new control point
    int32_t corners = 0;   // by polygon vertex
    int32_t polygons = 0;  // by polygon
};

class FbxLayerValueCopier {
public:
    FbxLayerValueCopier() = default;
    FbxLayerValueCopier(const FbxLayerValueCopier&) = delete;
    FbxLayerValueCopier& operator=(const FbxLayerValueCopier&) = delete;
    // Releases every array still held, allocating nothing: it may run while an
    // exception unwinds. A new element then keeps the values written so far and
    // no new index.
    ~FbxLayerValueCopier();

    // The new element is emptied and takes values by the old element's mapping
    // (by control point, polygon vertex or polygon; other mappings take none).
    // Elements whose values are not plain items (user data) are left alone.
    void Add(FbxLayerChannel& oldElement, FbxLayerChannel& newElement, const FbxLayerValueBounds& bounds);
    // Each column of plain values (bool, int, float, double) like an element; the
    // new element's index array, when it indexes, numbers the first column's values.
    void AddUserData(FbxLayerChannelUserData& oldElement, FbxLayerChannelUserData& newElement,
                     const FbxLayerValueBounds& bounds);
    bool IsEmpty() const { return mPairs.Count() == 0; }

    // A corner of the walk: its old control point, its old corner position and
    // whether the control point is new to the new geometry.
    void Vertex(int32_t point, int32_t corner, bool newPoint) {
        for (Pair& pair : mPairs) {
            if (pair.mapping == FbxLayerMappingMode::eByPolygonVertex) {
                Copy(pair, corner);
            } else if (newPoint && pair.mapping == FbxLayerMappingMode::eByControlPoint) {
                Copy(pair, point);
            }
        }
    }
    // The end of an old polygon.
    void PolygonEnd(int32_t polygon) {
        for (Pair& pair : mPairs) {
            if (pair.mapping == FbxLayerMappingMode::eByPolygon) Copy(pair, polygon);
        }
    }
    // Cuts every new array to the values written and releases every array.
    void Finish();

private:
    struct Pair {
        FbxLayerMappingMode mapping;
        FbxLayerChannelArray* oldDirect;
        FbxLayerChannelArray* oldIndex;  // null unless values are read through it
        const uint8_t* direct;
        const int32_t* index;
        int32_t directCount;
        int32_t indexCount;
        uint32_t itemSize;
        FbxLayerChannelArray* newDirect;
        FbxLayerChannelArray* newIndex;  // null unless the new element indexes
        uint8_t* out;
        int32_t count;
        int32_t capacity;
    };

    static void Copy(Pair& pair, int32_t position) {
        if (position < 0) return;
        if (pair.index) {
            if (position >= pair.indexCount) return;
            position = pair.index[position];
            if (position < 0) return;
        } else if (pair.oldIndex) {
            return;  // the index array could not be read
        }
        if (position >= pair.directCount || pair.count >= pair.capacity) return;
        FbxLayerChannelArray::CopyItem(pair.out + static_cast<size_t>(pair.count) * pair.itemSize,
                                       pair.direct + static_cast<size_t>(position) * pair.itemSize,
                                       pair.itemSize);
        ++pair.count;
    }
    void AddArrays(FbxLayerMappingMode mapping, FbxLayerChannelArray& oldDirect,
                   FbxLayerChannelArray* oldIndex, FbxLayerChannelArray& newDirect,
                   FbxLayerChannelArray* newIndex, const FbxLayerValueBounds& bounds);
    static void Release(Pair& pair);
    // Release, and the new direct array cut to the values written (no block moves).
    static void Abandon(Pair& pair);

    FbxDynArray<Pair> mPairs;
};

}  // namespace vuvuvu
