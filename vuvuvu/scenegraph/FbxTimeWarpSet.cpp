/*
 * Creates time warp sets and, at their end, passes each held value to the release function, if
 * set.
 */
#include "vuvuvu/scenegraph/FbxTimeWarpSet.h"

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

FbxTimeWarpSet* FbxTimeWarpSet::Create() {
    return FbxNew<FbxTimeWarpSet>();
}

FbxTimeWarpSet::~FbxTimeWarpSet() {
    if (!mRelease) return;
    for (int32_t i = 0; i < mWarps.Count(); ++i) mRelease(mWarps.ItemAt(i));
}

}  // namespace vuvuvu
