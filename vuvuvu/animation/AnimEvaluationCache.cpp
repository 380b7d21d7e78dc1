/*
 * Keeps transform, property and curve-node results for an animation evaluator and retires them by
 * moving counters instead of visiting them. A record counts only while its generation equals the
 * cache's, a timed state only at its own time and epoch, and a curve-node answer only under the
 * current answer epoch. Changes of connections or nodes also move the change count, on which the
 * remembered parent records and the timed states rest. Reset must run while the nodes are still
 * alive, as it unlinks the owner from each node that has a record.
 */
#include "vuvuvu/animation/AnimEvaluationCache.h"

#include <utility>

#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/memory/internal/FbxUndoOnThrow.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

// The change count stays put, so parent links, curve-node answers and timed states outlive the
// move to another time.
void AnimEvaluationCache::SetTime(FbxTimeValue time) {
    mTime = time;
    ++mGeneration;
}

AnimNodeEvalRecord& AnimEvaluationCache::NodeRecord(FbxNode& node, AnimNodeQuery query) {
    const AnimNodeRecordTable::Insertion result = mNodes.Insert(&node, query);
    if (result.inserted) {
        // A node holds no other record while it lacks the link, so a refused link
        // takes back just this one: no record outlives its node unseen.
        const FbxUndoOnThrow forget([&] { mNodes.Remove(&node); });
        node.LinkEvaluator(&mOwner);
    }
    return *result.record;
}

void AnimEvaluationCache::FindParentRecord(AnimNodeEvalRecord& record) {
    FbxNode* parent = record.node->GetParent();
    // The parent is asked for the same kind of record: a kind of 3 has both bits set and gives the
    // destination set with true, a kind of 2 the destination set with false.
    const AnimNodeQuery query{
        (record.kind & 2u) != 0 ? FbxNodePivotSets::DestinationSet : FbxNodePivotSets::SourceSet,
        (record.kind & 1u) != 0};
    record.parentRecord = parent ? &NodeRecord(*parent, query) : nullptr;
    // Stored one above the count, so a field of 0 never matches, even while the count is still 0.
    // It is set last: if making the parent's record throws, the link is not taken as found.
    record.parentChanges = mChanges + 1;
}

void AnimEvaluationCache::InvalidateNode(const FbxNode&) {
    // The global transforms below the node rest on its own, and a record may
    // be current below a stale one (an ancestor's state taken back by time),
    // so every record goes stale: a change that reaches a node is in almost
    // every case a property value edit as well, which does the same.
    MakeAllStale();
}

uint32_t AnimEvaluationCache::TimedSlot(const AnimNodeEvalRecord& record) const {
    const uint64_t key =
        (reinterpret_cast<uintptr_t>(&record) >> 4) ^ static_cast<uint64_t>(mTime.Ticks()) * 0x100000001B3ull;
    // The mask works as a remainder only because the table's length, 4096, is a power of two.
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (kTimedStates - 1);
}

void AnimEvaluationCache::KeepTimedState(const AnimNodeEvalRecord& record) {
    if (mTimedStates.Count() == 0) {
        // A refused table only means that nothing is kept; the caller's record already has its
        // values.
        if (!mTimedStates.Resize(kTimedStates)) return;
        for (TimedState& state : mTimedStates) state.record = nullptr;
    }
    TimedState& state = mTimedStates[static_cast<int32_t>(TimedSlot(record))];
    state.record = &record;
    state.ticks = mTime.Ticks();
    state.epoch = Epoch();
    state.translation = record.translation;
    state.rotation = record.rotation;
    state.scaling = record.scaling;
    state.global = record.global;
}

bool AnimEvaluationCache::RestoreTimedState(AnimNodeEvalRecord& record) const {
    if (mTimedStates.Count() == 0) return false;
    const TimedState& state = mTimedStates[static_cast<int32_t>(TimedSlot(record))];
    // Different records and times can share a slot, so all three must match. The generation is not
    // touched here: marking the record current is left to the caller.
    if (state.record != &record || state.ticks != mTime.Ticks() || state.epoch != Epoch()) return false;
    record.translation = state.translation;
    record.rotation = state.rotation;
    record.scaling = state.scaling;
    record.global = state.global;
    return true;
}

void AnimEvaluationCache::RemoveNode(const FbxNode& node) {
    // Children may still point to the dropped records as their parents, and timed states know a
    // record by its address, which a later one could reuse; moving the count retires both.
    ++mChanges;
    mNodes.Remove(&node);
}

AnimPropertyEvalRecord& AnimEvaluationCache::PropertyRecord(const FbxPropertyRef& property) {
    return mProperties.Insert(KeyOf(property)).node->value;
}

AnimPropertyEvalRecord* AnimEvaluationCache::FindPropertyRecord(const FbxPropertyRef& property) const {
    auto* found = mProperties.Find(KeyOf(property));
    return found ? &found->value : nullptr;
}

uint32_t AnimEvaluationCache::AnswerSlot(const FbxPropertyTable* table, int32_t id,
                                         const FbxAnimLayer* layer) const {
    const uint64_t key = (reinterpret_cast<uintptr_t>(table) >> 4) * 31 + static_cast<uint32_t>(id) +
                         (reinterpret_cast<uintptr_t>(layer) >> 4) * 0x100000001B3ull;
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) &
           static_cast<uint32_t>(mAnswers.Count() - 1);
}

void AnimEvaluationCache::GrowAnswers() {
    const FbxDynArray<CurveNodeAnswer> old(std::move(mAnswers));
    const int32_t capacity = old.Count() == 0 ? 256 : old.Count() * 2;
    mAnswers.Resize(capacity, false);
    for (CurveNodeAnswer& answer : mAnswers) answer = CurveNodeAnswer{nullptr, 0, 0, nullptr, nullptr};
    const uint32_t mask = static_cast<uint32_t>(capacity - 1);
    for (const CurveNodeAnswer& answer : old) {
        // Only answers of the current epoch move over, so the answer count stays right without
        // being touched.
        if (answer.epoch != mAnswerEpoch) continue;
        uint32_t i = AnswerSlot(answer.table, answer.id, answer.layer);
        while (mAnswers[static_cast<int32_t>(i)].epoch == mAnswerEpoch) i = (i + 1) & mask;
        mAnswers[static_cast<int32_t>(i)] = answer;
    }
}

void AnimEvaluationCache::ForgetAnswers() {
    // Slots of the older epoch now read as empty, so the table keeps its size and needs no
    // clearing.
    ++mAnswerEpoch;
    mAnswerCount = 0;
    ++mChanges;
}

FbxAnimCurveNode* AnimEvaluationCache::PropertyCurveNode(const FbxPropertyRef& property,
                                                         const FbxAnimLayer* layer) {
    if (!layer) return nullptr;
    const FbxPropertyTable* table = property.GetTable();
    const int32_t id = property.GetId();
    // Growing comes before the search, so the slot found below is still good for storing. With 256
    // slots the 128th answer fits, as 128 * 2 is not above 256, and the next doubles the table.
    // The half left empty is what ends the probing.
    if ((mAnswerCount + 1) * 2 > mAnswers.Count()) GrowAnswers();
    const uint32_t mask = static_cast<uint32_t>(mAnswers.Count() - 1);
    uint32_t i = AnswerSlot(table, id, layer);
    for (;; i = (i + 1) & mask) {
        const CurveNodeAnswer& answer = mAnswers[static_cast<int32_t>(i)];
        if (answer.epoch != mAnswerEpoch) break;
        if (answer.table == table && answer.id == id && answer.layer == layer) return answer.curveNode;
    }
    FbxAnimCurveNode* curveNode = FindLayerCurveNode(property, layer);
    mAnswers[static_cast<int32_t>(i)] = CurveNodeAnswer{table, id, mAnswerEpoch, layer, curveNode};
    ++mAnswerCount;
    return curveNode;
}

FbxAnimCurveNode* AnimEvaluationCache::FindLayerCurveNode(const FbxPropertyRef& property,
                                                          const FbxAnimLayer* layer) {
    return layer ? FbxAnimCurveNode::FindOnLayer(property, *layer) : nullptr;
}

void AnimEvaluationCache::ForgetProperty(const FbxPropertyRef& property) {
    // Generation 0 is never current, as the cache's own starts at 1.
    if (AnimPropertyEvalRecord* record = FindPropertyRecord(property)) record->generation = 0;
    ForgetAnswers();
}

void AnimEvaluationCache::Reset() {
    mTime = FbxTimeValue(FbxTimeValue::kInfinite);
    ++mGeneration;
    // Must come before the clearing, since the records are the only list of the nodes to unlink.
    mNodes.ForEachNode([this](const FbxNode* node) { const_cast<FbxNode*>(node)->UnlinkEvaluator(&mOwner); });
    mNodes.Clear();
    mProperties.Clear();
    mTimedStates.Free();
    ForgetAnswers();
}

}  // namespace vuvuvu
