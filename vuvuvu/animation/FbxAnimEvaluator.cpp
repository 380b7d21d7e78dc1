#include "vuvuvu/animation/FbxAnimEvaluator.h"

#include <cmath>

#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

constinit FbxClassHandle FbxAnimEvaluator::ClassId;

namespace {

FbxAnimEvaluator* SceneEvaluatorOf(const FbxObject* object) {
    const FbxScene* scene = object ? FbxScene::AsScene(object->GetScene()) : nullptr;
    return scene ? FbxAnimEvaluator::AsEvaluator(scene->GetAnimationEvaluator()) : nullptr;
}

}  // namespace

FbxAnimEvaluator* FbxAnimEvaluator::AsEvaluator(FbxObject* object) {
    return dynamic_cast<FbxAnimEvaluator*>(object);
}

FbxAnimEvaluator* FbxAnimEvaluator::OfProperty(const FbxPropertyRef& property) {
    const FbxObject* owner = property.IsValid() ? property.GetOwner() : nullptr;
    if (!owner) return nullptr;
    if (FbxScene::AsScene(owner->GetScene())) return SceneEvaluatorOf(owner);
    FbxObjectManager* manager = owner->GetManager();
    return manager ? AsEvaluator(manager->GetDefaultEvaluator()) : nullptr;
}

void FbxAnimEvaluator::ForgetCurveNodeProperties(const FbxAnimCurveNode& curveNode,
                                                 const FbxPropertyConnectionEvent& event) {
    FbxObjectManager* manager = curveNode.GetManager();
    FbxAnimEvaluator* nodeSceneEvaluator = SceneEvaluatorOf(&curveNode);
    FbxAnimEvaluator* defaultEvaluator = manager ? AsEvaluator(manager->FindDefaultEvaluator()) : nullptr;
    const auto forget = [&](const FbxPropertyRef& property) {
        if (!property.IsValid()) return;
        FbxAnimEvaluator* ownerSceneEvaluator = SceneEvaluatorOf(property.GetOwner());
        if (ownerSceneEvaluator) ownerSceneEvaluator->ForgetProperty(property);
        if (nodeSceneEvaluator && nodeSceneEvaluator != ownerSceneEvaluator) {
            nodeSceneEvaluator->ForgetProperty(property);
        }
        if (defaultEvaluator && defaultEvaluator != ownerSceneEvaluator &&
            defaultEvaluator != nodeSceneEvaluator) {
            defaultEvaluator->ForgetProperty(property);
        }
    };
    // The property at the other end of the connection, and, since a change of
    // the node's layers changes the answers of every property it drives, those too.
    if (event.source && event.destination && event.source->GetOwner() == &curveNode)
        forget(*event.destination);
    const FbxPropertyRef root = curveNode.RootProperty();
    const int32_t destinations = root.CountDestinations();
    for (int32_t i = 0; i < destinations; ++i) forget(root.GetDestination(i));
}

void FbxAnimEvaluator::NoteStackChange(const FbxObject& stack) {
    FbxAnimEvaluator* evaluator = SceneEvaluatorOf(&stack);
    if (evaluator && evaluator->mCache) evaluator->mCache->MakeAllStale();
}

void FbxAnimEvaluator::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mCache = FbxMakeOwned<AnimEvaluationCache>(*this);
}

void FbxAnimEvaluator::TearDown(bool recursive) {
    if (FbxScene* scene = FbxScene::AsScene(GetScene())) {
        if (scene->GetAnimationEvaluator() == this) scene->SetAnimationEvaluator(nullptr);
    }
    mCache.reset();
    FbxObject::TearDown(recursive);
}

bool FbxAnimEvaluator::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    const bool linksChanged = event.type == FbxConnectionEventType::eConnected ||
                              event.type == FbxConnectionEventType::eDisconnected;
    if (linksChanged && mCache && event.source && event.source->GetOwner() == this) mCache->MakeAllStale();
    return FbxObject::OnConnectionEvent(event);
}

AnimEvaluationCache& FbxAnimEvaluator::CacheAtTime(FbxTimeValue time) {
    // Curves are edited in place and tell no evaluator, and a value edit need
    // not tell one either (a class template's value, a dropped local value, a
    // layer's weight); one count over all curves and one over all values keep
    // the check to two compares per query.
    const uint64_t curveEdits = KFCurve::EditCount();
    const uint64_t valueEdits = FbxPropertyTable::ValueEditCount();
    if (curveEdits != mCurveEdits || valueEdits != mValueEdits) {
        mCache->NoteEdits();
        mCurveEdits = curveEdits;
        mValueEdits = valueEdits;
    }
    // The scene resets its own evaluator on another current stack; any other
    // evaluator of it (or of another scene) hears of it here.
    if (const uint64_t stackChanges = FbxScene::StackChangeCount(); stackChanges != mStackChanges) {
        mCache->MakeAllStale();
        mStackChanges = stackChanges;
    }
    if (mCache->GetTime().Ticks() != time.Ticks()) mCache->SetTime(time);
    return *mCache;
}

bool FbxAnimEvaluator::ReviveTimeFree(AnimNodeEvalRecord& record) {
    AnimEvaluationCache& cache = *mCache;
    const uint64_t epoch = cache.Epoch();
    if (record.timeFreeEpoch != epoch) return false;
    const AnimNodeEvalRecord* parent = cache.ParentRecord(record);
    if (parent && parent->timeFreeEpoch != epoch) return false;
    // The values and the serial of the last evaluation: what was derived from
    // them (the children's basis, local matrices) holds as well.
    cache.MarkCurrent(record);
    return true;
}

void FbxAnimEvaluator::Evaluate(AnimNodeEvalRecord& record, FbxTimeValue time, FbxNodePivotSets::Set pivotSet,
                                bool applyTargets) {
    AnimEvaluationCache& cache = *mCache;
    const bool timeDependent = EvaluateNode(record, *record.node, time, pivotSet, applyTargets);
    record.serial = ++mSerial;
    cache.MarkCurrent(record);
    const AnimNodeEvalRecord* parent = cache.ParentRecord(record);
    const uint64_t epoch = cache.Epoch();
    record.timeFreeEpoch = !timeDependent && (!parent || parent->timeFreeEpoch == epoch) ? epoch : 0;
}

AnimNodeEvalRecord& FbxAnimEvaluator::GetNodeRecord(FbxNode& node, FbxTimeValue time,
                                                    FbxNodePivotSets::Set pivotSet, bool applyTargets,
                                                    bool force, FbxNodeEvaluatedParts parts) {
    AnimEvaluationCache& cache = CacheAtTime(time);
    const AnimNodeQuery query{pivotSet, applyTargets};
    AnimNodeEvalRecord& record = cache.NodeRecord(node, query);
    if (force || !cache.IsCurrent(record)) {
        // A node's global transform needs its parent's: evaluating the stale
        // ancestors here, top down, keeps a deep hierarchy from nesting one
        // evaluation per level. The walk up stops at the first ancestor that
        // holds its values at the time: a current one, one that nothing
        // animates, or one whose state at the time was kept. An ancestor at
        // another time than the cache's means a walk asking node by node; the
        // states evaluated there are kept by time for the next nodes.
        const int32_t base = mPendingAncestors.Count();
        bool byNode = false;
        for (AnimNodeEvalRecord* above = cache.ParentRecord(record); above && !cache.IsCurrent(*above);
             above = cache.ParentRecord(*above)) {
            if (ReviveTimeFree(*above)) break;
            byNode = true;
            if (cache.RestoreTimedState(*above)) {
                above->serial = ++mSerial;
                cache.MarkCurrent(*above);
                break;
            }
            mPendingAncestors.Append(above);
        }
        for (int32_t i = mPendingAncestors.Count() - 1; i >= base; --i) {
            Evaluate(*mPendingAncestors[i], time, pivotSet, applyTargets);
            cache.KeepTimedState(*mPendingAncestors[i]);
        }
        // Dropped one by one: the block stays for the next query.
        while (mPendingAncestors.Count() > base) mPendingAncestors.RemoveAt(mPendingAncestors.Count() - 1);
        if (force || !ReviveTimeFree(record)) {
            Evaluate(record, time, pivotSet, applyTargets);
            if (byNode) cache.KeepTimedState(record);
        }
    }
    if (parts == FbxNodeEvaluatedParts::eAll)
        EnsureLocalTransform(record, node, time, pivotSet, applyTargets);
    return record;
}

void FbxAnimEvaluator::EnsureLocalTransform(AnimNodeEvalRecord& record, FbxNode& node, FbxTimeValue time,
                                            FbxNodePivotSets::Set pivotSet, bool applyTargets) {
    FbxNode* parent = node.GetParent();
    if (!parent) {
        if (record.localSerial != record.serial || record.localParentSerial != 0) {
            record.local = record.global;
            record.localSerial = record.serial;
            record.localParentSerial = 0;
        }
        return;
    }
    AnimNodeEvalRecord& parentRecord =
        GetNodeRecord(*parent, time, pivotSet, applyTargets, false, FbxNodeEvaluatedParts::eGlobal);
    if (record.localSerial == record.serial && record.localParentSerial == parentRecord.serial) return;
    // The children of one parent share its inverse.
    if (parentRecord.inverseSerial != parentRecord.serial) {
        parentRecord.inverseGlobal = parentRecord.global.Inverse();
        parentRecord.inverseSerial = parentRecord.serial;
    }
    record.local = parentRecord.inverseGlobal.Multiply(record.global);
    record.localSerial = record.serial;
    record.localParentSerial = parentRecord.serial;
}

namespace {

// The rotation of a global matrix whose rows are orthogonal (a rotation with
// scaling and no shear): the rows divided by their lengths, negated for a
// left-handed matrix. Children take their parent's rotation through its Euler
// XYZ angles; the rows are the rotation those angles rebuild, to a few units of
// rounding, only while the rows are orthogonal to rounding and cos Y of the
// angles is at least 1/16: towards the gimbal lock the extraction magnifies the
// rows' rounding (as 1 / cos Y), and at it folds X and Z together. False for any
// other matrix, which takes the way through the angles.
bool RotationOfOrthogonalRows(const FbxAffineMatrix& global, FbxAffineMatrix& rotation) {
    constexpr double kOrthogonal = 0x1p-46;
    constexpr double kSquaredCosYFromLock = 0x1p-8;
    const FbxVec4 scaling = global.ExtractScaling();
    FbxVec4 rows[3];
    for (int row = 0; row < 3; ++row) {
        if (!(std::fabs(scaling[row]) > 0.0)) return false;
        for (int column = 0; column < 3; ++column)
            rows[row][column] = global.ElementAt(row, column) / scaling[row];
    }
    if (std::fabs(rows[0].Dot3(rows[1])) > kOrthogonal || std::fabs(rows[0].Dot3(rows[2])) > kOrthogonal ||
        std::fabs(rows[1].Dot3(rows[2])) > kOrthogonal) {
        return false;
    }
    if (!(rows[0][0] * rows[0][0] + rows[0][1] * rows[0][1] >= kSquaredCosYFromLock)) return false;
    rotation.LoadIdentity();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) rotation.ElementAt(row, column) = rows[row][column];
    }
    return true;
}

}  // namespace

AnimNodeEvalRecord* FbxAnimEvaluator::CurrentParentRecord(AnimNodeEvalRecord& record, FbxTimeValue time,
                                                          FbxNodePivotSets::Set pivotSet, bool applyTargets) {
    AnimEvaluationCache& cache = *mCache;
    AnimNodeEvalRecord* parent = cache.ParentRecord(record);
    if (!parent || (cache.IsCurrent(*parent) && cache.GetTime().Ticks() == time.Ticks())) return parent;
    return &GetNodeRecord(*parent->node, time, pivotSet, applyTargets, false, FbxNodeEvaluatedParts::eGlobal);
}

const AnimNodeEvalRecord& FbxAnimEvaluator::WithChildBasis(AnimNodeEvalRecord& parentRecord) {
    if (parentRecord.childBasisSerial == parentRecord.serial) return parentRecord;
    FbxAffineMatrix& rotation = parentRecord.childRotation;
    if (RotationOfOrthogonalRows(parentRecord.global, rotation)) {
        // A rotation's inverse is its transpose.
        parentRecord.childScaleShear = rotation.Transposed().Multiply(parentRecord.global);
    } else {
        rotation.LoadIdentity();
        rotation.SetEulerXYZ(parentRecord.global.ExtractRotation());
        parentRecord.childScaleShear = rotation.Inverse().Multiply(parentRecord.global);
    }
    parentRecord.childBasisSerial = parentRecord.serial;
    return parentRecord;
}

const AnimPropertyEvalRecord& FbxAnimEvaluator::GetPropertyRecord(const FbxPropertyRef& property,
                                                                  FbxTimeValue time) {
    AnimEvaluationCache& cache = CacheAtTime(time);
    AnimPropertyEvalRecord& record = cache.PropertyRecord(property);
    if (!cache.IsCurrent(record)) {
        EvaluateProperty(record, property, time);
        cache.MarkCurrent(record);
    }
    return record;
}

FbxAnimCurveNode* FbxAnimEvaluator::FindCurveNode(const FbxPropertyRef& property, const FbxAnimLayer* layer) {
    return mCache ? mCache->PropertyCurveNode(property, layer)
                  : AnimEvaluationCache::FindLayerCurveNode(property, layer);
}

void FbxAnimEvaluator::ForgetProperty(const FbxPropertyRef& property) {
    if (!mCache) return;
    mCache->ForgetProperty(property);
    // A curve node joining or leaving a node's property changes the node's values.
    FbxObject* owner = property.IsValid() ? property.GetOwner() : nullptr;
    if (owner && owner->RuntimeClassInherits(FbxNode::ClassId))
        mCache->InvalidateNode(*static_cast<FbxNode*>(owner));
}

void FbxAnimEvaluator::InvalidateNode(const FbxNode& node) {
    if (mCache) mCache->InvalidateNode(node);
}

void FbxAnimEvaluator::DropNode(const FbxNode& node) {
    if (mCache) mCache->RemoveNode(node);
}

void FbxAnimEvaluator::ResetCache() {
    if (mCache) mCache->Reset();
}

void FbxAnimEvaluator::Reset() {
    ResetCache();
    FbxObjectManager* manager = GetManager();
    FbxAnimEvaluator* defaultEvaluator = manager ? AsEvaluator(manager->FindDefaultEvaluator()) : nullptr;
    if (defaultEvaluator && defaultEvaluator != this) defaultEvaluator->ResetCache();
}

}  // namespace vuvuvu
