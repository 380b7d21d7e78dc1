/*
 * Builds and edits trees of named channels and the layers chained behind them. Children, the next
 * layer and owned curves are raw pointers inside a node, and the functions that move them take or
 * hand back owning pointers, so each transfer has to clear the old link itself. Copies can share
 * one name record, while a new layer is a fresh copy of the node's structure with empty curves set
 * to neutral values. Searches and key queries recurse through the children; some also follow the
 * layer chain, which EnsureLayer and FindLayer rely on being in ascending id order. Changes to the
 * quaternion mode invalidate cached values through the owner's chain.
 */
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/objects/FbxTypedValueHandler.h"

namespace vuvuvu {

namespace {

// The built-in handler place whose type a "W" channel added by SetLayerType receives.
constexpr int32_t kNumberPlace = 0;

const TypedValueHandler* HandlerAt(int32_t place) {
    return TypedValueHandler::BuiltInAt(place);
}

// Whether position i of a selection picks its channel: no selection picks all.
bool Selected(const uint8_t* selection, int32_t length, int32_t i) {
    // The length is tested before the byte is read, so a position past the end counts as
    // unselected and is never dereferenced.
    return !selection || (i < length && selection[i] != 0);
}

}  // namespace

void KFCurveChannelNodeRelease::operator()(KFCurveChannelNode* node) const {
    KFCurveChannelNode::Release(node);
}

// --- Creation and destruction ---

FbxHeld<KFCurveChannelNameRecord> KFCurveChannelNode::NewNameRecord(const char* name, const char* userName,
                                                                    const TypedValueHandler* type) {
    // The record is constructed with a count of 1, and that count is the one this holder owns; no
    // AddReference is needed here.
    FbxHeld<KFCurveChannelNameRecord> record(FbxNew<KFCurveChannelNameRecord>());
    record->name.AssignText(name ? name : "");
    record->userName.AssignText(userName ? userName : "");
    record->type = type;
    return record;
}

FbxHeld<KFCurveChannelNameRecord> KFCurveChannelNode::ShareNameRecord() const {
    // The count is raised first because the new holder takes over an existing count, as in
    // NewNameRecord. Without it, two holders would give back a single count.
    mNameRecord->AddReference();
    return FbxHeld<KFCurveChannelNameRecord>(mNameRecord.get());
}

KFCurveChannelNode::KFCurveChannelNode(FbxHeld<KFCurveChannelNameRecord> record, int32_t layerType,
                                       int32_t layerId)
    : mNameRecord(std::move(record)), mOwner(this) {
    // The node has no children yet, so this only stores the type: a node created as a quaternion
    // gets no "W" here, and its creator must append all four channels.
    SetLayerType(layerType, nullptr);
    mLayerId = layerId;
}

KFCurveChannelNodeOwned KFCurveChannelNode::Create(const char* name, const char* userName,
                                                   const TypedValueHandler* type, int32_t layerType,
                                                   int32_t layerId) {
    return KFCurveChannelNodeOwned(
        FbxNew<KFCurveChannelNode>(NewNameRecord(name, userName, type), layerType, layerId));
}

KFCurveChannelNodeOwned KFCurveChannelNode::CreateNamed(const char* name, const TypedValueHandler* type,
                                                        int32_t layerType, int32_t layerId) {
    const bool timeWarp = type && type == HandlerAt(TypedValueHandler::kTimeWarpPlace);
    return Create(name, timeWarp ? "" : name, type, layerType, layerId);
}

KFCurveChannelNodeOwned KFCurveChannelNode::CreateByTypeName(const char* name, const char* userName,
                                                             const char* typeName, int32_t layerType,
                                                             int32_t layerId) {
    const TypedValueHandler* type = TypedValueHandler::Find(typeName);
    if (!type) return nullptr;
    return Create(name, userName, type, layerType, layerId);
}

KFCurveChannelNodeOwned KFCurveChannelNode::CopyNodeOnly() const {
    // The copy starts plain and childless, so setting its type afterwards cannot add or remove a
    // "W". It is its own owner, whatever the owner of the source.
    KFCurveChannelNodeOwned copy(FbxNew<KFCurveChannelNode>(ShareNameRecord(), eLayerPlain, 0));
    copy->SetLayerType(mLayerType, nullptr);
    copy->mRotationOrder = mRotationOrder;
    copy->mQuaternionMode = mQuaternionMode;
    copy->mCacheState = mCacheState;
    copy->mCachedTime = mCachedTime;
    copy->mCachedValues.Assign(mCachedValues);
    return copy;
}

void KFCurveChannelNode::Release(KFCurveChannelNode* node) {
    // The qualified name reaches the counting Release of the base class, which the static function
    // of the same name hides. Being static, this one can accept null.
    if (node) node->FbxRefCounted::Release();
}

KFCurveChannelNode::~KFCurveChannelNode() {
    ReleaseContents();
    // A node destroyed while still linked takes itself out of its parent's list, so no dangling
    // pointer stays there. When destruction comes through DetachChildAt, mParent is already null
    // and the list is not touched twice.
    if (mParent) mParent->mChildren.RemoveAt(mParent->IndexOfChild(this));
}

void KFCurveChannelNode::ReleaseContents() {
    // Going from the last index down keeps the remaining indices valid while DetachChildAt
    // shortens the list.
    for (int32_t i = mChildren.Count() - 1; i >= 0; --i) DestroyChildAt(i);
    mChildren.Free();
    if (mCurveOwned) FbxDelete(mCurve);
    mCurve = nullptr;
    mCurveOwned = false;
    // The link is cleared before the hold is dropped, so destructors that run inside Release no
    // longer find the layer through this node. The time warp below is handled the same way.
    KFCurveChannelNode* next = mNextLayer;
    mNextLayer = nullptr;
    Release(next);
    mOwner = this;
    KFCurveChannelNode* warp = mTimeWarp;
    mTimeWarp = nullptr;
    Release(warp);
}

// --- Children ---

int32_t KFCurveChannelNode::AppendChild(KFCurveChannelNodeOwned child) {
    if (!child) return -1;
    // The child is ours only once the list holds it.
    const int32_t index = mChildren.Append(child.get());
    child.release()->mParent = this;
    return index;
}

KFCurveChannelNodeOwned KFCurveChannelNode::DetachChildAt(int32_t index) {
    KFCurveChannelNode* child = ChildAt(index);
    if (!child) return nullptr;
    // Clearing the parent hands the child over completely; otherwise its destructor would later
    // look for itself in a list it has left.
    child->mParent = nullptr;
    mChildren.RemoveAt(index);
    return KFCurveChannelNodeOwned(child);
}

void KFCurveChannelNode::DestroyChildAt(int32_t index) {
    // The returned owner is a temporary, so the hold is dropped at the end of this statement. A
    // bad index yields null and nothing happens.
    DetachChildAt(index);
}

bool KFCurveChannelNode::ContainsChild(const KFCurveChannelNode* node, bool recursive) const {
    if (!node) return false;
    // Direct children are all compared before any subtree is entered. Neither pass looks at layers
    // or time warps.
    for (const KFCurveChannelNode* child : mChildren) {
        if (child == node) return true;
    }
    if (!recursive) return false;
    for (const KFCurveChannelNode* child : mChildren) {
        if (child->ContainsChild(node, true)) return true;
    }
    return false;
}

KFCurveChannelNode* KFCurveChannelNode::FindChildByType(const TypedValueHandler* type) const {
    for (KFCurveChannelNode* child : mChildren) {
        // Types are compared by handler address, not by name, and only direct children are
        // considered.
        if (child->NodeType() == type) return child;
    }
    return nullptr;
}

int32_t KFCurveChannelNode::IndexOfChild(const KFCurveChannelNode* node) const {
    for (int32_t i = 0; i < mChildren.Count(); ++i) {
        if (mChildren[i] == node) return i;
    }
    return -1;
}

int32_t KFCurveChannelNode::IndexOfChildName(const char* name) const {
    for (int32_t i = 0; i < mChildren.Count(); ++i) {
        if (mChildren[i]->mNameRecord->name.CompareIgnoringCase(name) == 0) return i;
    }
    return -1;
}

int32_t KFCurveChannelNode::InsertChildByName(KFCurveChannelNodeOwned child) {
    if (!child) return -1;
    const char* name = child->Name();
    int32_t index = 0;
    // The scan stops at the first name that is not lower, so it relies on the list being sorted
    // already. With "A", "C" present, inserting "c" stops at index 1 and lands before "C".
    while (index < mChildren.Count() && mChildren[index]->mNameRecord->name.CompareIgnoringCase(name) < 0)
        ++index;
    // The child's parent names this node, as for every other child: destroying
    // the child later must take it out of this list.
    child->mParent = this;
    return mChildren.InsertAt(index, child.release());
}

// --- Accessors ---

const char* KFCurveChannelNode::Name() const {
    return mNameRecord->name.Text();
}

const char* KFCurveChannelNode::UserName() const {
    return mNameRecord->userName.Text();
}

const TypedValueHandler* KFCurveChannelNode::NodeType() const {
    return mNameRecord->type;
}

void KFCurveChannelNode::SetUserName(const char* userName) {
    // The record may be shared with copies of this node, and then their user name changes too.
    mNameRecord->userName.AssignText(userName ? userName : "");
}

void KFCurveChannelNode::ShareNameRecordOf(const KFCurveChannelNode& other) {
    if (other.mNameRecord == mNameRecord) return;
    // The assignment gives up this node's hold on its old record; other nodes sharing that record
    // keep it.
    mNameRecord = other.ShareNameRecord();
}

// --- Curve and time warp ---

FbxOwned<KFCurve> KFCurveChannelNode::ReplaceCurve(KFCurve* curve, bool owned) {
    KFCurve* old = mCurve;
    const bool oldOwned = mCurveOwned;
    mCurve = curve;
    // A null curve is never marked as owned, so the flag cannot outlive the curve it describes.
    mCurveOwned = curve && owned;
    return FbxOwned<KFCurve>(oldOwned ? old : nullptr);
}

FbxOwned<KFCurve> KFCurveChannelNode::SetCurve(FbxOwned<KFCurve> curve) {
    if (curve && curve.get() == mCurve) {
        // Already held: the node keeps it and now owns it.
        mCurveOwned = true;
        (void)curve.release();
        return nullptr;
    }
    // A null curve is still meaningful when one is held: it goes on to ReplaceCurve, which leaves
    // the node empty and hands back the old curve if it was owned.
    if (!curve && !mCurve) return nullptr;
    return ReplaceCurve(curve.release(), true);
}

void KFCurveChannelNode::SetCurveDestroyingOld(FbxOwned<KFCurve> curve) {
    // The previous curve, if owned, comes back as a temporary and is destroyed with it. A lent
    // curve comes back as null and is left to its lender.
    SetCurve(static_cast<FbxOwned<KFCurve>&&>(curve));
}

FbxOwned<KFCurve> KFCurveChannelNode::LendCurve(KFCurve* curve) {
    // Lending the curve already held changes nothing, including ownership: a curve the node owns
    // stays owned.
    if (curve == mCurve) return nullptr;
    return ReplaceCurve(curve, false);
}

KFCurve* KFCurveChannelNode::TakeCurve() {
    // The result does not tell whether the curve was owned or lent; a caller that needs to know
    // must ask OwnsCurve first.
    KFCurve* curve = mCurve;
    mCurve = nullptr;
    mCurveOwned = false;
    return curve;
}

void KFCurveChannelNode::SetTimeWarpNode(KFCurveChannelNode* node) {
    // A node warping its own time would release itself with its contents.
    if (node == mTimeWarp || node == this) return;
    // The new warp is linked and counted before the old one is released, so anything triggered by
    // destroying the old node sees this node in its final state.
    KFCurveChannelNode* old = mTimeWarp;
    mTimeWarp = node;
    if (node) node->AddReference();
    Release(old);
}

// --- Layers ---

KFCurveChannelNodeOwned KFCurveChannelNode::SetNextLayer(KFCurveChannelNodeOwned layer, bool destroyOld) {
    // The caller's pointer and mNextLayer name the same hold, so the pointer is emptied without
    // dropping it; letting it go out of scope would release the layer still linked here.
    if (layer.get() == mNextLayer) {
        (void)layer.release();
        return nullptr;
    }
    // The local owner takes over the hold on the old layer. With destroyOld it is dropped on
    // return, and the layers behind the old one go with it unless held elsewhere; they are not
    // relinked behind the new layer.
    KFCurveChannelNodeOwned old(mNextLayer);
    mNextLayer = layer.release();
    if (destroyOld) return nullptr;
    return old;
}

void KFCurveChannelNode::SetLayerType(int32_t type, KFCurveChannelNode* owner) {
    if (type == mLayerType) return;
    const int32_t present = ChildCount();
    // Only the two rotation types fix a child count. Other types expect whatever is present and so
    // never alter the children.
    const int32_t expected = type == eLayerEulerRotation ? 3 : type == eLayerQuaternion ? 4 : present;
    if (expected != present) {
        // Three children becoming a quaternion gain a fourth, "W", with an empty curve: X, Y, Z
        // turns into X, Y, Z, W. Going back to Euler removes index 3, but only if the node was a
        // quaternion, so mLayerType must still hold the old type here. Any other child count
        // changes the type alone.
        if (present == 3 && type == eLayerQuaternion) {
            KFCurveChannelNodeOwned w = CreateNamed("W", HandlerAt(kNumberPlace), eLayerPlain, mLayerId);
            w->SetCurve(KFCurve::Create());
            if (owner) w->mOwner = owner;
            AppendChild(static_cast<KFCurveChannelNodeOwned&&>(w));
        } else if (present == 4 && type == eLayerEulerRotation && mLayerType == eLayerQuaternion) {
            DestroyChildAt(3);
        }
    }
    mLayerType = type;
}

KFCurveChannelNode* KFCurveChannelNode::FindLayer(int32_t layerId) {
    KFCurveChannelNode* node = this;
    for (int32_t depth = 0; node && depth < kMaxLinkDepth; ++depth, node = node->mNextLayer) {
        if (node->mLayerId == layerId) return node;
        // In a chain 0, 2, 5 a search for 3 stops at 5, since no later layer can have a smaller
        // id.
        if (node->mLayerId > layerId) return nullptr;
    }
    return nullptr;
}

void KFCurveChannelNode::EnsureLayer(int32_t layerId) {
    if (layerId == mLayerId) return;
    if (!mNextLayer) {
        // Id 0 is never created behind a node that has no next layer.
        if (layerId != 0) CreateLayerAfter(layerId);
        return;
    }
    // Finds the last layer whose id is below the wanted one. For 3 in the chain 0, 2, 5 this ends
    // with before at 2 and after at 5.
    KFCurveChannelNode* before = this;
    for (int32_t depth = 0;
         depth < kMaxLinkDepth && before->mNextLayer && before->mNextLayer->mLayerId < layerId; ++depth) {
        before = before->mNextLayer;
    }
    KFCurveChannelNode* after = before->mNextLayer;
    // The walk passed all smaller ids, so the layer found here is normally the wanted one itself.
    // If the link limit ended the walk instead, nothing is created either.
    if (after && after->mLayerId <= layerId) return;
    if (!after) {
        before->CreateLayerAfter(layerId);
        return;
    }
    KFCurveChannelNodeOwned displaced;
    KFCurveChannelNode* created = before->CreateLayerAfter(layerId, displaced);
    // The rest of the chain goes behind the new layer, giving 0, 2, 3, 5. The new layer is a tree
    // copy without layers of its own, so asking for the old one to be destroyed loses nothing.
    created->SetNextLayer(static_cast<KFCurveChannelNodeOwned&&>(displaced), true);
}

KFCurveChannelNode* KFCurveChannelNode::CreateLayerAfter(int32_t layerId) {
    return LinkNewLayer(layerId, nullptr);
}

KFCurveChannelNode* KFCurveChannelNode::CreateLayerAfter(int32_t layerId,
                                                         KFCurveChannelNodeOwned& displaced) {
    return LinkNewLayer(layerId, &displaced);
}

KFCurveChannelNode* KFCurveChannelNode::LinkNewLayer(int32_t layerId, KFCurveChannelNodeOwned* displaced) {
    // The copy gets its own name records and an empty curve wherever the source has a curve; no
    // keys are taken over.
    KFCurveChannelNodeOwned made = CopyTree(false, false, true, layerId);
    KFCurveChannelNode* layer = made.get();
    // Ownership moves into the chain, and the raw pointer stays usable because this node now holds
    // the layer. Without a place for the displaced chain, that chain is released here.
    KFCurveChannelNodeOwned old = SetNextLayer(static_cast<KFCurveChannelNodeOwned&&>(made), !displaced);
    if (displaced) *displaced = static_cast<KFCurveChannelNodeOwned&&>(old);

    // The new layer starts neutral: blending it changes nothing until it is keyed.
    if (mCurve && layer->mCurve) {
        layer->mCurve->SetStaticValue(static_cast<float>(NeutralValue(0)));
        layer->mCurve->SetColor(mCurve->Color());
    }
    for (int32_t i = 0; i < ChildCount(); ++i) {
        const KFCurve* source = mChildren[i]->mCurve;
        KFCurveChannelNode* target = layer->ChildAt(i);
        if (!source || !target || !target->mCurve) continue;
        // The value follows the layer type: 1 for each multiplicative channel, 0 for additive or
        // Euler ones, and 0, 0, 0, 1 for a quaternion. Only direct children are set, not deeper
        // ones.
        target->mCurve->SetStaticValue(static_cast<float>(NeutralValue(i)));
        target->mCurve->SetColor(source->Color());
    }
    return layer;
}

void KFCurveChannelNode::SetRotationOrder(int32_t order) {
    KFCurveChannelNode* node = this;
    for (int32_t depth = 0; node && depth < kMaxLinkDepth; ++depth, node = node->mNextLayer) {
        // Children are not visited; they keep their own order.
        node->mRotationOrder = order;
    }
}

void KFCurveChannelNode::SetQuaternionMode(uint16_t mode) {
    KFCurveChannelNode* node = this;
    for (int32_t depth = 0; node && depth < kMaxLinkDepth; ++depth, node = node->mNextLayer) {
        node->mQuaternionMode = mode;
    }
    // Values cached under the old mode must not be answered again. The reset starts from the owner
    // because a layer's own links reach only the layers behind it, not those in front.
    mOwner->ResetEvaluationCache(0, true);
}

void KFCurveChannelNode::ResetEvaluationCache(int32_t layerId, bool allFollowing) {
    KFCurveChannelNode* node = this;
    for (int32_t depth = 0; node && node->mLayerId != layerId; ++depth) {
        KFCurveChannelNode* next = node->mNextLayer;
        // Gives up without resetting anything when the chain ends or has passed the place where
        // the id would be.
        if (depth >= kMaxLinkDepth || !next || layerId < next->mLayerId) return;
        node = next;
    }
    if (!node) return;
    if (node->mCurve) node->mCurve->ClearPendingValue();
    node->mCacheState = eCacheInvalid;
    node->mCachedTime = INT64_MAX;
    // Each child looks for the id in its own chain. Children of a layer made by LinkNewLayer carry
    // that layer's id, so they match at once.
    for (KFCurveChannelNode* child : node->mChildren) child->ResetEvaluationCache(layerId, allFollowing);
    if (!allFollowing) return;
    KFCurveChannelNode* layer = node->mNextLayer;
    for (int32_t depth = 0; layer && depth < kMaxLinkDepth; ++depth, layer = layer->mNextLayer) {
        // Passing false makes each layer reset only itself and its children; this loop does the
        // walking, so the chain is not walked again from every layer.
        layer->ResetEvaluationCache(layer->mLayerId, false);
    }
}

// --- Trees ---

KFCurveChannelNode* KFCurveChannelNode::FindByNameDeep(const char* name) const {
    if (!name) return nullptr;
    const TypedValueHandler* byLetter = nullptr;
    // The letters are matched exactly, so "t" can match a child by name but not by type.
    if (std::strcmp(name, "T") == 0) byLetter = HandlerAt(TypedValueHandler::kLclTranslationPlace);
    if (std::strcmp(name, "R") == 0) byLetter = HandlerAt(TypedValueHandler::kLclRotationPlace);
    if (std::strcmp(name, "S") == 0) byLetter = HandlerAt(TypedValueHandler::kLclScalingPlace);
    for (KFCurveChannelNode* child : mChildren) {
        if (child->mNameRecord->name.CompareIgnoringCase(name) == 0 ||
            (byLetter && child->NodeType() == byLetter)) {
            return child;
        }
        // A child's whole subtree is searched before its next sibling, so a deep match under the
        // first child wins over a direct match on the second. The node itself is never tested.
        if (KFCurveChannelNode* found = child->FindByNameDeep(name)) return found;
    }
    return nullptr;
}

KFCurveChannelNodeOwned KFCurveChannelNode::CopyTree(bool shareRecords, bool copyCurves, bool emptyCurves,
                                                     int32_t layerId) const {
    KFCurveChannelNodeOwned copy;
    int32_t childLayerId = layerId;
    if (shareRecords) {
        // With shared records the layer id argument has no effect: every copied node has id 0, is
        // its own owner and also takes over the cached values.
        copy = CopyNodeOnly();
    } else {
        const int32_t id = layerId == -1 ? mLayerId : layerId;
        // The resolved id is handed down, so with -1 the children take the id of the node where
        // the copy began: starting at layer 2, the whole copy has id 2.
        childLayerId = id;
        copy.reset(FbxNew<KFCurveChannelNode>(NewNameRecord(Name(), UserName(), NodeType()), mLayerType, id));
        // This must come before the owner is assigned. The copy is still its own owner, so the
        // cache reset inside touches only the copy and not the source's chain.
        copy->SetQuaternionMode(mQuaternionMode);
        copy->SetRotationOrder(mRotationOrder);
        // A copy meant as a layer belongs to the same owner as its source; a copy with id 0 stays
        // its own owner.
        if (id != 0) copy->mOwner = mOwner;
    }
    // Copying curves takes precedence over creating empty ones. With both off, the copy has
    // channels but no curves.
    if (mCurve && copyCurves) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        curve->CopyFrom(*mCurve, true);
        copy->SetCurve(static_cast<FbxOwned<KFCurve>&&>(curve));
    } else if (mCurve && emptyCurves) {
        copy->SetCurve(KFCurve::Create());
    }
    // The layer type was set while the copy had no children, so a quaternion's four channels are
    // copied as they are and no second "W" appears. Layers and time warps are not copied.
    for (const KFCurveChannelNode* child : mChildren) {
        copy->AppendChild(child->CopyTree(shareRecords, copyCurves, emptyCurves, childLayerId));
    }
    return copy;
}

void KFCurveChannelNode::EnsureLeafCurves() {
    // Only nodes without children get a curve, and one already present is kept. Following layers
    // are not visited.
    if (mChildren.Count() == 0) {
        if (!mCurve) SetCurve(KFCurve::Create());
        return;
    }
    for (KFCurveChannelNode* child : mChildren) child->EnsureLeafCurves();
}

int32_t KFCurveChannelNode::CountKeysDeep(bool includeLayers) const {
    int32_t count = 0;
    const KFCurveChannelNode* node = this;
    for (int32_t depth = 0; node && depth < kMaxLinkDepth; ++depth) {
        if (node->mCurve) count += node->mCurve->CountKeys();
        // Layers of the children are left out even with includeLayers, which applies only to the
        // chain of the node first asked.
        for (const KFCurveChannelNode* child : node->mChildren) count += child->CountKeysDeep(false);
        node = includeLayers ? node->mNextLayer : nullptr;
    }
    return count;
}

void KFCurveChannelNode::CollectSpan(int64_t& start, int64_t& stop, bool& found, int32_t depth) const {
    const KFCurveChannelNode* node = this;
    for (; node && depth < kMaxLinkDepth; ++depth, node = node->mNextLayer) {
        if (node->mCurve && node->mCurve->CountKeys() > 0) {
            // The first and last key are taken as the earliest and latest, which relies on keys
            // being in time order.
            const int64_t first = node->mCurve->GetKeyTime(0).Ticks();
            const int64_t last = node->mCurve->GetKeyTime(node->mCurve->CountKeys() - 1).Ticks();
            if (first < start) start = first;
            if (last > stop) stop = last;
            found = true;
        }
        // Unlike CountKeysDeep, this follows the children's own layer chains. They continue from
        // the current depth, so links passed on the way down count against the same limit.
        for (const KFCurveChannelNode* child : node->mChildren) child->CollectSpan(start, stop, found, depth);
    }
}

bool KFCurveChannelNode::CollectKeySpan(FbxTimeValue& start, FbxTimeValue& stop) const {
    int64_t first = INT64_MAX;
    int64_t last = -INT64_MAX;
    bool found = false;
    CollectSpan(first, last, found, 0);
    if (!found) return false;
    // The span only grows: keys from 10 to 50 turn 20 and 40 into 10 and 50, but leave 0 and 100
    // alone. A caller wanting the exact span has to pass a late start and an early stop.
    if (first < start.Ticks()) start = FbxTimeValue(first);
    if (last > stop.Ticks()) stop = FbxTimeValue(last);
    return true;
}

FbxTimeValue KFCurveChannelNode::NextKeyTime(FbxTimeValue time, const uint8_t* selection,
                                             int32_t selectionLength, bool includeLayers) const {
    return NextKeyTimeAt(time, selection, selectionLength, includeLayers, 0);
}

FbxTimeValue KFCurveChannelNode::NextKeyTimeAt(FbxTimeValue time, const uint8_t* selection,
                                               int32_t selectionLength, bool includeLayers,
                                               int32_t depth) const {
    const int64_t t = time.Ticks();
    int64_t best = INT64_MAX;
    bool found = false;
    auto offer = [&](int64_t candidate) {
        // The strict comparison also discards the answer of a child or layer that found nothing,
        // since that answer is the time itself.
        if (candidate > t && (!found || candidate < best)) {
            best = candidate;
            found = true;
        }
    };
    if (mCurve && mCurve->CountKeys() > 0 && Selected(selection, selectionLength, 0)) {
        // The small offset steps off a key the time sits on: index 2.0 leads to key 3, and so does
        // 2.4.
        const double k = std::ceil(mCurve->FractionalKeyIndex(time) + 1e-6);
        // The range is checked on the double before the cast, so an index beyond the last key
        // offers nothing.
        if (k >= 0.0 && k < mCurve->CountKeys()) offer(mCurve->GetKeyTime(static_cast<int32_t>(k)).Ticks());
    }
    for (int32_t i = 0; i < mChildren.Count(); ++i) {
        if (!Selected(selection, selectionLength, i)) continue;
        // The child tests byte 0 for its own curve, so the selection is shifted until that byte is
        // its own. With 0, 1, 1, child 1 reads 1, 1 with length 2. The length stays at least 1
        // because the selected test has already passed.
        const uint8_t* sub = selection ? selection + i : nullptr;
        offer(mChildren[i]
                  ->NextKeyTimeAt(time, sub, selection ? selectionLength - i : 0, false, depth)
                  .Ticks());
    }
    if (includeLayers && mNextLayer && depth + 1 < kMaxLinkDepth) {
        offer(mNextLayer->NextKeyTimeAt(time, selection, selectionLength, true, depth + 1).Ticks());
    }
    return found ? FbxTimeValue(best) : time;
}

FbxTimeValue KFCurveChannelNode::PreviousKeyTime(FbxTimeValue time, const uint8_t* selection,
                                                 int32_t selectionLength) const {
    const int64_t t = time.Ticks();
    int64_t best = INT64_MIN;
    bool found = false;
    auto offer = [&](int64_t candidate) {
        // Mirrors NextKeyTimeAt: a child without an earlier key answers the time itself, which the
        // strict test rejects. Layers are not followed in this direction.
        if (candidate < t && (!found || candidate > best)) {
            best = candidate;
            found = true;
        }
    };
    if (mCurve && mCurve->CountKeys() > 0 && Selected(selection, selectionLength, 0)) {
        // Index 2.0 leads to key 1 and 2.4 to key 2, so a key exactly at the time is not its own
        // predecessor.
        const double k = std::floor(mCurve->FractionalKeyIndex(time) - 1e-6);
        if (k >= 0.0 && k < mCurve->CountKeys()) offer(mCurve->GetKeyTime(static_cast<int32_t>(k)).Ticks());
    }
    for (int32_t i = 0; i < mChildren.Count(); ++i) {
        if (!Selected(selection, selectionLength, i)) continue;
        const uint8_t* sub = selection ? selection + i : nullptr;
        offer(mChildren[i]->PreviousKeyTime(time, sub, selection ? selectionLength - i : 0).Ticks());
    }
    return found ? FbxTimeValue(best) : time;
}

double KFCurveChannelNode::NeutralValue(int32_t index) const {
    switch (mLayerType) {
        case eLayerMultiplicative:
            return 1.0;
        case eLayerQuaternion:
            // The identity rotation is 0, 0, 0, 1, so only the fourth channel is 1.
            return index == 3 ? 1.0 : 0.0;
        default:
            return 0.0;
    }
}

int32_t KFCurveChannelNode::FillNeutralValues(double* values, int32_t capacity) const {
    const int32_t count = mChildren.Count() > 0 ? mChildren.Count() : (mCurve ? 1 : 0);
    for (int32_t i = 0; i < count && i < capacity; ++i) values[i] = NeutralValue(i);
    return count;
}

int32_t KFCurveChannelNode::AppendKeyValues(FbxTimeValue time, const double* values, int32_t count,
                                            int32_t position) {
    if (mCurve) {
        // The position moves on even when no value is there to take, so the returned position
        // always reflects the number of curves passed.
        if (position >= 0 && position < count) mCurve->AppendKey(time, static_cast<float>(values[position]));
        ++position;
    }
    // Each child starts where the previous one stopped. For a node without a curve over X, Y, Z
    // and the values 5, 6, 7, the leaves take positions 0, 1 and 2, and the answer is 3.
    for (KFCurveChannelNode* child : mChildren)
        position = child->AppendKeyValues(time, values, count, position);
    return position;
}

}  // namespace vuvuvu
