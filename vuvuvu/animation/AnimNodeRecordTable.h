#pragma once
// The node records of an evaluation cache: one per node and query kind, found
// through one flat open-addressing table keyed by the node's address and the
// kind, and kept in blocks that never move, so handing out a reference is safe
// while the table grows.

#include <cstdint>
#include <new>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"
#include "vuvuvu/scenegraph/FbxNodePivotSets.h"

namespace vuvuvu {

class FbxAnimCurveNode;
class FbxAnimLayer;
class FbxNode;

// What a node query asks besides node and time: each kind has its own record,
// since pivot sets and targets give different values at one time.
struct AnimNodeQuery {
    FbxNodePivotSets::Set pivotSet = FbxNodePivotSets::SourceSet;
    bool applyTargets = false;

    // 0 to 3; a set number other than the destination set's evaluates as the source set.
    uint32_t Kind() const {
        return (pivotSet == FbxNodePivotSets::DestinationSet ? 2u : 0u) | (applyTargets ? 1u : 0u);
    }
    static constexpr uint32_t kKinds = 4;
};

struct AnimNodeEvalRecord;

// One channel of a curve node, resolved down to what its evaluation ends in:
// the store of the channel's first curve, or for a channel without a curve its
// own value (0 for a curve without a store).
struct AnimResolvedChannel {
    static constexpr int32_t kWindow = 16;
    const KFCurve* store = nullptr;
    double value = 0.0;
    // This record's search hint in the store.
    int32_t cursor = 0;
    // A window of up to windowRoom consecutive segments of the store copied into
    // the record (its windows, from window on), and the one sampled last:
    // times inside it need nothing of the store. windowless: the store's keys
    // share times, where a copy cannot answer as the store does.
    int32_t window = 0;
    int32_t windowRoom = 0;  // segments there are of the store's, at most kWindow
    int32_t windowCount = 0;
    int32_t segment = 0;
    bool windowless = false;
};

// What a node's curve nodes on the first layer resolve to, with the windows of
// copied segments: only an animated node's evaluation reads it, so it lies
// apart from the node's record. Resolved from the record's curve nodes (found at
// its curveNodesChanges) while the property values' edit count and the curves'
// edit count (KFCurve::EditCount) were these and each curve node's channel list
// had the serial; counts[i] of
// the first three channels, -1 where the curve node evaluates its channels
// together (quaternion interpolation) or through a curve without a store.
struct AnimResolvedChannels {
    uint64_t valueEdits = 0;
    uint64_t curveEdits = 0;
    // The counts under which the curve nodes' channel lists were last seen
    // current (FbxPropertyTable::ShapeEditCount, FbxAnimCurveNode::ChannelListDrops):
    // while both stay, the lists need no look.
    uint64_t shapeEdits = 0;
    uint64_t listDrops = 0;
    uint64_t serials[3] = {0, 0, 0};
    int32_t counts[3] = {0, 0, 0};
    AnimResolvedChannel channels[3][3];
    FbxDynArray<KFCurve::SegmentCopy> windows;
};

// What every query reads of a record first: whether it is current, whose it
// is and where its parent's record lies.
struct AnimNodeEvalRecordHead {
    uint64_t generation = 0;
    uint64_t serial = 0;
    // The node and query kind the record belongs to; null while free.
    FbxNode* node = nullptr;
    uint32_t kind = 0;
    // The parent node's record of the same kind, as found while the cache's
    // change count was parentChanges (0: not yet); a reparenting or a dropped
    // record moves the count.
    uint64_t parentChanges = 0;
    AnimNodeEvalRecord* parentRecord = nullptr;
    // The cache's epoch (AnimEvaluationCache::Epoch) while the record's values
    // hold at every time: neither the node nor any node above it is animated.
    // 0: they may not.
    uint64_t timeFreeEpoch = 0;
};

// A node's state at the cache's time. Only the cache's generation says whether
// it is current; each evaluation gives it a new serial, which the values
// derived from it remember. A walk over many nodes touches each record once:
// what an evaluation of the global matrix reads and writes comes first, what
// only local-matrix queries use comes last.
struct AnimNodeEvalRecord : AnimNodeEvalRecordHead, FbxNodeEvaluatedTransform {
    // The node's own values evaluation reads from its properties, read when the
    // property values' edit count (FbxPropertyTable::ValueEditCount) was this;
    // 0: never read. Reading them costs more than the rest of an evaluation.
    uint64_t ownValuesEdits = 0;
    FbxVec4 ownValues[3];  // translation, rotation, scaling
    int32_t inheritType = 0;
    bool translationActive = false;
    bool rotationActive = false;
    bool scalingActive = false;
    // The plain Euler XYZ matrix of these angles, the local rotation matrix of a
    // node whose rotation space takes no part: a static rotation gives it at
    // every time. Valid once eulerKnown.
    bool eulerKnown = false;
    // The curve nodes driving the local translation, rotation and scaling on
    // the first layer, as found while the cache's change count was this.
    const FbxAnimLayer* curveNodesLayer = nullptr;
    uint64_t curveNodesChanges = 0;
    FbxAnimCurveNode* curveNodes[3] = {nullptr, nullptr, nullptr};
    // Made once the node has curve nodes there; their channels resolved.
    FbxOwned<AnimResolvedChannels> resolved;
    FbxVec4 eulerAngles;
    FbxAffineMatrix eulerMatrix;
    // What every child's evaluation builds on (the rotation of the global
    // matrix and the scale and shear it leaves), made once per serial.
    uint64_t childBasisSerial = 0;
    FbxAffineMatrix childRotation;
    FbxAffineMatrix childScaleShear;
    // The local matrix's inputs: this record's serial and the parent record's
    // (0 without a parent) when it was last computed.
    uint64_t localSerial = 0;
    uint64_t localParentSerial = 0;
    // The inverse of the global matrix, for the children's local matrices.
    uint64_t inverseSerial = 0;
    FbxAffineMatrix inverseGlobal;
};

class AnimNodeRecordTable {
public:
    AnimNodeRecordTable() = default;
    ~AnimNodeRecordTable();
    AnimNodeRecordTable(const AnimNodeRecordTable&) = delete;
    AnimNodeRecordTable& operator=(const AnimNodeRecordTable&) = delete;

    struct Insertion {
        AnimNodeEvalRecord* record;
        bool inserted;
    };
    // The record, a fresh one (zero vectors, identity matrices, generation 0) when absent.
    // The node's hint (FbxNode::EvaluationRecordHint) is tried first and left
    // pointing at the record.
    Insertion Insert(FbxNode* node, AnimNodeQuery query);
    AnimNodeEvalRecord* Find(const FbxNode* node, AnimNodeQuery query) const;
    // Drops every record of the node.
    void Remove(const FbxNode* node);
    void Clear();
    int32_t Count() const { return mCount; }

    // Calls visit(node) for each record's node (a node once per record).
    template <typename Visit>
    void ForEachNode(Visit visit) const {
        for (const Slot& slot : mSlots) {
            if (slot.node) visit(slot.node);
        }
    }

private:
    static constexpr int32_t kBlockRecords = 64;
    // Room for records, each made when first taken: a small scene touches only
    // the few it uses.
    struct Block {
        Block() {}
        alignas(AnimNodeEvalRecord) unsigned char room[kBlockRecords * sizeof(AnimNodeEvalRecord)];
    };
    struct Slot {
        const FbxNode* node;  // null: empty
        uint32_t kind;
        int32_t record;
    };

    // Walks over many nodes ask their records in the order they were first
    // asked, which is the records' order: the next ones, and the next nodes'
    // evaluation fields, are loaded while this one is evaluated.
    void PrefetchAfter(int32_t index) const;
    uint32_t Home(const FbxNode* node, uint32_t kind) const;
    int32_t FindSlot(const FbxNode* node, uint32_t kind) const;
    void Grow();
    void EraseSlot(int32_t slot);
    AnimNodeEvalRecord& RecordAt(int32_t index) const {
        return *std::launder(reinterpret_cast<AnimNodeEvalRecord*>(mBlocks[index / kBlockRecords]->room) +
                             index % kBlockRecords);
    }
    int32_t TakeRecord();

    FbxDynArray<Slot> mSlots;  // a power of two long, at most half full
    FbxOwningArray<Block> mBlocks;
    FbxDynArray<int32_t> mFreeRecords;
    int32_t mRecordsMade = 0;
    // Records made in the blocks' room (Clear keeps them): at least mRecordsMade.
    int32_t mRecordsBuilt = 0;
    int32_t mCount = 0;
};

}  // namespace vuvuvu
