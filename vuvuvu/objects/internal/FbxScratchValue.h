#pragma once
// A value of one value type, made zero or empty and released with its owner: room
// for a property's value whatever its type, for code that reads values to compare,
// hash or copy them. Every type there is fits in the room, so a scratch value
// allocates nothing of its own.
// Internal to the library: a helper of the library's own code, not in vuvuvu/vuvuvu.h.

#include <cstring>

#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxScratchValue {
public:
    explicit FbxScratchValue(FbxValueType type) : mType(type) {
        if (!TypedValueConstruct(type, mRoom, sizeof mRoom)) return;
        if (TypedValueSize(type) <= sizeof mRoom)
            mValue = mRoom;
        else
            std::memcpy(&mValue, mRoom, sizeof mValue);
    }
    ~FbxScratchValue() {
        if (mValue) TypedValueDestroy(mType, mRoom, sizeof mRoom);
    }
    FbxScratchValue(const FbxScratchValue&) = delete;
    FbxScratchValue& operator=(const FbxScratchValue&) = delete;
    // Null for an unknown type.
    void* Get() const { return mValue; }

private:
    FbxValueType mType;
    void* mValue = nullptr;
    alignas(32) unsigned char mRoom[128];
};

}  // namespace vuvuvu
