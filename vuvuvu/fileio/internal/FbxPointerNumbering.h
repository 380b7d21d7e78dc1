#pragma once
// Internal to the library: numbers for object addresses, given in the order the
// addresses are first met, for the walks that keep one state per object. Open
// addressing, linear probing, no deletion; looking a number up costs the same
// however many objects are numbered.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxPointerNumbering {
public:
    // Room for `expected` addresses before the table grows.
    explicit FbxPointerNumbering(int32_t expected = 0);
    FbxPointerNumbering(const FbxPointerNumbering&) = delete;
    FbxPointerNumbering& operator=(const FbxPointerNumbering&) = delete;

    // The address's number, the next free one (Count() before the call) when it
    // had none. Null is never numbered: -1.
    int32_t NumberOf(const void* pointer);
    int32_t Count() const { return mCount; }

private:
    struct Slot {
        const void* pointer;
        int32_t number;
    };

    // The slot the address's probe starts at.
    uint64_t Home(const void* pointer) const;
    void Grow(uint64_t capacity);

    FbxOwnedBlock<Slot> mSlots;
    uint64_t mCapacity = 0;  // a prime once made
    int32_t mCount = 0;
};

}  // namespace vuvuvu
