#include "vuvuvu/scenegraph/FbxTimeWarpSet.h"

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

FbxTimeWarpSet* FbxTimeWarpSet::Create() {
    return FbxNew<FbxTimeWarpSet>();
}

}  // namespace vuvuvu
