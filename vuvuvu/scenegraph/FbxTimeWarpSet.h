#pragma once
// The time warps of one take, filled by the older FBX readers and shared between
// a scene and its copies: each holder takes one reference, and the set ends with
// the last.

#include <cstdint>

#include "vuvuvu/base/FbxRefCounted.h"
#include "vuvuvu/base/FbxSortedPointerMap.h"

namespace vuvuvu {

class FbxTimeWarpSet : public FbxRefCounted<FbxTimeWarpSet> {
public:
    // Made with one reference, for its maker; ended only through Release.
    static FbxTimeWarpSet* Create();

    FbxTimeWarpSet() : FbxRefCounted(1) {}

    FbxSortedPointerMap& Warps() { return mWarps; }
    const FbxSortedPointerMap& Warps() const { return mWarps; }

private:
    FbxSortedPointerMap mWarps{20};
};

}  // namespace vuvuvu
