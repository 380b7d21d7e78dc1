// The layered node of a curve node: built over the channels to evaluate them
// together (quaternion interpolation of rotations) and for the legacy filters.
// The node borrows the stores of the channels' curves; every unbinding hands
// them back before the node's contents go.

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/objects/FbxTypedValueHandler.h"

namespace vuvuvu {

namespace {

constexpr int32_t kNumberPlace = 0;

const TypedValueHandler* LayeredNodeType(int32_t transformKind) {
    switch (transformKind) {
        case FbxAnimCurveNode::eTranslation:
            return TypedValueHandler::Find("Translation");
        case FbxAnimCurveNode::eRotation:
        case FbxAnimCurveNode::eQuaternion:
            return TypedValueHandler::BuiltInAt(TypedValueHandler::kLclRotationPlace);
        case FbxAnimCurveNode::eScaling:
            return TypedValueHandler::Find("Scaling");
        default:
            return TypedValueHandler::BuiltInAt(kNumberPlace);
    }
}

// The transform kinds are numbered as the layer types they blend with.
int32_t LayerTypeOf(int32_t transformKind) {
    return transformKind >= FbxAnimCurveNode::eTranslation && transformKind <= FbxAnimCurveNode::eQuaternion
               ? transformKind
               : KFCurveChannelNode::eLayerPlain;
}

}  // namespace

FbxAnimCurveNode::~FbxAnimCurveNode() {
    ReleaseLayeredNode();
}

KFCurve* FbxAnimCurveNode::BindChannelStore(int32_t channel, KFCurveChannelNode& holder) {
    FbxAnimCurve* curve = ChannelCurveOf(channel, 0, this);
    KFCurve* store = curve ? curve->GetKFCurve() : nullptr;
    if (store) {
        holder.LendCurve(store);
    } else {
        FbxOwned<KFCurve> made = KFCurve::Create();
        store = made.get();
        holder.SetCurve(static_cast<FbxOwned<KFCurve>&&>(made));
        mBorrowedFlags[channel] = 1;
    }
    store->SetStaticValue(static_cast<float>(ChannelAt(channel).GetDouble()));
    // Room for the store was made first: a store that calls this node back is always
    // one the node lets go of when unbound.
    store->AddChangeCallback(&FbxAnimCurveNode::OnStoreChanged, this);
    mWatchedStores.AppendWithinCapacity(store);
    return store;
}

KFCurveChannelNode* FbxAnimCurveNode::BuildLayeredNode(bool existingOnly) {
    if (!mLayered && !existingOnly) {
        const TypedValueHandler* type = LayeredNodeType(mTransformKind);
        mLayered = KFCurveChannelNode::CreateNamed(GetName(), type, LayerTypeOf(mTransformKind), 0);
        if (mLayered && type == TypedValueHandler::BuiltInAt(TypedValueHandler::kLclRotationPlace)) {
            mLayered->SetQuaternionMode(mQuaternionMode);
        }
    }
    UnbindLayeredNode();
    if (!mLayered) return nullptr;

    const int32_t channels = CountChannels();
    mBorrowedFlags.Free();
    if (channels > 0) {
        mBorrowedFlags.Resize(channels);
        mWatchedStores.Reserve(channels);
    }
    if (channels == 1) {
        BindChannelStore(0, *mLayered);
    } else {
        const TypedValueHandler* number = TypedValueHandler::BuiltInAt(kNumberPlace);
        for (int32_t i = 0; i < channels; ++i) {
            const FbxPropertyRef channel = ChannelAt(i);
            if (!channel.IsValid()) continue;
            KFCurveChannelNodeOwned child =
                KFCurveChannelNode::CreateNamed(channel.GetNameText(), number, 0, 0);
            BindChannelStore(i, *child);
            mLayered->AppendChild(static_cast<KFCurveChannelNodeOwned&&>(child));
        }
    }
    mLayeredBound = true;
    return mLayered.get();
}

void FbxAnimCurveNode::UnbindLayeredNode() {
    if (!mLayered) return;
    for (KFCurve* store : mWatchedStores)
        store->RemoveChangeCallback(&FbxAnimCurveNode::OnStoreChanged, this);
    mWatchedStores.Free();

    const bool children = mLayered->ChildCount() > 0;
    const int32_t holders = children ? mLayered->ChildCount() : 1;
    for (int32_t i = 0; i < holders; ++i) {
        KFCurveChannelNode* holder = children ? mLayered->ChildAt(i) : mLayered.get();
        KFCurve* store = holder->Curve();
        if (!store) continue;
        // A lent store goes back to its curve; so does a made one that a curve has
        // taken over since (its flag cleared, or it is now a channel's store). A
        // store no channel was bound to (a holder a file read added past the
        // channels) is the layered node's own and goes with its contents.
        FbxAnimCurve* curve = ChannelCurveOf(i, 0, this);
        const bool curveHoldsIt = curve && curve->GetKFCurve() == store;
        const bool handedOver = i < mBorrowedFlags.Count() && mBorrowedFlags[i] == 0;
        if (!holder->OwnsCurve() || curveHoldsIt || handedOver) holder->TakeCurve();
    }
    mBorrowedFlags.Free();

    // The layered node never owned its time warp: unsetting it must not destroy it.
    if (KFCurveChannelNode* warp = mLayered->TimeWarpNode()) {
        warp->AddReference();
        mLayered->SetTimeWarpNode(nullptr);
        warp->DropReference();
    }
    mLayered->ReleaseContents();
    mLayeredBound = false;
}

void FbxAnimCurveNode::ReleaseLayeredNode() {
    UnbindLayeredNode();
    mLayered.reset();
}

void FbxAnimCurveNode::SyncMadeStores() {
    // A channel without a curve answers its property's value: the store made for
    // it follows that value, as the channel-by-channel evaluation does.
    const bool children = mLayered->ChildCount() > 0;
    for (int32_t i = 0; i < mBorrowedFlags.Count(); ++i) {
        if (!mBorrowedFlags[i]) continue;
        KFCurveChannelNode* holder = children ? mLayered->ChildAt(i) : mLayered.get();
        KFCurve* store = holder ? holder->Curve() : nullptr;
        if (!store) continue;
        const float value = static_cast<float>(ChannelAt(i).GetDouble());
        if (store->StaticValue() != value) store->SetStaticValue(value);
    }
}

int32_t FbxAnimCurveNode::BorrowedStoreFlag(int32_t channel) const {
    if (channel < 0 || channel >= mBorrowedFlags.Count()) return -1;
    return mBorrowedFlags[channel];
}

void FbxAnimCurveNode::ClearBorrowedStoreFlag(int32_t channel) {
    if (channel < 0 || channel >= mBorrowedFlags.Count()) return;
    mBorrowedFlags[channel] = 0;
}

void FbxAnimCurveNode::OnStoreChanged(KFCurve* store, const KFCurveChangeRecord* record, void* node) {
    auto* self = static_cast<FbxAnimCurveNode*>(node);
    if (record && (record->flags & eKFChangeDestroyed) == eKFChangeDestroyed) {
        self->ForgetStore(store);
    } else if (self->mLayered) {
        self->mLayered->ResetEvaluationCache(0, true);
    }
}

void FbxAnimCurveNode::ForgetStore(KFCurve* store) {
    // The store is going: the layered node lets go of it at once, and the next
    // evaluation binds the channels again.
    // A curve on two channels is watched twice.
    for (int32_t i = mWatchedStores.Count() - 1; i >= 0; --i) {
        if (mWatchedStores[i] == store) mWatchedStores.RemoveAt(i);
    }
    if (!mLayered) return;
    if (mLayered->Curve() == store) mLayered->TakeCurve();
    for (int32_t i = 0; i < mLayered->ChildCount(); ++i) {
        if (mLayered->ChildAt(i)->Curve() == store) mLayered->ChildAt(i)->TakeCurve();
    }
    mLayeredBound = false;
}

}  // namespace vuvuvu
