/*
 * Gives fixed answers and holds no state, so content dropped after an unload here cannot be loaded
 * back.
 */
#include "vuvuvu/base/files/FbxNullPeripheral.h"

namespace vuvuvu {

bool FbxNullPeripheral::Reset() {
    return true;
}

bool FbxNullPeripheral::UnloadContent(const FbxContentHolder*) {
    return true;
}

bool FbxNullPeripheral::LoadContent(FbxContentHolder*) {
    return false;
}

// Only the pointer is tested; the object is never read.
bool FbxNullPeripheral::CanUnloadContent(const FbxContentHolder* object) const {
    return object != nullptr;
}

bool FbxNullPeripheral::CanLoadContent(const FbxContentHolder*) const {
    return false;
}

}  // namespace vuvuvu
