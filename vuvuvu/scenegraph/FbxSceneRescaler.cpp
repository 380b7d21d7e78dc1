// Gathering the nodes a unit conversion rescales, with their transform curve nodes.

#include "vuvuvu/scenegraph/FbxSceneRescaler.h"

#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxSceneAnimation.h"

namespace vuvuvu {

// --- Animation lookups by class name: the classes live in the animation subsystem ---

FbxObject* FbxCurveNodeOnLayer(const FbxPropertyRef& property, const FbxObject* layer) {
    // A property can have several curve nodes as sources, belonging to different layers. The one
    // wanted is the first that is also a member of this layer. A null layer, or one that is no
    // collection, fails the cast and gives null.
    const auto* members = dynamic_cast<const FbxCollection*>(layer);
    const FbxClassHandle curveNodeClass = FbxUpper().animCurveNode.Get();
    if (!members || !curveNodeClass || !property.IsValid()) return nullptr;
    const FbxFilterHandle curveNodes = FbxObjectFilter::ForClass(curveNodeClass);
    const int32_t count = property.GetSourceObjectCount(curveNodes);
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* curveNode = property.GetSourceObject(curveNodes, i);
        if (curveNode && members->HasMember(curveNode)) return curveNode;
    }
    return nullptr;
}

FbxObject* FbxAnimLayerOfStack(const FbxObject& stack, int32_t index) {
    return FbxSourceOfClassAt(stack, FbxUpper().animLayer.Get(), index);
}

int32_t FbxAnimLayerCountOfStack(const FbxObject& stack) {
    return FbxCountSourcesOfClass(stack, FbxUpper().animLayer.Get());
}

// --- Collection ---

bool FbxSceneRescaler::IsKeptByInheritType(const FbxNode& node) {
    // A node in no scene gives false whatever its inherit type, which is why eRrsBelowTop takes
    // such nodes too.
    return node.GetScene() != nullptr && node.GetInheritType() != 2;
}

void FbxSceneRescaler::CollectNodes(FbxNode* root, CollectMode mode,
                                    const FbxDynArray<int32_t>& excludedTypes) {
    // The lists are emptied before the root is checked, so a null root leaves an empty record and
    // not the previous collection.
    mTranslationCurveNodes.Free();
    mRotationCurveNodes.Free();
    mScalingCurveNodes.Free();
    mNodes.Free();
    mRoot = root;
    if (!root) return;
    const int32_t childCount = root->GetChildCount();
    for (int32_t i = 0; i < childCount; ++i) {
        FbxNode* child = root->ChildAt(i);
        if (!child) continue;
        if (mode == CollectMode::eRrsBelowTop) {
            // Starts at the grandchildren, since the root's children are never taken in this mode.
            // For root > A > B > C, the walk starts at B and goes on to C.
            const int32_t grandchildCount = child->GetChildCount();
            for (int32_t j = 0; j < grandchildCount; ++j) Visit(child->ChildAt(j), mode, excludedTypes);
        } else {
            Visit(child, mode, excludedTypes);
        }
    }
}

void FbxSceneRescaler::Visit(FbxNode* start, CollectMode mode, const FbxDynArray<int32_t>& excludedTypes) {
    if (!start) return;
    auto excluded = [&](const FbxNode& node) {
        const FbxNodeAttribute* attribute = node.GetNodeAttribute();
        if (!attribute) return false;
        const int32_t type = attribute->GetAttributeType();
        for (int32_t code : excludedTypes) {
            if (code == type) return true;
        }
        return false;
    };
    // Depth first through a stack of its own, children pushed last first.
    FbxDynArray<FbxNode*> pending;
    pending.Append(start);
    while (!pending.IsEmpty()) {
        // Taking from the end gives parents before children and siblings in order: with children A
        // and B, and A1 below A, the order is A, A1, B.
        FbxNode* node = pending[pending.Count() - 1];
        pending.RemoveAt(pending.Count() - 1);
        // Skipping before the children are pushed is what drops the whole branch below an excluded
        // node. A node without an attribute is never excluded.
        if (excluded(*node)) continue;
        const bool taken =
            mode != CollectMode::eRrsBelowTop || (!IsKeptByInheritType(*node) && node->GetParent() != mRoot);
        // A node that is not taken still has its children pushed, so an "Rrs" node is found below
        // one of another inherit type.
        if (taken) {
            mNodes.Append(node);
            CollectCurveNodes(*node);
            if (mode == CollectMode::eTopLevel) continue;
        }
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
            if (FbxNode* child = node->ChildAt(i)) pending.Append(child);
        }
    }
}

// The three lists do not run parallel to mNodes: a transform without a curve node adds nothing,
// and a node animated on several stacks can add one entry per stack. They can't be indexed by
// node.
void FbxSceneRescaler::CollectCurveNodes(const FbxNode& node) {
    const FbxScene* scene = FbxScene::AsScene(node.GetScene());
    if (!scene) return;
    FbxDynArray<FbxCharString*> stackNames;
    scene->GetAnimStackNames(stackNames);
    const FbxClassHandle stackClass = FbxUpper().animStack.Get();
    for (const FbxCharString* name : stackNames) {
        const FbxObject* stack = FbxFindSourceOfClass(*scene, stackClass, name->Text());
        // Only the first layer of each stack is searched. A stack that is not found or has no
        // layer is passed over.
        const FbxObject* layer = stack ? FbxAnimLayerOfStack(*stack, 0) : nullptr;
        if (!layer) continue;
        if (FbxObject* found = FbxCurveNodeOnLayer(node.LclTranslation, layer))
            mTranslationCurveNodes.Append(found);
        if (FbxObject* found = FbxCurveNodeOnLayer(node.LclRotation, layer))
            mRotationCurveNodes.Append(found);
        if (FbxObject* found = FbxCurveNodeOnLayer(node.LclScaling, layer)) mScalingCurveNodes.Append(found);
    }
    // The name strings were handed over by GetAnimStackNames and are freed here, so the loop above
    // must not return early.
    FbxTextList::FreeItemArray(stackNames);
}

}  // namespace vuvuvu
