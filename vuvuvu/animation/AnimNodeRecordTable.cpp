#include "vuvuvu/animation/AnimNodeRecordTable.h"

#include <cassert>
#include <new>
#include <utility>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

AnimNodeRecordTable::~AnimNodeRecordTable() {
    for (int32_t i = 0; i < mRecordsBuilt; ++i) RecordAt(i).~AnimNodeEvalRecord();
}

uint32_t AnimNodeRecordTable::Home(const FbxNode* node, uint32_t kind) const {
    // Objects are at least 16 bytes apart; the multiply spreads the rest of the
    // address over the high bits, which the shift keeps.
    const uint64_t key = (reinterpret_cast<uintptr_t>(node) >> 4) * 4 + kind;
    const uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(mixed >> 32) & static_cast<uint32_t>(mSlots.Count() - 1);
}

int32_t AnimNodeRecordTable::FindSlot(const FbxNode* node, uint32_t kind) const {
    if (mSlots.Count() == 0) return -1;
    const uint32_t mask = static_cast<uint32_t>(mSlots.Count() - 1);
    for (uint32_t i = Home(node, kind);; i = (i + 1) & mask) {
        const Slot& slot = mSlots[static_cast<int32_t>(i)];
        if (!slot.node) return -1;
        if (slot.node == node && slot.kind == kind) return static_cast<int32_t>(i);
    }
}

AnimNodeEvalRecord* AnimNodeRecordTable::Find(const FbxNode* node, AnimNodeQuery query) const {
    const int32_t hint = node->EvaluationRecordHint();
    if (hint >= 0 && hint < mRecordsMade) {
        AnimNodeEvalRecord& hinted = RecordAt(hint);
        if (hinted.node == node && hinted.kind == query.Kind()) return &hinted;
    }
    const int32_t slot = FindSlot(node, query.Kind());
    return slot < 0 ? nullptr : &RecordAt(mSlots[slot].record);
}

void AnimNodeRecordTable::Grow() {
    const FbxDynArray<Slot> old(std::move(mSlots));
    const int32_t capacity = old.Count() == 0 ? 64 : old.Count() * 2;
    mSlots.Resize(capacity, false);
    for (Slot& slot : mSlots) slot = Slot{nullptr, 0, -1};
    const uint32_t mask = static_cast<uint32_t>(capacity - 1);
    for (const Slot& slot : old) {
        if (!slot.node) continue;
        uint32_t i = Home(slot.node, slot.kind);
        while (mSlots[static_cast<int32_t>(i)].node) i = (i + 1) & mask;
        mSlots[static_cast<int32_t>(i)] = slot;
    }
}

int32_t AnimNodeRecordTable::TakeRecord() {
    int32_t index;
    if (mFreeRecords.Count() > 0) {
        index = mFreeRecords[mFreeRecords.Count() - 1];
        mFreeRecords.RemoveAt(mFreeRecords.Count() - 1);
    } else {
        // The free list has room for every record made, so that giving one back,
        // as a node's teardown does, needs no memory.
        if (mFreeRecords.Capacity() <= mRecordsMade)
            mFreeRecords.Reserve(detail::NextCapacity(mFreeRecords.Capacity(), false));
        if (mRecordsMade == mBlocks.Count() * kBlockRecords) mBlocks.Append(FbxMakeOwned<Block>());
        index = mRecordsMade++;
    }
    if (index == mRecordsBuilt) {
        new (&RecordAt(index)) AnimNodeEvalRecord();
        ++mRecordsBuilt;
    } else {
        // Blocks outlive Clear: a record taken again must not keep what another
        // node's evaluation left in it.
        RecordAt(index) = AnimNodeEvalRecord();
    }
    return index;
}

void AnimNodeRecordTable::PrefetchAfter(int32_t index) const {
    // Each step reads only what an earlier step loaded: six records ahead the
    // record's first part; four ahead an animated node's resolved channels and
    // the node's evaluation fields, which lie around its hint and where its
    // transform data is held; two ahead that transform data and the segments
    // its channels will sample in their windows, which belong to the record.
    constexpr int kLine = 64;
    if (index + 6 < mRecordsMade) {
        const AnimNodeEvalRecord& record = RecordAt(index + 6);
        const char* end = reinterpret_cast<const char*>(&record.childBasisSerial + 1);
        for (const char* at = reinterpret_cast<const char*>(&record); at < end; at += kLine)
            __builtin_prefetch(at);
    }
    if (index + 4 < mRecordsMade) {
        const AnimNodeEvalRecord& record = RecordAt(index + 4);
        if (record.resolved) {
            const char* start = reinterpret_cast<const char*>(record.resolved.get());
            for (const char* at = start; at < start + sizeof(AnimResolvedChannels); at += kLine)
                __builtin_prefetch(at);
        }
        if (const FbxNode* next = record.node) {
            const char* hint = reinterpret_cast<const char*>(&next->EvaluationRecordHint());
            for (int line = 0; line < 3; ++line) __builtin_prefetch(hint - line * kLine);
            __builtin_prefetch(hint + sizeof(int32_t) + 2);  // the flags just after it
            __builtin_prefetch(&next->PivotSets());
        }
    }
    if (index + 2 < mRecordsMade) {
        const AnimNodeEvalRecord& record = RecordAt(index + 2);
        if (const FbxNode* next = record.node) {
            // What composing the node reads of it: the inherit type and offset
            // flags first, the rotation flags before the pre-rotation, the order last.
            const FbxNodeTransformData& data = next->PivotSets().TransformData();
            __builtin_prefetch(&data);
            __builtin_prefetch(reinterpret_cast<const char*>(&data.PreRotation()) - 1);
            __builtin_prefetch(&data.RotationOrder());
        }
        if (const AnimResolvedChannels* resolved = record.resolved.get()) {
            const KFCurve::SegmentCopy* windows = resolved->windows.Data();
            for (int i = 0; i < 3; ++i) {
                for (int32_t c = 0; c < resolved->counts[i]; ++c) {
                    const AnimResolvedChannel& channel = resolved->channels[i][c];
                    if (channel.windowCount <= 0) continue;
                    const KFCurve::SegmentCopy* segment = windows + channel.window + channel.segment;
                    __builtin_prefetch(segment);
                    __builtin_prefetch(reinterpret_cast<const char*>(segment + 1) - 1);
                }
            }
        }
    }
}

AnimNodeRecordTable::Insertion AnimNodeRecordTable::Insert(FbxNode* node, AnimNodeQuery query) {
    const uint32_t kind = query.Kind();
    const int32_t hint = node->EvaluationRecordHint();
    if (hint >= 0 && hint < mRecordsMade) {
        AnimNodeEvalRecord& hinted = RecordAt(hint);
        if (hinted.node == node && hinted.kind == kind) {
            PrefetchAfter(hint);
            return {&hinted, false};
        }
    }
    if (const int32_t found = FindSlot(node, kind); found >= 0) {
        node->SetEvaluationRecordHint(mSlots[found].record);
        return {&RecordAt(mSlots[found].record), false};
    }
    if ((mCount + 1) * 2 > mSlots.Count()) Grow();
    const uint32_t mask = static_cast<uint32_t>(mSlots.Count() - 1);
    uint32_t i = Home(node, kind);
    while (mSlots[static_cast<int32_t>(i)].node) i = (i + 1) & mask;
    const int32_t record = TakeRecord();
    mSlots[static_cast<int32_t>(i)] = Slot{node, kind, record};
    ++mCount;
    AnimNodeEvalRecord& made = RecordAt(record);
    made.node = node;
    made.kind = kind;
    node->SetEvaluationRecordHint(record);
    return {&made, true};
}

void AnimNodeRecordTable::EraseSlot(int32_t slot) {
    // Backward shift: later members of the probe run move into the gap, so a
    // search never meets a hole inside a run and no tombstones pile up.
    const uint32_t mask = static_cast<uint32_t>(mSlots.Count() - 1);
    uint32_t hole = static_cast<uint32_t>(slot);
    mFreeRecords.AppendWithinCapacity(mSlots[slot].record);
    RecordAt(mSlots[slot].record).node = nullptr;
    RecordAt(mSlots[slot].record).resolved.reset();
    --mCount;
    for (uint32_t next = (hole + 1) & mask;; next = (next + 1) & mask) {
        Slot& candidate = mSlots[static_cast<int32_t>(next)];
        if (!candidate.node) break;
        const uint32_t home = Home(candidate.node, candidate.kind);
        // The candidate may fill the hole unless its home lies after the hole, up to itself.
        const bool homeAfterHole =
            hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (homeAfterHole) continue;
        mSlots[static_cast<int32_t>(hole)] = candidate;
        hole = next;
    }
    mSlots[static_cast<int32_t>(hole)] = Slot{nullptr, 0, -1};
}

void AnimNodeRecordTable::Remove(const FbxNode* node) {
    for (uint32_t kind = 0; kind < AnimNodeQuery::kKinds; ++kind) {
        const int32_t slot = FindSlot(node, kind);
        if (slot >= 0) EraseSlot(slot);
    }
}

void AnimNodeRecordTable::Clear() {
    for (int32_t i = 0; i < mRecordsMade; ++i) RecordAt(i).resolved.reset();
    for (Slot& slot : mSlots) slot = Slot{nullptr, 0, -1};
    mFreeRecords.Free();
    mRecordsMade = 0;
    mCount = 0;
    assert(mSlots.Count() == 0 || !mSlots[0].node);
}

}  // namespace vuvuvu
