#pragma once
// A value of one value type, made zero or empty and released with its owner: room
// for a property's value whatever its type, for code that reads values to compare,
// hash or copy them. Every value fits in the room, so a scratch value allocates
// nothing of its own.
// Internal to the library: a helper of the library's own code, not in vuvuvu/vuvuvu.h.

#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxScratchValue {
public:
    explicit FbxScratchValue(FbxValueType type)
        : mType(type), mKnown(TypedValueConstruct(type, mRoom, sizeof mRoom)) {}
    ~FbxScratchValue() {
        if (mKnown) TypedValueDestroy(mType, mRoom, sizeof mRoom);
    }
    FbxScratchValue(const FbxScratchValue&) = delete;
    FbxScratchValue& operator=(const FbxScratchValue&) = delete;
    // Null for an unknown type.
    void* Get() const { return mKnown ? mRoom : nullptr; }

private:
    // First, as the others' initialisers build the value in it.
    alignas(32) mutable unsigned char mRoom[kTypedValueMaxBytes];
    FbxValueType mType;
    bool mKnown;
};

}  // namespace vuvuvu
