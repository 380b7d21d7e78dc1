/*
 * Gives one interface to two ways of holding a key curve, an FbxAnimCurveKFCurve object or a bare
 * KFCurve store, and wraps KFCurveChannelNode trees in plain handles. The handle functions test
 * for a null node and answer with null, zero or no action. Reading or creating a root node hands
 * it over as a raw pointer, so whoever holds the handle must let it go. The merging at the end
 * goes through all properties of an object, flattens the layers of its curve nodes into one, and
 * then filters rotations and, if set, reduces keys.
 */
#include "vuvuvu/fileio/internal/FbxLegacyCurveAdapters.h"

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveKeyReducer.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/FbxAnimationSettings.h"
#include "vuvuvu/animation/FbxRotationFilters.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveTimeWarpTable.h"
#include "vuvuvu/base/containers/FbxSortedPointerMap.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {

FbxKFCurveRef FbxKFCurveRef::FromAnimCurve(FbxObject* object) {
    // The curve reports the class it stands in for, so its own is asked of C++.
    FbxKFCurveRef reference;
    // A null object or one of another class makes the cast give null, and the getters then turn to
    // mStore.
    reference.mAnimCurve = dynamic_cast<FbxAnimCurveKFCurve*>(object);
    return reference;
}

FbxKFCurveRef FbxKFCurveRef::FromKFCurve(KFCurve* store) {
    FbxKFCurveRef reference;
    reference.mStore = store;
    return reference;
}

// An animation curve takes precedence; mStore is asked only when mAnimCurve is null. The
// stored-value methods build on this, so they reach the same store by either route.
KFCurve* FbxKFCurveRef::GetKFCurve() const {
    return mAnimCurve ? mAnimCurve->GetKFCurve() : mStore;
}

int32_t FbxKFCurveRef::GetKeyCount() const {
    if (mAnimCurve) return mAnimCurve->KeyCount();
    return mStore ? mStore->CountKeys() : 0;
}

float FbxKFCurveRef::GetStoredValue() const {
    const KFCurve* store = GetKFCurve();
    return store ? store->StaticValue() : 0.0f;
}

// Const because the referenced store changes, not the reference. With no store the value is
// dropped.
void FbxKFCurveRef::SetStoredValue(float value) const {
    if (KFCurve* store = GetKFCurve()) store->SetStaticValue(value);
}

// A reference to nothing answers 1 here and in GetPostExtrapolation, but 0 in the two count
// getters, so callers can ask without testing first.
int32_t FbxKFCurveRef::GetPreExtrapolation() const {
    if (mAnimCurve) return mAnimCurve->GetPreExtrapolation();
    return mStore ? mStore->PreExtrapolation() : 1;
}

int32_t FbxKFCurveRef::GetPreExtrapolationCount() const {
    if (mAnimCurve) return mAnimCurve->GetPreExtrapolationCount();
    return mStore ? mStore->PreExtrapolationCount() : 0;
}

int32_t FbxKFCurveRef::GetPostExtrapolation() const {
    if (mAnimCurve) return mAnimCurve->GetPostExtrapolation();
    return mStore ? mStore->PostExtrapolation() : 1;
}

int32_t FbxKFCurveRef::GetPostExtrapolationCount() const {
    if (mAnimCurve) return mAnimCurve->GetPostExtrapolationCount();
    return mStore ? mStore->PostExtrapolationCount() : 0;
}

// The animation curve takes ownership of the store. A reference to a bare store does nothing, and
// the store passed in then still belongs to the caller.
void FbxKFCurveRef::SetKFCurve(KFCurve* store) const {
    if (mAnimCurve) mAnimCurve->ReplaceKFCurve(FbxOwned<KFCurve>(store));
}

void CopyKFCurveToAnimCurve(FbxAnimCurve* curve, const FbxKFCurveRef& reference) {
    const KFCurve* source = reference.GetKFCurve();
    if (!curve || !source) return;
    // A reference made from this same curve yields the same store, and copying it onto itself is
    // skipped.
    if (KFCurve* target = curve->GetKFCurve(); target && target != source) target->CopyFrom(*source, true);
}

int32_t GetChannelCount(KFCurveChannelNodeHandle handle) {
    return handle.node ? handle.node->ChildCount() : 0;
}

KFCurveChannelNode* GetChannel(KFCurveChannelNodeHandle handle, int32_t n) {
    return handle.node ? handle.node->ChildAt(n) : nullptr;
}

namespace {

// n = -1 names the node itself, else its channel n.
KFCurveChannelNode* NodeOrChannel(KFCurveChannelNodeHandle handle, int32_t n) {
    return n == -1 ? handle.node : GetChannel(handle, n);
}

}  // namespace

KFCurve* GetChannelKFCurve(KFCurveChannelNodeHandle handle, int32_t n) {
    const KFCurveChannelNode* node = NodeOrChannel(handle, n);
    return node ? node->Curve() : nullptr;
}

void SetChannelKFCurve(KFCurveChannelNodeHandle handle, KFCurve* store, int32_t n) {
    KFCurveChannelNode* node = NodeOrChannel(handle, n);
    // When no node is found the store is not taken over and stays with the caller.
    if (!node) return;
    // The previous store stays with whoever it was handed on to.
    (void)node->SetCurve(FbxOwned<KFCurve>(store)).release();
}

void FindChannelByName(KFCurveChannelNodeHandle handle, KFCurveChannelNodeHandle& out, const char* name) {
    // out is written in every case: a null node or name gives a null handle, not whatever out held
    // before.
    out.node = handle.node && name ? handle.node->FindByNameDeep(name) : nullptr;
}

void GetLayerChannelNode(KFCurveChannelNodeHandle handle, KFCurveChannelNodeHandle& out, int32_t layerId) {
    out.node = handle.node ? handle.node->FindLayer(layerId) : nullptr;
}

void GetChannelTimeWarp(KFCurveChannelNodeHandle handle, KFCurveChannelNodeHandle& out) {
    out.node = handle.node ? handle.node->TimeWarpNode() : nullptr;
}

const char* GetChannelUserName(KFCurveChannelNodeHandle handle) {
    return handle.node ? handle.node->UserName() : nullptr;
}

void ReleaseChannelNode(KFCurveChannelNodeHandle handle) {
    if (!handle.node) return;
    // The curve has to come out before Release, after which the node may be gone. Only a node
    // without channels is treated so; one with channels is released with the curve it holds.
    if (handle.node->ChildCount() == 0) (void)handle.node->TakeCurve();
    KFCurveChannelNode::Release(handle.node);
}

void ReadChannelNode(KFCurveChannelNodeHandle& out, FbxFieldFile& file) {
    // release() turns the owner into a plain pointer, so the node lives until the holder of out
    // lets it go. A node that out held before is overwritten, not freed.
    out.node = KFCurveChannelNode::ReadRootChannel(file, false, true).release();
}

void ReadChannelNodeFromTemplate(KFCurveChannelNodeHandle& out, FbxFieldFile& file,
                                 KFCurveChannelNodeHandle templateHandle, bool defaultOnly) {
    // Without a template the channel is read as a root, as in ReadChannelNode, except that the
    // caller's defaultOnly is passed on in place of a fixed false.
    if (!templateHandle.node) {
        out.node = KFCurveChannelNode::ReadRootChannel(file, defaultOnly, true).release();
        return;
    }
    out.node = KFCurveChannelNode::ReadChannel(file, *templateHandle.node, defaultOnly, true, true);
}

void NewChannelNode(KFCurveChannelNodeHandle& out, const char* name) {
    out.node = KFCurveChannelNode::Create(name, name, nullptr, KFCurveChannelNode::eLayerPlain, 0).release();
}

void ReadChannelNodeFields(KFCurveChannelNodeHandle handle, FbxFieldFile* file) {
    if (handle.node && file) KFCurveChannelNode::ReadFields(handle.node, *file, false, false, false);
}

void GetLegacyChannelNode(KFCurveChannelNodeHandle& out, FbxAnimCurveNode* curveNode) {
    out.node = curveNode ? curveNode->BuildLayeredNode(false) : nullptr;
}

// Takes the curve node, not the handle filled by GetLegacyChannelNode: the object that built the
// layered node is also the one asked to let it go.
void ReleaseLegacyChannelNode(FbxAnimCurveNode* curveNode) {
    if (curveNode) curveNode->ReleaseLayeredNode();
}

void SetTimeWarpSet(const FbxSortedPointerMap* set) {
    // Clearing comes before the null test, so a null set empties the table.
    KFCurveTimeWarpTable::Clear();
    if (!set) return;
    for (int32_t i = 0; i < set->Count(); ++i) {
        const void* key = nullptr;
        auto* node = static_cast<KFCurveChannelNode*>(set->ItemAt(i, &key));
        // The key is a number kept in the pointer's own bits and is never dereferenced. It passes
        // through intptr_t because a 64-bit pointer cannot be cast straight to int32_t.
        KFCurveTimeWarpTable::Install(node, static_cast<int32_t>(reinterpret_cast<intptr_t>(key)));
    }
}

// Merges over a single time span, taken from the keys of the time warp if there is one and
// otherwise from those of the node itself.
void MergeChannelNodeLayers(KFCurveChannelNode* node, KFCurveChannelNode* timeWarp) {
    if (!node) return;
    // An empty span (no keys) samples nothing.
    FbxTimeValue first(FbxTimeValue::kInfinite);
    // The limits start out reversed so that the first key time found can replace both; keys at 10
    // and 50 then give the span 10 to 50.
    FbxTimeValue last(FbxTimeValue::kMinusInfinite);
    (timeWarp ? timeWarp : node)->CollectKeySpan(first, last);
    KFCurveChannelNode::MergeLayersAndTimeWarp(
        node, nullptr, 0, KFCurveChannelNode::eMergeReplaceTargetCurves, first, last,
        FbxAnimationSettings::AnimationMergePeriod(), nullptr, nullptr, true);
}

void MergeObjectCurveLayers(FbxObject* object, FbxAnimLayer* layer) {
    if (!object || !layer) return;
    const FbxPropertyRef root = object->RootProperty();
    // The loop skips properties with continue, not return, because EndBatch has to follow once a
    // batch has begun.
    root.BeginBatch();
    for (FbxPropertyRef property = root.GetFirstDescendant(); property.IsValid();
         property = root.GetNextDescendant(property)) {
        FbxObject* found = property.FindCurveNode(layer, false);
        // The class is asked before the static_cast, which does no check of its own and would be
        // undefined for an object of another class.
        if (!found || !found->GetRuntimeClassHandle().Inherits(FbxAnimCurveNode::ClassId)) continue;
        auto* curveNode = static_cast<FbxAnimCurveNode*>(found);
        KFCurveChannelNode* layered = curveNode->BuildLayeredNode(false);
        // A node with a single layer has nothing to merge, so its keys are not resampled, filtered
        // or reduced.
        if (!layered || !layered->NextLayer()) continue;
        MergeChannelNodeLayers(layered, layered->TimeWarpNode());
        // Runs after the merge because it must work on the merged curves, and over all time, from
        // minus to plus infinity.
        ApplyDefaultRotationFilter(layered, FbxTimeValue(FbxTimeValue::kMinusInfinite),
                                   FbxTimeValue(FbxTimeValue::kInfinite));
        // Reducing comes last: done before the merge, it would work on keys that the merge then
        // replaces.
        if (FbxAnimationSettings::ReduceKeysAfterRead()) {
            FbxAnimCurveKeyReducer reducer;
            reducer.Apply(curveNode, nullptr);
        }
    }
    root.EndBatch();
}

}  // namespace vuvuvu
