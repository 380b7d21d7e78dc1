#pragma once
// A manager that one holder destroys: the holder's pointer goes with
// FbxObjectManager::Destroy, never with delete, and at most once; every object
// the manager still lists goes with it.

#include <memory>

#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

struct FbxManagerDestroyer {
    void operator()(FbxObjectManager* manager) const { manager->Destroy(); }
};

using FbxOwnedManager = std::unique_ptr<FbxObjectManager, FbxManagerDestroyer>;

}  // namespace vuvuvu
