#pragma once
// The base of the animation evaluators: it owns the evaluation cache and
// answers every node-transform query of the scene graph through it, asking its
// subclass to fill a node's or a property's record when the cached one is
// stale. Each scene holds one evaluator ("VuvUvuSceneEvaluator"); the manager
// holds one for nodes outside any scene ("VuvUvuDefaultEvaluator").

#include <cstdint>

#include "vuvuvu/animation/AnimEvaluationCache.h"
#include "vuvuvu/base/FbxOwned.h"
#include "vuvuvu/base/FbxTimeValue.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"

namespace vuvuvu {

class FbxAnimCurveNode;
class FbxAnimLayer;
class FbxNode;

class FbxAnimEvaluator : public FbxObject, public FbxNodeEvaluator {
public:
    static FbxClassHandle ClassId;

    // Null for an object that is no evaluator.
    static FbxAnimEvaluator* AsEvaluator(FbxObject* object);
    // The evaluator that answers for the property: the one of its owner's scene,
    // else the manager's default one (made on first use); null without owner.
    static FbxAnimEvaluator* OfProperty(const FbxPropertyRef& property);
    // After a curve node's connections changed: every evaluator that may hold an
    // answer for a property the node drives forgets that property. Those are the
    // evaluators of the property owner's scene and of the curve node's scene, and
    // the manager's default one.
    static void ForgetCurveNodeProperties(const FbxAnimCurveNode& curveNode,
                                          const FbxPropertyConnectionEvent& event);

    FbxAnimEvaluator(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Makes the cache.
    void BuildPropertyTable(const FbxObject* source) override;
    // Lets go of the scene when it is the scene's evaluator, then drops the cache.
    void TearDown(bool recursive) override;

    // The cache, moved to the time first when it was at another.
    AnimEvaluationCache& CacheAtTime(FbxTimeValue time);
    // The node's record at the time, computed when stale or when forced. Stale
    // ancestors are computed first, from the top down.
    AnimNodeEvalRecord& GetNodeRecord(FbxNode& node, FbxTimeValue time, int32_t pivotSet, bool applyTargets,
                                      bool force);
    const FbxAffineMatrix& GetNodeGlobalTransform(FbxNode& node, FbxTimeValue time, int32_t pivotSet = 0,
                                                  bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force).global;
    }
    const FbxAffineMatrix& GetNodeLocalTransform(FbxNode& node, FbxTimeValue time, int32_t pivotSet = 0,
                                                 bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force).local;
    }
    const FbxVec4& GetNodeLocalTranslation(FbxNode& node, FbxTimeValue time, int32_t pivotSet = 0,
                                           bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force).translation;
    }
    const FbxVec4& GetNodeLocalRotation(FbxNode& node, FbxTimeValue time, int32_t pivotSet = 0,
                                        bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force).rotation;
    }
    const FbxVec4& GetNodeLocalScaling(FbxNode& node, FbxTimeValue time, int32_t pivotSet = 0,
                                       bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force).scaling;
    }
    // The property's animated value at the time, computed when stale.
    const AnimPropertyEvalRecord& GetPropertyRecord(const FbxPropertyRef& property, FbxTimeValue time);
    // The cache's curve node of the property on the layer.
    FbxAnimCurveNode* FindCurveNode(const FbxPropertyRef& property, const FbxAnimLayer* layer);
    void ForgetProperty(const FbxPropertyRef& property);
    void InvalidateNode(const FbxNode& node);
    // The cache only; Reset also resets the manager's default evaluator.
    void ResetCache();
    const AnimEvaluationCache* GetCache() const { return mCache.get(); }

    // --- What the scene graph asks (FbxNodeEvaluator) ---
    void Reset() override;
    const FbxNodeEvaluatedTransform& NodeTransformAt(FbxNode& node, FbxTimeValue time, int32_t pivotSet,
                                                     bool applyTarget, bool force) override {
        return GetNodeRecord(node, time, pivotSet, applyTarget, force);
    }
    void ForgetNode(const FbxNode& node) override { InvalidateNode(node); }
    void DropNode(const FbxNode& node) override;

protected:
    // Fills the record (values and matrices) and marks it evaluated.
    virtual void EvaluateNode(AnimNodeEvalRecord& record, FbxNode& node, FbxTimeValue time, int32_t pivotSet,
                              bool applyTargets) = 0;
    // Fills the record's value and marks it valid.
    virtual void EvaluateProperty(AnimPropertyEvalRecord& record, const FbxPropertyRef& property,
                                  FbxTimeValue time) = 0;

private:
    FbxOwned<AnimEvaluationCache> mCache;
};

}  // namespace vuvuvu
