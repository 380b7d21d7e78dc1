#pragma once
// A manager object that one holder destroys: the holder's pointer goes with
// FbxObject::Destroy, never with delete, and at most once.

#include <memory>

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

struct FbxObjectDestroyer {
    void operator()(FbxObject* object) const { FbxObject::Destroy(object); }
};

template <typename T>
using FbxOwnedObject = std::unique_ptr<T, FbxObjectDestroyer>;

}  // namespace vuvuvu
