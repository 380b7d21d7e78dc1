#pragma once
// Internal to the library: the scene graph's lookups of animation stacks, layers
// and curve nodes, whose classes it knows by name.

#include <cstdint>

#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

class FbxObject;

// The first curve node among the property's sources that is a member of the layer.
FbxObject* FbxCurveNodeOnLayer(const FbxPropertyRef& property, const FbxObject* layer);
int32_t FbxAnimLayerCountOfStack(const FbxObject& stack);
FbxObject* FbxAnimLayerOfStack(const FbxObject& stack, int32_t index);

}  // namespace vuvuvu
