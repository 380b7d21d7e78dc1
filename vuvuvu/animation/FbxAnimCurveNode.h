#pragma once
// A curve node binds one animatable property to the curves that animate it on
// one layer. Its channels are the child properties of its compound "d", each
// holding the channel's default value with the channel's curves connected as
// sources. A node whose sources are other curve nodes and that has no channels
// or curves of its own is a group node. Curves are never owned by the node.
//
// Walks over a node's curve-node sources remember the nodes they have seen: a
// file can connect curve nodes in a cycle.

#include <atomic>
#include <cstdint>

#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/scenegraph/FbxAnimChannelEditors.h"

namespace vuvuvu {

class FbxAnimCurve;
class FbxCollection;

class FbxAnimCurveNode : public FbxObject, public FbxAnimCurveNodeChannels {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxAnimCurveNode* Create(FbxObjectManager* manager, const char* name);
    static FbxAnimCurveNode* CreateInContainer(FbxObject* container, const char* name);
    // A node for the property in the container's manager, named after it ("T",
    // "R", "S" for the local transform), with channels by the property's value
    // type holding its current value. Null for an invalid property or no container.
    static FbxAnimCurveNode* CreateTypedNode(const FbxPropertyRef& property, FbxObject* container);
    // "Lcl Translation" -> "T", "Lcl Rotation" -> "R", "Lcl Scaling" -> "S";
    // other texts unchanged, null as "".
    static const char* ShortTransformChannelName(const char* name);
    // The first curve node among the property's sources that is a member of the layer.
    static FbxAnimCurveNode* FindOnLayer(const FbxPropertyRef& property, const FbxCollection& layer);

    enum TransformKind : int32_t {
        eNotTransform = 0,
        eTranslation = 1,
        eRotation = 2,
        eScaling = 3,
        eQuaternion = 4,
    };
    static constexpr uint16_t kMaxQuaternionMode = 4;

    FbxAnimCurveNode(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    ~FbxAnimCurveNode() override;
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;

    // --- Channels ---
    int32_t CountChannels() const override;
    // Invalid for an index outside the channels.
    FbxPropertyRef ChannelAt(int32_t index) const override;
    // The first channel for null, invalid for "", else the channel of that name.
    FbxPropertyRef FindChannel(const char* name) const;
    // 0 for null or "", -1 when no channel has the name (exact).
    int32_t IndexOfChannel(const char* name) const override;
    FbxPropertyRef ChannelCompound() const { return mCompound; }
    int32_t TypedChannelCount() const { return mTypedChannels; }

    // --- Curves of channels ---
    // In front: the curve becomes the channel's source 0, the others kept behind it.
    static bool AttachCurveToChannelProperty(const FbxPropertyRef& channel, FbxAnimCurve* curve,
                                             bool inFront);
    bool AttachCurve(FbxAnimCurve* curve, int32_t channel, bool inFront = false);
    bool DetachCurve(FbxAnimCurve* curve, int32_t channel);
    static FbxAnimCurve* ChannelCurveOf(int32_t channel, int32_t index, const FbxAnimCurveNode* node);
    // In the sub-node that the name finds, else in this node.
    FbxAnimCurve* ChannelCurve(int32_t channel, int32_t index, const char* name) const;
    FbxAnimCurveKeyEditor* ChannelCurve(int32_t channel, int32_t index) const override;
    int32_t CountChannelCurves(int32_t channel, const char* name) const;
    // A new unnamed curve in this node's scene on the found sub-node's channel,
    // whose static value is this node's same channel read as float.
    FbxAnimCurve* CreateChannelCurve(const char* subNodeName, int32_t channel);
    FbxAnimCurve* CreateNamedChannelCurve(const char* subNodeName, const char* channelName);
    static void SetCurveStaticValue(FbxAnimCurve* curve, double value);

    // --- Sub-nodes ---
    FbxAnimCurveNode* FindSubNode(const char* name);
    static FbxAnimCurveNode* FindSubNodeRecursive(FbxAnimCurveNode* node, const char* shortName);
    bool IsGroupNode() const;

    // --- Keys ---
    // Mode 0: false at once for a group node; mode 1: child curve nodes first.
    bool HasKeyedCurves(int32_t mode) const;
    // Widens the span by the key span of each channel's first curve, child
    // nodes first; true when any curve contributed.
    bool AccumulateKeySpan(FbxTimeSpan& span) const override;

    // --- Evaluation and modes ---
    // One double per channel; false, writing nothing, for a null output or a
    // capacity below the channel count. With a quaternion interpolation mode the
    // channels evaluate together through the layered node.
    bool EvaluateChannels(double* out, uint32_t capacity, FbxTimeValue time);
    // CountChannels from the list that evaluation keeps: a few loads while the
    // channels stay as they are, where CountChannels walks the property tree.
    int32_t EvaluatedChannelCount() {
        if (!ChannelCacheCurrent()) RefreshChannelCache();
        return mChannelCache.Count();
    }
    // For a caller that keeps what channel c of that list evaluates through
    // (after EvaluatedChannelCount): its first curve, null for none, and the
    // channel's own value. What it keeps holds while the list is current and
    // its serial unchanged; a change of the channels' curves, of the list's
    // order, or of the interpolation mode is also a connection event on the
    // node or a curve edit (KFCurve::EditCount).
    FbxAnimCurve* EvaluatedChannelCurve(int32_t c) const { return mChannelCache[c].curve; }
    double EvaluatedChannelValue(int32_t c) const;
    bool EvaluatedChannelsCurrent() const { return ChannelCacheCurrent(); }
    uint64_t EvaluatedChannelsSerial() const { return mChannelCacheSerial; }
    // Grows whenever any node's list is dropped. While it and the property
    // tables' shape count (FbxPropertyTable::ShapeEditCount) stay, every list
    // found current stays current with its serial.
    static uint64_t ChannelListDrops() { return sChannelListDrops.load(std::memory_order_relaxed); }
    // False, keeping the mode, above 4. An existing layered node takes the mode.
    bool SetQuaternionInterpolation(uint16_t mode) override;
    uint16_t GetQuaternionInterpolation() const { return mQuaternionMode; }
    void SetTransformKindFromProperty(const FbxPropertyRef& property);
    int32_t GetTransformKind() const { return mTransformKind; }

    // --- Layered node ---
    // A layered node over the channels, holding each channel's first curve's
    // store (lent: it stays the curve's) or, for a channel without a curve, a
    // store made for it; each store takes the channel's value as its static
    // value. Built when missing unless existingOnly; bound afresh either way.
    // Null when there is none. Any connection change on the node, and a bound
    // store's destruction, unbinds it; the next evaluation binds again.
    KFCurveChannelNode* BuildLayeredNode(bool existingOnly);
    // Takes the lent stores back and empties the layered node, which stays.
    void UnbindLayeredNode();
    void ReleaseLayeredNode();
    KFCurveChannelNode* LayeredNode() const { return mLayered.get(); }
    // Whether channel i's store was made for the layered node (which then
    // destroys it when unbound); -1 without flags or for an index outside them.
    int32_t BorrowedStoreFlag(int32_t channel) const;
    // The store made for channel i now belongs elsewhere: unbinding hands it
    // over instead of destroying it. Ignored for an index outside the channels.
    void ClearBorrowedStoreFlag(int32_t channel);

private:
    int32_t CountNodeSources() const;
    FbxAnimCurveNode* NodeSourceAt(int32_t index) const;
    // Calls visit on the node and every node below it, each once, depth first in
    // source order, until visit answers true; answers the node it stopped at.
    template <typename Visit>
    static FbxAnimCurveNode* WalkSubNodes(FbxAnimCurveNode* root, Visit visit);
    bool HasOwnKeyedCurve() const;
    FbxAnimCurve* NewCurveOnChannel(FbxAnimCurveNode* target, const FbxPropertyRef& channel,
                                    const FbxPropertyRef& ownChannel);
    void Reset();
    // The store the layered node holds for the channel, made anew (flagged) when
    // the channel has no curve.
    KFCurve* BindChannelStore(int32_t channel, KFCurveChannelNode& holder);
    static void OnStoreChanged(KFCurve* store, const KFCurveChangeRecord* record, void* node);
    void ForgetStore(KFCurve* store);
    void SyncMadeStores();
    // Whether the channel list still matches the property table: evaluation
    // asks at every call, so the answer is a few loads.
    bool ChannelCacheCurrent() const {
        const FbxPropertyTable* table = mCompound.GetTable();
        return mChannelCacheValid && table == mCachedTable && table &&
               table->GetEntryCount() == mCachedEntryCount && table->IdsHandedOut() == mCachedIdsHandedOut;
    }
    // Remakes the channel list with each channel's first curve, and gives every
    // channel a search hint (hints already made are kept).
    void RefreshChannelCache();

    FbxPropertyRef mCompound;
    uint8_t mTypedChannels = 0;
    int32_t mTransformKind = eNotTransform;
    uint16_t mQuaternionMode = 0;
    // One search hint per channel, sized on the first evaluation.
    FbxDynArray<int32_t> mHints;
    // Evaluation samples every channel at every frame; walking the property
    // tree and the connections each time would cost more than the curves.
    // Any connection event on the node drops the list, and a change in the
    // shape of its property table (channels added or removed) shows in the
    // table's entry count or in the ids its chain has handed out.
    struct ChannelEntry {
        int32_t id;
        FbxAnimCurve* curve;
    };
    FbxDynArray<ChannelEntry> mChannelCache;
    bool mChannelCacheValid = false;
    // Moves on every refresh; shared by all nodes, so a node made again at the
    // same address never repeats a serial.
    uint64_t mChannelCacheSerial = 0;
    static std::atomic<uint64_t> sChannelCacheSerials;
    static std::atomic<uint64_t> sChannelListDrops;
    void DropChannelCache() {
        mChannelCacheValid = false;
        sChannelListDrops.fetch_add(1, std::memory_order_relaxed);
    }
    const FbxPropertyTable* mCachedTable = nullptr;
    int32_t mCachedEntryCount = -1;
    int32_t mCachedIdsHandedOut = -1;

    KFCurveChannelNodeOwned mLayered;
    bool mLayeredBound = false;
    // One byte per channel at binding: 1 where the store was made for the layered node.
    FbxDynArray<uint8_t> mBorrowedFlags;
    // The stores bound to the layered node, each told to call back on change:
    // a change empties the node's cache, a destruction unbinds.
    FbxDynArray<KFCurve*> mWatchedStores;
};

}  // namespace vuvuvu
