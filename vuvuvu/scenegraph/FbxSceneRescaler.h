#pragma once
// Expresses the nodes below a root in another unit of length: their transforms
// with their animation, pivots, limits, skin bind matrices, light intensity
// curves and sizes, and camera clip planes. The record gathers the nodes a step
// rescales, with their transform curve nodes; it lives for one conversion.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxUnitScale.h"

namespace vuvuvu {

class FbxNode;
class FbxObject;

struct FbxSceneRescaleOptions {
    bool rrsDescendantScaling = false;  // the scaling of "Rrs" nodes below the top level
    bool nodeLimits = false;
    bool skinBindMatrices = false;
    bool lightIntensityCurves = false;
    bool photometricLightSizes = false;
    bool cameraClipPlanes = false;
};

class FbxSceneRescaler {
public:
    // Which nodes below the root a collection takes.
    enum class CollectMode : int32_t {
        eTopLevel = 0,     // the root's children
        eAll = 1,          // every node below the root, depth first
        eRrsBelowTop = 2,  // below the root's children, the "Rrs" nodes and those in no scene
    };

    FbxSceneRescaler() = default;
    FbxSceneRescaler(const FbxSceneRescaler&) = delete;
    FbxSceneRescaler& operator=(const FbxSceneRescaler&) = delete;
    virtual ~FbxSceneRescaler() = default;

    // Converts the nodes below the root from the source unit into the target
    // unit; nothing for equal units or a null root.
    static void ConvertScene(const FbxUnitScale& target, FbxNode* root, const FbxUnitScale& source,
                             const FbxSceneRescaleOptions& options);

    // Empties the lists, then takes the nodes of the mode with their transform
    // curve nodes on every animation stack of their scene. A node whose default
    // attribute's type code is excluded is skipped with everything below it.
    void CollectNodes(FbxNode* root, CollectMode mode, const FbxDynArray<int32_t>& excludedTypes);
    // True when the node is in a scene and does not inherit "Rrs".
    static bool IsKeptByInheritType(const FbxNode& node);

    const FbxDynArray<FbxNode*>& Nodes() const { return mNodes; }
    const FbxDynArray<FbxObject*>& TranslationCurveNodes() const { return mTranslationCurveNodes; }
    const FbxDynArray<FbxObject*>& RotationCurveNodes() const { return mRotationCurveNodes; }
    const FbxDynArray<FbxObject*>& ScalingCurveNodes() const { return mScalingCurveNodes; }

private:
    void Visit(FbxNode* start, CollectMode mode, const FbxDynArray<int32_t>& excludedTypes);
    void CollectCurveNodes(const FbxNode& node);

    FbxDynArray<FbxObject*> mTranslationCurveNodes;  // not owned
    FbxDynArray<FbxObject*> mRotationCurveNodes;
    FbxDynArray<FbxObject*> mScalingCurveNodes;
    FbxDynArray<FbxNode*> mNodes;
    FbxNode* mRoot = nullptr;
};

}  // namespace vuvuvu
