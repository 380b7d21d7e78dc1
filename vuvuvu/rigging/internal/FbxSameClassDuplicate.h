#pragma once
// The duplicate that characters and character poses make of themselves: a fresh
// object of the same class, carrying a copy, and the clone map kept in step.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxCloneMap;

// A new object of the object's class in the object's manager, named as it and in
// the container, copied from it (FbxObject::CopyFrom) and recorded as its clone
// when the map lists it. Null when none can be made. Callers look for a clone the
// map already holds first, since they finish a fresh one further.
FbxObject* FbxDuplicateSameClass(const FbxObject& object, FbxObject* container, FbxCloneMap* cloneMap);

}  // namespace vuvuvu
