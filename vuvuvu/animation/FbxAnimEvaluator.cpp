#include "vuvuvu/animation/FbxAnimEvaluator.h"

#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

FbxClassHandle FbxAnimEvaluator::ClassId;

namespace {

const FbxClassRow kRows[] = {
    {34, &FbxAnimEvaluator::ClassId, "FbxAnimEvaluator", &FbxObject::ClassId, nullptr, nullptr, nullptr,
     "AnimEvaluator::"},
};
const FbxClassRowSet kRowSet = {"animation: evaluator base", kRows, {}};
const FbxClassRowRegistrar kRegistrar(kRowSet);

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

AnimEvaluationCache& FbxAnimEvaluator::CacheAtTime(FbxTimeValue time) {
    if (mCache->GetTime().Ticks() != time.Ticks()) mCache->SetTime(time);
    return *mCache;
}

AnimNodeEvalRecord& FbxAnimEvaluator::GetNodeRecord(FbxNode& node, FbxTimeValue time, int32_t pivotSet,
                                                    bool applyTargets, bool force) {
    AnimEvaluationCache& cache = CacheAtTime(time);
    AnimNodeEvalRecord& record = cache.NodeRecord(node);
    if (record.evaluated && !force) return record;
    // A node's global transform needs its parent's: evaluating the stale
    // ancestors here, top down, keeps a deep hierarchy from nesting one
    // evaluation per level.
    FbxDynArray<FbxNode*> staleAncestors;
    for (FbxNode* parent = node.GetParent(); parent; parent = parent->GetParent()) {
        if (cache.NodeRecord(*parent).evaluated) break;
        staleAncestors.Append(parent);
    }
    for (int32_t i = staleAncestors.Count() - 1; i >= 0; --i) {
        FbxNode& ancestor = *staleAncestors[i];
        EvaluateNode(cache.NodeRecord(ancestor), ancestor, time, pivotSet, applyTargets);
    }
    EvaluateNode(record, node, time, pivotSet, applyTargets);
    return record;
}

const AnimPropertyEvalRecord& FbxAnimEvaluator::GetPropertyRecord(const FbxPropertyRef& property,
                                                                  FbxTimeValue time) {
    AnimPropertyEvalRecord& record = CacheAtTime(time).PropertyRecord(property);
    if (!record.valid) EvaluateProperty(record, property, time);
    return record;
}

FbxAnimCurveNode* FbxAnimEvaluator::FindCurveNode(const FbxPropertyRef& property, const FbxAnimLayer* layer) {
    return mCache ? mCache->PropertyCurveNode(property, layer)
                  : AnimEvaluationCache::FindLayerCurveNode(property, layer);
}

void FbxAnimEvaluator::ForgetProperty(const FbxPropertyRef& property) {
    if (mCache) mCache->ForgetProperty(property);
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
