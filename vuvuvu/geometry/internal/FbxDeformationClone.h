#pragma once
// Internal to the geometry classes: how a geometry, a blend shape, a channel or
// a shape records a clone it made itself of one of its deformation members.

#include "vuvuvu/objects/FbxCloneMap.h"

namespace vuvuvu {

// The clone is complete; the cloner still ties its sources to their clones and
// its other destinations to it. An object already in the map keeps its entry.
inline void FbxRecordDeformationClone(FbxCloneMap* cloneMap, const FbxObject* original, FbxObject* clone) {
    if (!cloneMap || !original || !clone || cloneMap->Contains(original)) return;
    FbxCloneRequest request;
    request.Init(FbxCloneRequest::eToClonedSources, FbxCloneRequest::eToOriginalDestinations,
                 FbxObject::CloneType::eSameClass);
    request.clone = clone;
    cloneMap->Add(const_cast<FbxObject*>(original), request);
}

}  // namespace vuvuvu
