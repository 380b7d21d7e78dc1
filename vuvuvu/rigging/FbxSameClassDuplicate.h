#pragma once
// The duplicate that characters and character poses make of themselves: a fresh
// object of the same class, carrying a copy, and the clone map kept in step.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxCloneMap;

// The clone the map already holds when it is of the object's class; else a new
// object of that class in the object's manager, named as it and in the
// container, copied from it (FbxObject::CopyFrom) and recorded as its clone when
// the map lists it. Null when none can be made.
FbxObject* FbxDuplicateSameClass(const FbxObject& object, FbxObject* container, FbxCloneMap* cloneMap);

}  // namespace vuvuvu
