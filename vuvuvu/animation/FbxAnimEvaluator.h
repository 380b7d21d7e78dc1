#pragma once
// The base of the animation evaluators: it owns the evaluation cache and
// answers every node-transform query of the scene graph through it, asking its
// subclass to fill a node's or a property's record when the cached one is
// stale. Each scene holds one evaluator ("VuvUvuSceneEvaluator"); the manager
// holds one for nodes outside any scene ("VuvUvuDefaultEvaluator").

#include <cstdint>

#include "vuvuvu/animation/AnimEvaluationCache.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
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

    // After the stack's layers (or a layer's curve nodes) changed: the evaluator
    // of the scene reads them again before its next evaluation.
    static void NoteStackChange(const FbxObject& stack);

    FbxAnimEvaluator(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Makes the cache.
    void BuildPropertyTable(const FbxObject* source) override;
    // Lets go of the scene when it is the scene's evaluator, then drops the cache.
    void TearDown(bool recursive) override;
    // Moved to another scene, the evaluator reads the layers of that scene's stack.
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;

    // The cache, moved to the time first when it was at another. A curve edited
    // since the last query makes every result stale, at the same time too.
    AnimEvaluationCache& CacheAtTime(FbxTimeValue time);
    // The node's record at the time for the pivot set and target flag, computed
    // when stale or when forced. Stale ancestors are computed first, from the top
    // down. With eGlobal the record's local matrix may be from an earlier query.
    // The record belongs to the cache: a query at another time overwrites it.
    AnimNodeEvalRecord& GetNodeRecord(FbxNode& node, FbxTimeValue time,
                                      FbxNodePivotSets::Set pivotSet = FbxNodePivotSets::SourceSet,
                                      bool applyTargets = false, bool force = false,
                                      FbxNodeEvaluatedParts parts = FbxNodeEvaluatedParts::eAll);
    // Parts of the record above; the references have its lifetime.
    const FbxAffineMatrix& GetNodeGlobalTransform(
        FbxNode& node, FbxTimeValue time, FbxNodePivotSets::Set pivotSet = FbxNodePivotSets::SourceSet,
        bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force, FbxNodeEvaluatedParts::eGlobal)
            .global;
    }
    const FbxAffineMatrix& GetNodeLocalTransform(FbxNode& node, FbxTimeValue time,
                                                 FbxNodePivotSets::Set pivotSet = FbxNodePivotSets::SourceSet,
                                                 bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force).local;
    }
    const FbxVec4& GetNodeLocalTranslation(FbxNode& node, FbxTimeValue time,
                                           FbxNodePivotSets::Set pivotSet = FbxNodePivotSets::SourceSet,
                                           bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force, FbxNodeEvaluatedParts::eGlobal)
            .translation;
    }
    const FbxVec4& GetNodeLocalRotation(FbxNode& node, FbxTimeValue time,
                                        FbxNodePivotSets::Set pivotSet = FbxNodePivotSets::SourceSet,
                                        bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force, FbxNodeEvaluatedParts::eGlobal)
            .rotation;
    }
    const FbxVec4& GetNodeLocalScaling(FbxNode& node, FbxTimeValue time,
                                       FbxNodePivotSets::Set pivotSet = FbxNodePivotSets::SourceSet,
                                       bool applyTargets = false, bool force = false) {
        return GetNodeRecord(node, time, pivotSet, applyTargets, force, FbxNodeEvaluatedParts::eGlobal)
            .scaling;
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
    const FbxNodeEvaluatedTransform& NodeTransformAt(FbxNode& node, FbxTimeValue time,
                                                     FbxNodePivotSets::Set pivotSet, bool applyTarget,
                                                     bool force, FbxNodeEvaluatedParts parts) override {
        return GetNodeRecord(node, time, pivotSet, applyTarget, force, parts);
    }
    void ForgetNode(const FbxNode& node) override { InvalidateNode(node); }
    void DropNode(const FbxNode& node) override;

protected:
    // Fills the record's values and global matrix; the base marks it current and
    // makes the local matrix when a query asks for it. False when the node's own
    // values are the same at every time (no curve drives them, no target).
    virtual bool EvaluateNode(AnimNodeEvalRecord& record, FbxNode& node, FbxTimeValue time,
                              FbxNodePivotSets::Set pivotSet, bool applyTargets) = 0;
    // What a child's global matrix builds on from its parent's record: the rotation
    // of the parent's global matrix (Euler XYZ, scaling divided out) and the scale
    // and shear that rotation leaves; made once per evaluation of the parent.
    static const AnimNodeEvalRecord& WithChildBasis(AnimNodeEvalRecord& parentRecord);
    // The current record of the parent of the record's node, evaluated when
    // stale (as a parent query would); null at the top.
    AnimNodeEvalRecord* CurrentParentRecord(AnimNodeEvalRecord& record, FbxTimeValue time,
                                            FbxNodePivotSets::Set pivotSet, bool applyTargets);
    // Fills the record's value; the base marks it current.
    virtual void EvaluateProperty(AnimPropertyEvalRecord& record, const FbxPropertyRef& property,
                                  FbxTimeValue time) = 0;

private:
    // EvaluateNode, then the record current with a new serial, time-free when
    // its values and its parent's are.
    void Evaluate(AnimNodeEvalRecord& record, FbxTimeValue time, FbxNodePivotSets::Set pivotSet,
                  bool applyTargets);
    // A stale record whose values hold at every time under the cache's epoch,
    // below a parent whose values do too, made current as it is.
    bool ReviveTimeFree(AnimNodeEvalRecord& record);
    void EnsureLocalTransform(AnimNodeEvalRecord& record, FbxNode& node, FbxTimeValue time,
                              FbxNodePivotSets::Set pivotSet, bool applyTargets);

    FbxOwned<AnimEvaluationCache> mCache;
    // The stale ancestors of the queries in progress; a look-at target's query
    // runs inside its node's and stacks its own above.
    FbxDynArray<AnimNodeEvalRecord*> mPendingAncestors;
    uint64_t mSerial = 0;
    // The curves' and the property values' edit counts the cache's results were
    // computed at.
    uint64_t mCurveEdits = 0;
    uint64_t mValueEdits = 0;
    // FbxScene::StackChangeCount at the last query.
    uint64_t mStackChanges = 0;
};

}  // namespace vuvuvu
