#pragma once
// The layered curve node: a tree of named channels whose leaves carry one keyed
// curve each and whose inner nodes group channels (a "Lcl Rotation" node over
// "X", "Y", "Z"; a model node over "T", "R", "S"). A node may carry a chain of
// animation layers (copies of its own structure blended onto it, in ascending
// layer id) and a time warp (another node whose curve remaps time). Takes of
// older files are read into these trees, and quaternion-interpolated curve nodes
// evaluate through one.
//
// Ownership: a node owns its children, its next layer and its curve (unless the
// curve is lent to it). Time warps and layers are shared by reference count: a
// hold is dropped through Release, which destroys the node once no counted
// holder is left. Evaluation outputs carry their capacity; a tree may hold any
// number of values per node.

#include <cstdint>
#include <memory>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/memory/FbxRefCounted.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

class FbxFieldFile;
class KFCurve;
class KFCurveChannelNode;
class TypedValueHandler;

// Drops one hold on a node (KFCurveChannelNode::Release).
struct KFCurveChannelNodeRelease {
    void operator()(KFCurveChannelNode* node) const;
};
using KFCurveChannelNodeOwned = std::unique_ptr<KFCurveChannelNode, KFCurveChannelNodeRelease>;

// Name, user name and node type, shared by a node and the copies made of it,
// each holding one count.
struct KFCurveChannelNameRecord : FbxRefCounted<KFCurveChannelNameRecord> {
    KFCurveChannelNameRecord() : FbxRefCounted(1) {}

    FbxCharString name;
    FbxCharString userName;
    const TypedValueHandler* type = nullptr;
};

// A node's maker holds it uncounted; every further holder adds a count.
class KFCurveChannelNode : public FbxRefCounted<KFCurveChannelNode, FbxFirstHolder::eUncounted> {
public:
    enum LayerType : int32_t {
        eLayerPlain = 0,
        eLayerAdditive = 1,
        eLayerEulerRotation = 2,
        eLayerMultiplicative = 3,
        eLayerQuaternion = 4,
    };
    enum CacheState : int32_t {
        eCacheInvalid = 1,
        eCacheValid = 2,
    };
    // Time warps and layer chains come from files, which can link them in a
    // cycle: every walk along them stops after this many links.
    static constexpr int32_t kMaxLinkDepth = 256;

    // --- Creation and destruction ---
    static KFCurveChannelNodeOwned Create(const char* name, const char* userName,
                                          const TypedValueHandler* type, int32_t layerType, int32_t layerId);
    // The user name is the name, except for time-warp nodes, whose is empty.
    static KFCurveChannelNodeOwned CreateNamed(const char* name, const TypedValueHandler* type,
                                               int32_t layerType, int32_t layerId);
    // The type by its handler's name ("Trigger" finds "Action"); null when unknown.
    static KFCurveChannelNodeOwned CreateByTypeName(const char* name, const char* userName,
                                                    const char* typeName, int32_t layerType, int32_t layerId);
    // The node alone: the same name record, layer type, rotation order,
    // quaternion mode and cache; layer id 0, no children, curve, time warp or layers.
    KFCurveChannelNodeOwned CopyNodeOnly() const;

    // Count - 1; the node is destroyed when the count is then 0 or less. Null is allowed.
    static void Release(KFCurveChannelNode* node);
    // Count - 1, never destroying: for a holder giving back a count it took only
    // to keep the node alive.
    void DropReference() { DropHolder(); }

    ~KFCurveChannelNode();
    KFCurveChannelNode(const KFCurveChannelNode&) = delete;
    KFCurveChannelNode& operator=(const KFCurveChannelNode&) = delete;

    // Destroys the children (last first), the curve (unless lent) and the next
    // layer, releases the time warp; the node becomes its own owner again.
    void ReleaseContents();

    // --- Children ---
    int32_t AppendChild(KFCurveChannelNodeOwned child);
    // The child leaves the list and goes to the caller; null for a bad index.
    KFCurveChannelNodeOwned DetachChildAt(int32_t index);
    void DestroyChildAt(int32_t index);
    int32_t ChildCount() const { return mChildren.Count(); }
    KFCurveChannelNode* ChildAt(int32_t index) const {
        return index >= 0 && index < mChildren.Count() ? mChildren[index] : nullptr;
    }
    bool ContainsChild(const KFCurveChannelNode* node, bool recursive) const;
    KFCurveChannelNode* FindChildByType(const TypedValueHandler* type) const;
    int32_t IndexOfChild(const KFCurveChannelNode* node) const;
    // Names compare without regard to case.
    int32_t IndexOfChildName(const char* name) const;
    void SetParentNode(KFCurveChannelNode* parent) { mParent = parent; }
    KFCurveChannelNode* ParentNode() const { return mParent; }
    // Before the first child whose name is not below the new one (ignoring case).
    int32_t InsertChildByName(KFCurveChannelNodeOwned child);

    // --- Accessors ---
    const char* Name() const;
    const char* UserName() const;
    const TypedValueHandler* NodeType() const;
    void SetUserName(const char* userName);
    // Takes over the other node's name record (name, user name, type).
    void ShareNameRecordOf(const KFCurveChannelNode& other);
    KFCurve* Curve() const { return mCurve; }
    bool OwnsCurve() const { return mCurve && mCurveOwned; }
    KFCurveChannelNode* TimeWarpNode() const { return mTimeWarp; }
    KFCurveChannelNode* NextLayer() const { return mNextLayer; }
    KFCurveChannelNode* Owner() const { return mOwner; }
    void SetOwner(KFCurveChannelNode* owner) { mOwner = owner ? owner : this; }
    int32_t LayerId() const { return mLayerId; }
    void SetLayerId(int32_t layerId) { mLayerId = layerId; }
    int32_t LayerType() const { return mLayerType; }
    uint16_t QuaternionMode() const { return mQuaternionMode; }
    int32_t RotationOrder() const { return mRotationOrder; }

    // --- Curve and time warp ---
    // The node owns the new curve. The previous one goes back to the caller when
    // the node owned it (null when it was lent). Setting the curve already held
    // answers null; the node then owns it.
    FbxOwned<KFCurve> SetCurve(FbxOwned<KFCurve> curve);
    void SetCurveDestroyingOld(FbxOwned<KFCurve> curve);
    // The node holds a curve owned elsewhere and never destroys it; the
    // previous curve as SetCurve hands it back.
    FbxOwned<KFCurve> LendCurve(KFCurve* curve);
    // Takes the curve away without destroying it: whoever holds it now owns it.
    KFCurve* TakeCurve();
    // Counted; the previous time warp is released. A node is never its own time warp.
    void SetTimeWarpNode(KFCurveChannelNode* node);

    // --- Layers ---
    // Links the layer behind this node. The previous next layer is released with
    // destroyOld, else handed back to the caller.
    KFCurveChannelNodeOwned SetNextLayer(KFCurveChannelNodeOwned layer, bool destroyOld);
    // Changing between Euler rotation (three children) and quaternion (four)
    // adds or removes the "W" child; owner is given to a new "W".
    void SetLayerType(int32_t type, KFCurveChannelNode* owner = nullptr);
    // Along the chain from this node; null once a greater id comes first.
    KFCurveChannelNode* FindLayer(int32_t layerId);
    // Creates the layer in its sorted place unless it exists.
    void EnsureLayer(int32_t layerId);
    // A layer of empty curves with neutral static values linked behind this
    // node; the previous next layer is released, or handed back in displaced.
    KFCurveChannelNode* CreateLayerAfter(int32_t layerId);
    KFCurveChannelNode* CreateLayerAfter(int32_t layerId, KFCurveChannelNodeOwned& displaced);
    // On this node and every following layer.
    void SetRotationOrder(int32_t order);
    // Also resets the caches of the owner's whole chain.
    void SetQuaternionMode(uint16_t mode);
    void ResetEvaluationCache(int32_t layerId, bool allFollowing);
    int32_t EffectiveLayerId(int32_t layerId) const { return layerId; }

    // --- Trees ---
    // Depth first; names compare without regard to case, and "T", "R", "S" also
    // find the translation, rotation and scaling nodes by type.
    KFCurveChannelNode* FindByNameDeep(const char* name) const;
    // layerId -1 keeps each node's own id.
    KFCurveChannelNodeOwned CopyTree(bool shareRecords, bool copyCurves, bool emptyCurves,
                                     int32_t layerId) const;
    KFCurveChannelNodeOwned CopyWithCurves(bool shareRecords) const {
        return CopyTree(shareRecords, true, false, -1);
    }
    void EnsureLeafCurves();
    int32_t CountKeysDeep(bool includeLayers) const;
    // Widens start and stop to the keys of the tree and its layers; false, leaving
    // them, when there are no keys.
    bool CollectKeySpan(FbxTimeValue& start, FbxTimeValue& stop) const;
    // The selection holds one byte per position: byte 0 the node's own curve,
    // byte i child i (which reads the selection from its own byte on). Bytes past
    // the length select nothing; a null selection selects every channel. The
    // time itself when no key lies beyond it.
    FbxTimeValue NextKeyTime(FbxTimeValue time, const uint8_t* selection, int32_t selectionLength,
                             bool includeLayers) const;
    FbxTimeValue PreviousKeyTime(FbxTimeValue time, const uint8_t* selection, int32_t selectionLength) const;
    // One neutral value per channel (the child count, or 1 for a leaf with a
    // curve); answers that count and writes only within the capacity.
    int32_t FillNeutralValues(double* values, int32_t capacity) const;
    // The curve takes values[position] as a new last key, then each child takes
    // values from the following positions; values past count are not read.
    int32_t AppendKeyValues(FbxTimeValue time, const double* values, int32_t count, int32_t position = 0);

    // --- Evaluation (KFCurveChannelNodeEvaluation.cpp) ---
    // Each answers the number of values the evaluation yields. Evaluate writes
    // nothing when the capacity is below that; EvaluatePlain and EvaluateLayer
    // write the values that fit.
    int32_t ValueCount() const;
    int32_t EvaluatePlain(double* out, int32_t capacity, FbxTimeValue time, int32_t* hint) const;
    int32_t Evaluate(double* out, int32_t capacity, FbxTimeValue time, int32_t* hint, bool useCache);
    int32_t EvaluateLayer(double* out, int32_t capacity, FbxTimeValue time, int32_t layerId, int32_t* hint);
    int32_t EvaluateRotationChannels(double* out, int32_t capacity, FbxTimeValue time, int32_t* hint,
                                     bool useCache);

    // --- File fields (KFCurveChannelNodeFileFields.cpp) ---
    // The "Channel" records of FBX 5 and 6 takes. Damage is reported in the
    // file's status as code 1, "Incomplete Animation data.": a channel without a
    // name (read all the same), records nested deeper than 64 (skipped) and a
    // layer whose id does not rise along the chain (dropped).
    // The block of the current record into the node; false when it has none.
    static bool ReadFields(KFCurveChannelNode* node, FbxFieldFile& file, bool defaultOnly, bool createMissing,
                           bool readColor);
    // The next "Channel" record of the block into the parent's child of that name
    // (or of that type for "T", "R", "S"; or of the name without a parenthesised
    // suffix), or into a new child with createMissing. Null when no record is left.
    static KFCurveChannelNode* ReadChannel(FbxFieldFile& file, KFCurveChannelNode& parent, bool defaultOnly,
                                           bool createMissing, bool readColor);
    // The next "Channel" record as a new tree; null when there is none.
    static KFCurveChannelNodeOwned ReadRootChannel(FbxFieldFile& file, bool defaultOnly, bool readColor);
    // A "LayerChannel" record as the node's next layer, in place of any chain the
    // node had.
    static KFCurveChannelNode* ReadLayerChannel(FbxFieldFile& file, KFCurveChannelNode* node,
                                                bool defaultOnly);
    static void ReadUserName(KFCurveChannelNode* node, FbxFieldFile& file);
    // One record named recordName holding the node, its children and (unless
    // defaultOnly) its layers; curves as KFCurve::Store writes them at keyVersion.
    static bool WriteFields(const KFCurveChannelNode* node, FbxFieldFile& file, bool defaultOnly,
                            bool shortChannelNames, bool skipUserName, const char* recordName,
                            bool writeColor, int32_t keyVersion);
    // Through the time-warp table (KFCurveTimeWarpTable.h).
    static KFCurveChannelNode* FindTimeWarpById(int32_t id);
    static bool FindTimeWarpId(const KFCurveChannelNode* node, int32_t& id);

    // --- Layer blending (KFCurveLayerBlending.cpp) ---
    // Values hold one double per channel (the node's own at 0 when it has a
    // curve, else one per child), three Euler XYZ angles in degrees for type 2,
    // a quaternion (x, y, z, w) for type 4. Each answers the count the layer's
    // type gives and writes only when it fits the capacity; other types give 0.
    // out = accumulated combined with the layer's values by the layer's type.
    static int32_t CombineLayerValues(const KFCurveChannelNode& layer, double* out, int32_t capacity,
                                      const double* accumulated, const double* values);
    // out = the inverse of values under the layer's type; a factor of 0 gives 0.
    static int32_t InvertLayerValues(const KFCurveChannelNode& layer, double* out, int32_t capacity,
                                     const double* values);
    // Clears allMatch for every key whose interpolation shares no bit with the
    // mask, sets hasKeys when any key is seen; the next layers too with followLayers.
    static void AllKeysHaveInterpolation(const KFCurveChannelNode* node, uint32_t mask, bool followLayers,
                                         bool& allMatch, bool& hasKeys);
    // KFCurve::BreakKeyTangentAgainst for every key of the node's curves against
    // the reference tree's, walked child by child.
    static void BreakTangentsAgainst(KFCurveChannelNode* node, const KFCurveChannelNode* reference,
                                     FbxTimeValue step, float threshold);

    // --- Layer and time-warp merge (KFCurveChannelNodeMerge.cpp) ---
    enum MergeFlag : int32_t {
        // The merged layers leave the chain (layer 0 loses its keys instead).
        eMergeRemoveLayers = 2,
        // The merged layers' keys in the span give way to neutral values.
        eMergeClearLayers = 4,
        // The target layer's keys in the span are replaced by the result.
        eMergeReplaceTargetSpan = 8,
        // The target layer's curves are replaced by the result.
        eMergeReplaceTargetCurves = 16,
    };
    // Samples the chain from start to the first sample after stop, every
    // period: the blended layers (all, or the ascending layerIds), read through
    // the time warp with applyTimeWarp, or, with a reference, the target-layer
    // value that makes the chain reproduce the reference. The result curves go
    // to the destination's channels when given and where the flags say. With
    // nothing sampled the result curves hold the blended value as static value.
    // Nothing is sampled for a period below 1 tick or more samples than a curve
    // holds.
    static void MergeLayersAndTimeWarp(KFCurveChannelNode* node, const FbxDynArray<int32_t>* layerIds,
                                       int32_t targetLayer, int32_t flags, FbxTimeValue start,
                                       FbxTimeValue stop, FbxTimeValue period,
                                       KFCurveChannelNode* destination, KFCurveChannelNode* reference,
                                       bool applyTimeWarp);
    // Blends the layers from this node on (all, or those of layerIds from
    // listPosition on) into values, which start as the neutral values.
    static void AccumulateLayers(KFCurveChannelNode* node, double* values, int32_t capacity,
                                 FbxTimeValue time, const FbxDynArray<int32_t>* layerIds,
                                 int32_t listPosition, int32_t* hint);
    // The layers (listed, or all) below and above the target layer, by id.
    static void CollectLayersAround(const KFCurveChannelNode* node, const FbxDynArray<int32_t>* layerIds,
                                    int32_t targetLayer, FbxDynArray<int32_t>& below,
                                    FbxDynArray<int32_t>& above);
    // The target's keys between start + offset and stop + offset become the
    // source's between start and stop, channel by channel; rotations stay
    // continuous with the target's keys around the span.
    static void ReplaceSpanFrom(KFCurveChannelNode* target, const KFCurveChannelNode* source,
                                FbxTimeValue start, FbxTimeValue stop, bool exact, bool boundaryKeys,
                                FbxTimeValue offset);
    // The whole turns (plus a half turn when the flipped triple is nearer) that
    // bring the angles nearest the reference; whether the flipped triple was taken.
    static bool EulerWrapOffsets(const KFCurveChannelNode& node, double* offsets, const double* angles,
                                 const double* reference);
    // A rotation node (no curve, three children) brings the angles nearest its
    // own values at its previous key; any other node copies them.
    static void FilterEulerAgainstPreviousKey(const KFCurveChannelNode& node, double* out,
                                              const double* angles, FbxTimeValue time);
    // The tree (and with withLayers every following layer) has keys, all constant.
    static bool AllKeysConstant(const KFCurveChannelNode* node, bool withLayers);

private:
    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    // The read-out of the cache state (internal/KFCurveChannelNodeStateReads.h).
    friend class KFCurveChannelNodeStateReads;
    KFCurveChannelNode(FbxHeld<KFCurveChannelNameRecord> record, int32_t layerType, int32_t layerId);
    static FbxHeld<KFCurveChannelNameRecord> NewNameRecord(const char* name, const char* userName,
                                                           const TypedValueHandler* type);
    FbxHeld<KFCurveChannelNameRecord> ShareNameRecord() const;
    // The previous curve, owned by the caller when the node owned it.
    FbxOwned<KFCurve> ReplaceCurve(KFCurve* curve, bool owned);
    KFCurveChannelNode* LinkNewLayer(int32_t layerId, KFCurveChannelNodeOwned* displaced);
    double NeutralValue(int32_t index) const;
    void CollectSpan(int64_t& start, int64_t& stop, bool& found, int32_t depth) const;
    FbxTimeValue NextKeyTimeAt(FbxTimeValue time, const uint8_t* selection, int32_t selectionLength,
                               bool includeLayers, int32_t depth) const;

    // Evaluation internals: the output has room for the node's value count.
    struct Sink;
    int32_t ChannelValueCount() const;
    int32_t ChildrenValueCount() const;
    void PlainInto(Sink& sink, FbxTimeValue time, int32_t* hint) const;
    int32_t EvaluateInto(double* out, FbxTimeValue time, int32_t* hint, bool useCache, int32_t depth);
    int32_t EvaluateChildren(double* out, FbxTimeValue time, int32_t* hint, bool useCache, int32_t depth);
    void BlendNextLayer(double* values, int32_t count, bool ownCurve, FbxTimeValue time, bool useCache,
                        int32_t depth);
    void LayerInto(Sink& sink, FbxTimeValue time, int32_t layerId, int32_t* hint);
    int32_t RotationChannelsInto(double* out, FbxTimeValue time, int32_t* hint, bool useCache, int32_t depth);
    bool InterpolateRotation(double* out, FbxTimeValue time, int32_t* hint);
    void StoreCache(FbxTimeValue time, const double* values, int32_t count);

    uint16_t mQuaternionMode = 0;
    FbxHeld<KFCurveChannelNameRecord> mNameRecord;
    // Owned: destroyed through Release when they leave.
    FbxDynArray<KFCurveChannelNode*> mChildren;
    KFCurve* mCurve = nullptr;
    bool mCurveOwned = false;
    KFCurveChannelNode* mTimeWarp = nullptr;
    KFCurveChannelNode* mNextLayer = nullptr;
    KFCurveChannelNode* mOwner;
    KFCurveChannelNode* mParent = nullptr;
    int32_t mLayerType = eLayerPlain;
    int32_t mLayerId = 0;
    int32_t mRotationOrder = 0;
    int32_t mCacheState = eCacheInvalid;
    // Set while this node is evaluated as a time warp.
    bool mWarpBusy = false;
    int64_t mCachedTime = INT64_MAX;
    // The values the last cached evaluation returned, as many as it wrote.
    FbxDynArray<double> mCachedValues;
};

}  // namespace vuvuvu
