#pragma once

// Internal to the library: the room the deformers' and binding tables' arrays hold
// beyond their counts. Nothing of the library asks it; the tests that hold the
// growth and trimming rules read it here, and the installed classes offer none of it.

#include <cstdint>

#include "vuvuvu/geometry/FbxBindingTableBase.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu {

class FbxStorageRoomReads {
public:
    static uint64_t EntryCapacity(const FbxBindingTableBase& table) { return table.mCapacity; }
    static int32_t InfluenceCapacity(const FbxCluster& cluster) { return cluster.mIndices.Capacity(); }
    static int32_t BlendIndexCapacity(const FbxSkin& skin) { return skin.mBlendIndices.Capacity(); }
    static int32_t BlendWeightCapacity(const FbxSkin& skin) { return skin.mBlendWeights.Capacity(); }
};

}  // namespace vuvuvu
