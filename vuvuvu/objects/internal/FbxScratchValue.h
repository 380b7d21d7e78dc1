#pragma once
// A heap value of one value type, made zero or empty and released with its owner: room
// for a property's value whatever its type, for code that reads values to compare,
// hash or copy them.
// Internal to the library: a helper of the library's own code, not in vuvuvu/vuvuvu.h.

#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxScratchValue {
public:
    explicit FbxScratchValue(FbxValueType type) : mType(type), mValue(TypedValueAlloc(type)) {}
    ~FbxScratchValue() {
        if (mValue) TypedValueDestroy(mType, &mValue, 0);
    }
    FbxScratchValue(const FbxScratchValue&) = delete;
    FbxScratchValue& operator=(const FbxScratchValue&) = delete;
    // Null for an unknown type.
    void* Get() const { return mValue; }

private:
    FbxValueType mType;
    void* mValue;
};

}  // namespace vuvuvu
