#pragma once
// The classes of higher layers that lower layers must recognise (an owning
// document, a scene, a deformer ...). Each layer binds its own handles here when
// it registers, so no layer below ever looks a class up by a name that a rename
// would silently break. A slot whose layer is not built stays null, and then no
// object is of that class.

#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxClassSlot {
public:
    constexpr FbxClassSlot() = default;
    void Bind(const FbxClassHandle& handle) { mHandle = &handle; }
    // Null until the class is bound and registered.
    FbxClassHandle Get() const { return mHandle ? *mHandle : FbxClassHandle(); }

private:
    const FbxClassHandle* mHandle = nullptr;
};

struct FbxUpperClasses {
    // Bound by the scene graph.
    FbxClassSlot document, scene, node, nodeAttribute;
    // Bound by animation.
    FbxClassSlot animStack, animLayer, animCurveNode, animEvalClassic;
    // Bound by geometry.
    FbxClassSlot deformer, skin, cluster, blendShape, blendShapeChannel, shape, geometry, geometryWeightedMap,
        surfaceMaterial, implementation, texture, fileTexture, bindingTable;
    // The geometry kinds a node answers by type (FbxNode::MeshAttribute ...).
    FbxClassSlot mesh, nurbsCurve, nurbsSurface, subDiv;
    // Bound by the characters, constraints and scene extras.
    FbxClassSlot constraint, character, characterPose, controlSetPlug, pose, cache, thumbnail;
};

// The process-wide record, filled as the layers register: FbxUpper().scene.Get().
FbxUpperClasses& FbxUpper();

}  // namespace vuvuvu
