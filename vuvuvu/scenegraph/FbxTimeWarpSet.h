#pragma once
// The time warps of one take, filled by the older FBX readers and shared between
// a scene and its copies: each holder takes one reference, and the set ends with
// the last.

#include <cstdint>

#include "vuvuvu/base/containers/FbxSortedPointerMap.h"
#include "vuvuvu/base/memory/FbxRefCounted.h"

namespace vuvuvu {

class FbxTimeWarpSet : public FbxRefCounted<FbxTimeWarpSet> {
public:
    // Lets go of one value the set holds.
    using ValueRelease = void (*)(void* value);

    // Made with one reference, for its maker; ended only through Release.
    static FbxTimeWarpSet* Create();

    FbxTimeWarpSet() : FbxRefCounted(1) {}
    // Every value goes through the release function, when one was given.
    ~FbxTimeWarpSet();

    FbxSortedPointerMap& Warps() { return mWarps; }
    const FbxSortedPointerMap& Warps() const { return mWarps; }

    // Values that only the set holds (the older files' warp nodes, which no scene
    // object owns) are let go with the set; without a function the values are the
    // document's objects and stay.
    void SetValueRelease(ValueRelease release) { mRelease = release; }

private:
    FbxSortedPointerMap mWarps{20};
    ValueRelease mRelease = nullptr;
};

}  // namespace vuvuvu
