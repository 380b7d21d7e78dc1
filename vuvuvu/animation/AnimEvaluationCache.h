#pragma once
// What an animation evaluator remembers between queries: the current time, one
// transform record per node and query kind (pivot set, targets applied or not)
// evaluated at that time, one value record per property evaluated at that time,
// and which curve node drives a property on a layer.
//
// Every record carries the generation it was evaluated at; moving to another
// time starts a new generation, so a time change costs the same however many
// records the cache holds. The curve-node answers, "none" included, depend only
// on connections and survive time changes; a connection change forgets them.
//
// Node records live in blocks that never move, so a reference to a record stays
// good until the record is dropped (the node destroyed, or Reset). Its values
// are those of the latest evaluation: a query at another time overwrites them.

#include <cstdint>

#include "vuvuvu/animation/AnimNodeRecordTable.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxAnimCurveNode;
class FbxAnimLayer;
class FbxNodeEvaluator;
class FbxPropertyTable;

// A property's value at the cache's time, as doubles of the value type whose
// component count matches (Number, Vector2, Vector, Vector4 or Matrix).
struct AnimPropertyEvalRecord {
    static constexpr int32_t kMaxComponents = 16;
    // The generation the value was computed at; stale at any other.
    uint64_t generation = 0;
    FbxValueType valueType = FbxValueType::Number;
    int32_t componentCount = 0;
    double values[kMaxComponents] = {};
};

class AnimEvaluationCache {
public:
    // The owner links itself to every node it holds a record of, so a node's
    // teardown reaches it (FbxNodeEvaluator::DropNode).
    explicit AnimEvaluationCache(FbxNodeEvaluator& owner) : mOwner(owner) {}
    ~AnimEvaluationCache() { Reset(); }
    AnimEvaluationCache(const AnimEvaluationCache&) = delete;
    AnimEvaluationCache& operator=(const AnimEvaluationCache&) = delete;

    // The largest time until a time is set.
    FbxTimeValue GetTime() const { return mTime; }
    // Stores the time and starts a new generation: every record is stale.
    void SetTime(FbxTimeValue time);
    uint64_t Generation() const { return mGeneration; }

    // Whether the record holds a value of the current time.
    bool IsCurrent(const AnimNodeEvalRecord& record) const { return record.generation == mGeneration; }
    bool IsCurrent(const AnimPropertyEvalRecord& record) const { return record.generation == mGeneration; }
    void MarkCurrent(AnimNodeEvalRecord& record) const { record.generation = mGeneration; }
    void MarkCurrent(AnimPropertyEvalRecord& record) const { record.generation = mGeneration; }

    // The node's record for the query kind, made stale with zero vectors and
    // identity matrices when absent.
    AnimNodeEvalRecord& NodeRecord(FbxNode& node, AnimNodeQuery query);
    AnimNodeEvalRecord* FindNodeRecord(const FbxNode& node, AnimNodeQuery query) const {
        return mNodes.Find(&node, query);
    }
    // The record of the record's parent node for the same query kind, made when
    // absent; null at the top. Kept in the record until the change count moves.
    AnimNodeEvalRecord* ParentRecord(AnimNodeEvalRecord& record) {
        if (record.parentChanges != mChanges + 1) FindParentRecord(record);
        return record.parentRecord;
    }
    // After a change of the node: its records and those below it stale, as
    // every other record (MakeAllStale).
    void InvalidateNode(const FbxNode& node);
    // Removes the node's records; the node's link to the owner is the caller's.
    void RemoveNode(const FbxNode& node);

    // The property's value record, made stale when absent.
    AnimPropertyEvalRecord& PropertyRecord(const FbxPropertyRef& property);
    AnimPropertyEvalRecord* FindPropertyRecord(const FbxPropertyRef& property) const;

    // The curve node found for the property on the layer. Answers are kept,
    // "none" too: a query repeated at every time then costs one look-up.
    FbxAnimCurveNode* PropertyCurveNode(const FbxPropertyRef& property, const FbxAnimLayer* layer);
    // Among the property's curve-node sources in connection order, the first
    // that the layer holds as a member.
    static FbxAnimCurveNode* FindLayerCurveNode(const FbxPropertyRef& property, const FbxAnimLayer* layer);

    // Makes the property's value record stale and drops the curve-node answers
    // (all of them: they are asked again as needed).
    void ForgetProperty(const FbxPropertyRef& property);
    // Moves on every change that may alter what a node's evaluation reads
    // besides its own values: forgotten properties, nodes made stale, Reset.
    uint64_t ChangeCount() const { return mChanges; }
    // Every record stale at once, as after a time change; the time stays.
    void MakeAllStale() {
        ++mGeneration;
        ++mChanges;
    }
    // After a curve or property value edit: every record stale, as MakeAllStale,
    // without the walks' own changes (parent records, curve-node answers).
    void NoteEdits() {
        ++mGeneration;
        ++mEdits;
    }
    // Moves with the change count and on every edit: what an evaluation gave at
    // one time under one epoch it gives again at that time while the epoch holds.
    uint64_t Epoch() const { return mChanges + mEdits; }

    // States kept by time for walks that ask one node at many times before the
    // next (a converter sampling bone by bone): there every query finds its
    // ancestors at another time. The node's values and global matrix at the
    // cache's time, kept under the epoch in a fixed table (made on first use)
    // where a later state may take an earlier one's place.
    void KeepTimedState(const AnimNodeEvalRecord& record);
    // The record's values and global matrix from a kept state of the cache's
    // time and epoch; false, leaving the record as it was, without one.
    bool RestoreTimedState(AnimNodeEvalRecord& record) const;
    // Time unset, every record and answer dropped.
    void Reset();

private:
    // The read-outs of the record and answer counts (internal/AnimEvaluationCacheReads.h).
    friend class AnimEvaluationCacheReads;

    struct PropertyKey {
        const FbxPropertyTable* table;
        int32_t id;
        bool operator<(const PropertyKey& other) const {
            return table != other.table ? table < other.table : id < other.id;
        }
    };
    // One (property, layer) answer. Answers are asked at every evaluation and
    // forgotten rarely, so they sit in one flat table that forgetting empties
    // at once: a slot of an older epoch is an empty slot.
    struct CurveNodeAnswer {
        const FbxPropertyTable* table;
        int32_t id;
        uint64_t epoch;
        const FbxAnimLayer* layer;
        FbxAnimCurveNode* curveNode;
    };
    static PropertyKey KeyOf(const FbxPropertyRef& property) {
        return {property.GetTable(), property.GetId()};
    }
    struct TimedState {
        const AnimNodeEvalRecord* record;
        int64_t ticks;
        uint64_t epoch;
        FbxVec4 translation, rotation, scaling;
        FbxAffineMatrix global;
    };
    static constexpr int32_t kTimedStates = 4096;
    uint32_t TimedSlot(const AnimNodeEvalRecord& record) const;
    uint32_t AnswerSlot(const FbxPropertyTable* table, int32_t id, const FbxAnimLayer* layer) const;
    void GrowAnswers();
    void ForgetAnswers();
    void FindParentRecord(AnimNodeEvalRecord& record);

    FbxNodeEvaluator& mOwner;
    FbxTimeValue mTime{FbxTimeValue::kInfinite};
    // Starts above 0, the generation of a record never evaluated.
    uint64_t mGeneration = 1;
    AnimNodeRecordTable mNodes;
    FbxRedBlackMap<PropertyKey, AnimPropertyEvalRecord> mProperties;
    FbxDynArray<CurveNodeAnswer> mAnswers;  // a power of two long, at most half full
    uint64_t mAnswerEpoch = 1;
    int32_t mAnswerCount = 0;
    uint64_t mChanges = 0;
    uint64_t mEdits = 0;
    FbxDynArray<TimedState> mTimedStates;  // kTimedStates long once used
};

}  // namespace vuvuvu
