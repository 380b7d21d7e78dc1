#include "vuvuvu/scenegraph/FbxTimeWarpSet.h"

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

FbxTimeWarpSet* FbxTimeWarpSet::Create() {
    return FbxNew<FbxTimeWarpSet>();
}

int32_t FbxTimeWarpSet::Release() {
    const int32_t left = --mReferences;
    if (left <= 0) FbxDelete(this);
    return left;
}

}  // namespace vuvuvu
