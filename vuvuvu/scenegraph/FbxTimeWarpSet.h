#pragma once
// The time warps of one take, filled by the older FBX readers and shared between
// a scene and its copies: each holder takes one reference, and the set ends with
// the last.

#include <cstdint>

#include "vuvuvu/base/FbxSortedPointerMap.h"

namespace vuvuvu {

class FbxTimeWarpSet {
public:
    // Made with one reference, for its maker; ended only through Release.
    static FbxTimeWarpSet* Create();

    FbxTimeWarpSet() = default;
    FbxTimeWarpSet(const FbxTimeWarpSet&) = delete;
    FbxTimeWarpSet& operator=(const FbxTimeWarpSet&) = delete;

    void AddReference() { ++mReferences; }
    // Frees the set with its last reference; answers the references left.
    int32_t Release();
    int32_t ReferenceCount() const { return mReferences; }

    FbxSortedPointerMap& Warps() { return mWarps; }
    const FbxSortedPointerMap& Warps() const { return mWarps; }

private:
    FbxSortedPointerMap mWarps{20};
    int32_t mReferences = 1;
};

}  // namespace vuvuvu
