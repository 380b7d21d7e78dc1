#include "vuvuvu/objects/internal/FbxLinkList.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

namespace {

// Lists up to this many slots are scanned and shifted directly: a few cache lines
// cost less than keeping an index.
constexpr int32_t kIndexedFrom = 16;
// Empty slots are squeezed out once they outnumber the entries and are at least
// this many, so a list never holds more than twice its entries plus a little.
constexpr int32_t kCompactFrom = 16;
constexpr uint32_t kSmallestTable = 16;

}  // namespace

// Named, so that the index class may hold them.
namespace detail {

// 16 bytes, so that a million peers stay within as few cache lines as can be.
struct PeerRun {
    const FbxLinkPoint* point;  // null for a free cell
    int32_t first;              // the peer's first and last slot, linked through nextSame
    int32_t last;
};

}  // namespace detail

using detail::PeerRun;

// The peer index of a long list and its Fenwick tree of empty slots.
class FbxLinkListIndex {
public:
    PeerRun* Find(const FbxLinkPoint* point) const {
        if (!point || !mCells) return nullptr;
        PeerRun* cells = mCells.get();
        for (uint32_t cell = Home(point);; cell = (cell + 1) & mMask) {
            if (cells[cell].point == point) return &cells[cell];
            if (!cells[cell].point) return nullptr;
        }
    }

    // The point is absent and Reserve made room for it.
    PeerRun* Insert(const FbxLinkPoint* point) {
        PeerRun* cells = mCells.get();
        uint32_t cell = Home(point);
        while (cells[cell].point) cell = (cell + 1) & mMask;
        cells[cell] = {point, -1, -1};
        ++mPeerCount;
        return &cells[cell];
    }

    // Linear probing without tombstones: later cells of the probe run move back
    // into the hole unless their home lies between the hole and them.
    void Remove(PeerRun* run) {
        PeerRun* cells = mCells.get();
        uint32_t hole = static_cast<uint32_t>(run - cells);
        for (uint32_t next = (hole + 1) & mMask; cells[next].point; next = (next + 1) & mMask) {
            const uint32_t home = Home(cells[next].point);
            if (((next - home) & mMask) >= ((next - hole) & mMask)) {
                cells[hole] = cells[next];
                hole = next;
            }
        }
        cells[hole].point = nullptr;
        --mPeerCount;
    }

    // Room for this many peers at most half full.
    void Reserve(int64_t peers) {
        const uint64_t wanted = std::bit_ceil(static_cast<uint64_t>(peers) * 2);
        if (wanted <= mMask + 1ull && mCells) return;
        const uint64_t capacity = wanted < kSmallestTable ? kSmallestTable : wanted;
        FbxOwnedBlock<PeerRun> grown(static_cast<PeerRun*>(FbxAllocZeroed(capacity, sizeof(PeerRun))));
        FbxOwnedBlock<PeerRun> old = std::move(mCells);
        // A table nothing has entered yet is left untouched, pages and all.
        const uint32_t oldCapacity = old && mPeerCount ? mMask + 1 : 0;
        mCells = std::move(grown);
        mMask = static_cast<uint32_t>(capacity - 1);
        mShift = 64 - std::countr_zero(capacity);
        mPeerCount = 0;
        for (uint32_t cell = 0; cell < oldCapacity; ++cell) {
            if (old.get()[cell].point) *Insert(old.get()[cell].point) = old.get()[cell];
        }
    }

    // Whether one more slot needs neither more cells nor a larger tree: were
    // every slot a peer of its own, the table would still be at most half full.
    bool HasRoomForOneMore(int32_t slots, int32_t slotCapacity) const {
        return mCells && (static_cast<uint64_t>(slots) + 1) * 2 <= mMask + 1ull &&
               mTree.Count() >= slotCapacity;
    }

    // Slots appended since the last search wait to enter the index; Reserve
    // must count them among the peers.
    int32_t PendingSlots(int32_t count) const { return count - mLinked; }
    // Adds the waiting slots before count to their peers' chains; the table
    // already has room.
    void LinkPending(FbxLinkEntry* slots, int32_t count) {
        for (int32_t slot = mLinked; slot < count; ++slot) {
            FbxLinkEntry& entry = slots[slot];
            entry.nextSame = -1;
            if (!entry.point) continue;
            PeerRun* run = Find(entry.point);
            if (!run) {
                run = Insert(entry.point);
                run->first = slot;
            } else {
                slots[run->last].nextSame = slot;
            }
            run->last = slot;
        }
        if (mLinked < count) mLinked = count;
    }
    // The slots before this one are entered; a removal that did not search
    // leaves the later ones waiting.
    int32_t Linked() const { return mLinked; }
    void SetLinked(int32_t linked) { mLinked = linked; }

    // Slots are renumbered by a compaction; the cells stay where they are.
    template <typename Renumber>
    void RenumberRuns(Renumber renumber) {
        PeerRun* cells = mCells.get();
        for (uint32_t cell = 0; cell <= mMask; ++cell) {
            if (!cells[cell].point) continue;
            cells[cell].first = renumber(cells[cell].first);
            cells[cell].last = renumber(cells[cell].last);
        }
    }

    // The same for a list with far fewer live slots than cells: each peer's run
    // is met at its first slot, and a renumbered run's first is below every
    // later slot of its peer, so none is renumbered twice.
    template <typename Renumber>
    void RenumberRunsOf(const FbxLinkEntry* slots, int32_t count, Renumber renumber) {
        for (int32_t slot = 0; slot < count; ++slot) {
            if (!slots[slot].point) continue;
            PeerRun* run = Find(slots[slot].point);
            if (!run || run->first != slot) continue;
            run->first = renumber(run->first);
            run->last = renumber(run->last);
        }
    }

    uint32_t CellCount() const { return mCells ? mMask + 1 : 0; }
    int32_t PeerCount() const { return mPeerCount; }

    // The tree covers a power of two of slots, never fewer than the slot capacity,
    // so that no removal has to allocate.
    void GrowTree(int32_t slotCapacity, const FbxLinkEntry* slots, int32_t count) {
        if (mTree.Count() >= slotCapacity) return;
        if (slotCapacity > (1 << 30)) throw std::bad_alloc();
        mTree.Resize(static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(slotCapacity))));
        if (mTreeInUse) RebuildTree(slots, count);
    }

    bool TreeInUse() const { return mTreeInUse; }
    void StopTree() { mTreeInUse = false; }

    // Counts every empty slot from now on.
    void StartTree(const FbxLinkEntry* slots, int32_t count) {
        mTreeInUse = true;
        RebuildTree(slots, count);
    }

    void MarkEmpty(int32_t slot) {
        const int32_t size = mTree.Count();
        int32_t* tree = mTree.Data();
        for (int32_t node = slot + 1; node <= size; node += node & -node) ++tree[node - 1];
    }

    int32_t EmptyBefore(int32_t slot) const {
        const int32_t* tree = mTree.Data();
        int32_t empty = 0;
        for (int32_t node = slot; node > 0; node -= node & -node) empty += tree[node - 1];
        return empty;
    }

    // The slot holding the entry at the index: descends the tree for the last
    // prefix with fewer entries than index + 1.
    int32_t SlotOfIndex(int32_t index) const {
        const int32_t size = mTree.Count();
        const int32_t* tree = mTree.Data();
        int32_t prefix = 0;
        int32_t remaining = index + 1;
        for (int32_t step = size; step > 0; step >>= 1) {
            const int32_t next = prefix + step;
            if (next > size) continue;
            const int32_t entries = step - tree[next - 1];
            if (entries < remaining) {
                prefix = next;
                remaining -= entries;
            }
        }
        return prefix;
    }

private:
    uint32_t Home(const FbxLinkPoint* point) const {
        return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(point) * 0x9E3779B97F4A7C15ull) >> mShift);
    }

    // Linear-time build: each node first holds its own slot, then adds itself to
    // the node that covers it next.
    void RebuildTree(const FbxLinkEntry* slots, int32_t count) {
        const int32_t size = mTree.Count();
        int32_t* tree = mTree.Data();
        for (int32_t slot = 0; slot < size; ++slot) tree[slot] = slot < count && !slots[slot].point ? 1 : 0;
        for (int32_t node = 1; node <= size; ++node) {
            const int32_t parent = node + (node & -node);
            if (parent <= size) tree[parent - 1] += tree[node - 1];
        }
    }

    FbxOwnedBlock<PeerRun> mCells;
    uint32_t mMask = 0;
    int mShift = 64;
    int32_t mPeerCount = 0;
    // The slots before this one are in the index, the later ones all live.
    int32_t mLinked = 0;
    FbxDynArray<int32_t> mTree;
    bool mTreeInUse = false;
};

FbxLinkList::FbxLinkList() = default;
FbxLinkList::~FbxLinkList() = default;

const FbxLinkEntry& FbxLinkList::IndexedEntryAt(int32_t index) const {
    return SlotData()[SlotAt(index)];
}

int32_t FbxLinkList::Find(const FbxLinkPoint* point) const {
    const int32_t slot = FirstSlot(point);
    return slot < 0 ? -1 : IndexOfSlot(slot);
}

bool FbxLinkList::Contains(const FbxLinkPoint* point) const {
    return FirstSlot(point) >= 0;
}

void FbxLinkList::ReserveAppendInBlock() {
    // One more than the inline entries moves them to a block.
    if (!mSlots.Capacity()) LeaveInline(detail::NextCapacity(mLive, false));
    const int32_t count = mSlots.Count();
    if (count == mSlots.Capacity()) mSlots.Reserve(detail::NextCapacity(mSlots.Capacity(), false));
    if (!mIndex) {
        if (count + 1 > kIndexedFrom) BuildIndex();
        return;
    }
    // A scene's member list takes every object created in it: most appends
    // find room and count no peers.
    if (mIndex->HasRoomForOneMore(count, mSlots.Capacity())) return;
    mIndex->Reserve(int64_t(mIndex->PeerCount()) + mIndex->PendingSlots(count) + 1);
    mIndex->GrowTree(mSlots.Capacity(), mSlots.Data(), count);
}

void FbxLinkList::Reserve(int32_t more) {
    const int32_t count = SlotCount();
    if (more <= 0 || more > INT32_MAX / 2 - count) return;
    if (!mSlots.Capacity()) {
        if (count + more <= kInlineEntries) return;
        LeaveInline(count + more);
    }
    if (count + more > mSlots.Capacity()) mSlots.Reserve(count + more);
    if (!mIndex) {
        if (count + more <= kIndexedFrom) return;
        BuildIndex();
    }
    mIndex->Reserve(int64_t(mIndex->PeerCount()) + mIndex->PendingSlots(count) + more);
    mIndex->GrowTree(mSlots.Capacity(), mSlots.Data(), count);
}

int32_t FbxLinkList::Append(FbxLinkPoint* point, int32_t type) {
    ReserveAppend();
    return AppendReserved(point, type, -1);
}

int32_t FbxLinkList::AppendReservedInBlock(FbxLinkPoint* point, int32_t type, int32_t twin) {
    assert(mSlots.Count() < mSlots.Capacity());
    // An indexed list's new slot waits for the next search to enter the index.
    mSlots.Append({point, type, -1, twin});
    return mLive++;
}

int32_t FbxLinkList::RemoveFirst(const FbxLinkPoint* point, FbxLinkMoved moved, FbxLinkPoint* owner) {
    const int32_t slot = FirstSlot(point);
    if (slot < 0) return -1;
    const int32_t index = IndexOfSlot(slot);
    RemoveAtSlot(slot, moved, owner);
    return index;
}

bool FbxLinkList::RemoveSlot(int32_t slot, FbxLinkMoved moved, FbxLinkPoint* owner) {
    if (!mSlots.Capacity()) {
        // Most lists hold their one or two entries inline, where a slot number is
        // the slot and the index: removing shifts at most one entry down.
        if (slot < 0 || slot >= mLive || !mInline[slot].point) return false;
        RemoveInlineAt(slot, moved, owner);
        return true;
    }
    if (!EntryInSlot(slot)) return false;
    RemoveAtSlot(slot - mBase, moved, owner);
    return true;
}

// The slot holds its point's first entry.
void FbxLinkList::RemoveAtSlot(int32_t slot, FbxLinkMoved moved, FbxLinkPoint* owner) {
    if (!mSlots.Capacity()) {
        RemoveInlineAt(slot, moved, owner);
        return;
    }
    if (!mIndex) {
        if (--mLive == 0) {
            Clear();
            return;
        }
        mSlots.RemoveAt(slot);
        const FbxLinkEntry* slots = mSlots.Data();
        for (int32_t later = slot; moved && later < mLive; ++later) {
            if (slots[later].twin >= 0) moved(owner, slots[later], later + mBase);
        }
        return;
    }
    FbxLinkEntry& entry = mSlots[slot];
    // The index holds the slot once entered; a waiting one just leaves an empty slot.
    if (slot < mIndex->Linked()) {
        PeerRun* run = mIndex->Find(entry.point);
        assert(run && run->first == slot);
        if (entry.nextSame < 0) {
            mIndex->Remove(run);
        } else {
            run->first = entry.nextSame;
        }
    }
    if (--mLive == 0) {
        Clear();
        return;
    }
    entry.point = nullptr;
    const int32_t last = mSlots.Count() - 1;
    if (mIndex->TreeInUse()) {
        mIndex->MarkEmpty(slot);
    } else if (slot == last) {
        // A run of empty slots left at the end goes with it.
        mSlots.Resize(mGapStart < mGapEnd && mGapEnd == last ? mGapStart : last, true);
        if (mGapEnd >= mSlots.Count()) mGapStart = mGapEnd = 0;
        if (mIndex->Linked() > mSlots.Count()) mIndex->SetLinked(mSlots.Count());
    } else if (mGapStart == mGapEnd) {
        mGapStart = slot;
        mGapEnd = slot + 1;
    } else if (slot == mGapEnd) {
        ++mGapEnd;
    } else if (slot + 1 == mGapStart) {
        --mGapStart;
    } else {
        mIndex->StartTree(mSlots.Data(), mSlots.Count());
    }
    const int32_t empty = mSlots.Count() - mLive;
    if (empty > mLive && empty >= kCompactFrom) Compact(moved, owner);
}

void FbxLinkList::Clear() {
    mSlots.Free();
    mLive = 0;
    mGapStart = mGapEnd = 0;
    mBase = 0;
    mIndex.reset();
}

int32_t FbxLinkList::FirstSlot(const FbxLinkPoint* point) const {
    if (!point) return -1;
    if (mIndex) {
        LinkPending();
        const PeerRun* run = mIndex->Find(point);
        return run ? run->first : -1;
    }
    const FbxLinkEntry* slots = SlotData();
    const int32_t count = SlotCount();
    for (int32_t slot = 0; slot < count; ++slot) {
        if (slots[slot].point == point) return slot;
    }
    return -1;
}

int32_t FbxLinkList::IndexOfSlotNumber(int32_t slot) const {
    return EntryInSlot(slot) ? IndexOfSlot(slot - mBase) : -1;
}

void FbxLinkList::SetTwin(int32_t slot, const FbxLinkPoint* point, int32_t twin) {
    const FbxLinkEntry* entry = EntryInSlot(slot);
    if (entry && entry->point == point) const_cast<FbxLinkEntry*>(entry)->twin = twin;
}

void FbxLinkList::LinkPending() const {
    // Entering slots changes nothing a caller sees, so a search made through a
    // const list does it too.
    if (mIndex) mIndex->LinkPending(const_cast<FbxLinkEntry*>(mSlots.Data()), mSlots.Count());
}

void FbxLinkList::LeaveInline(int32_t capacity) {
    mSlots.Reserve(capacity < kInlineEntries + 1 ? kInlineEntries + 1 : capacity);
    for (int32_t slot = 0; slot < mLive; ++slot) mSlots.Append(mInline[slot]);
}

int32_t FbxLinkList::SlotAt(int32_t index) const {
    if (!mIndex) return index;
    if (mIndex->TreeInUse()) return mIndex->SlotOfIndex(index);
    return index < mGapStart ? index : index + (mGapEnd - mGapStart);
}

int32_t FbxLinkList::IndexOfSlot(int32_t slot) const {
    if (!mIndex) return slot;
    if (mIndex->TreeInUse()) return slot - mIndex->EmptyBefore(slot);
    if (slot <= mGapStart) return slot;
    return slot < mGapEnd ? mGapStart : slot - (mGapEnd - mGapStart);
}

void FbxLinkList::BuildIndex() {
    FbxOwned<FbxLinkListIndex> index = FbxMakeOwned<FbxLinkListIndex>();
    index->Reserve(mSlots.Count() + 1);
    index->GrowTree(mSlots.Capacity(), mSlots.Data(), mSlots.Count());
    // The slots so far enter it with the first search.
    mIndex = std::move(index);
}

// An entry's new slot is its index, so chains and runs are renumbered while the
// positions can still be told, and no peer is hashed again. With one run of empty
// slots, the entries on one side of it keep their numbers: those after it when
// the base takes up the run, else those before it; only the other side's twins
// are told.
void FbxLinkList::Compact(FbxLinkMoved moved, FbxLinkPoint* owner) {
    FbxLinkEntry* slots = mSlots.Data();
    const int32_t count = mSlots.Count();
    const bool keepIndex = mLive > kIndexedFrom / 2;
    // Only the slots that entered the index are chained; the later ones wait
    // with no chain (a list only filled and drained has hardly any).
    const int32_t linkedSlots = std::min(mIndex->Linked(), count);
    const int32_t linked = IndexOfSlot(linkedSlots);
    if (keepIndex) {
        for (int32_t slot = 0; slot < linkedSlots; ++slot) {
            if (slots[slot].point && slots[slot].nextSame >= 0) {
                slots[slot].nextSame = IndexOfSlot(slots[slot].nextSame);
            }
        }
        const auto renumber = [this](int32_t slot) { return IndexOfSlot(slot); };
        // A list drained from a long one keeps its large table: walking that
        // table at every compaction would cost more than finding the live peers.
        if (static_cast<uint64_t>(linkedSlots) * 4 < mIndex->CellCount()) {
            mIndex->RenumberRunsOf(slots, linkedSlots, renumber);
        } else {
            mIndex->RenumberRuns(renumber);
        }
    }
    int32_t kept = 0;
    if (!mIndex->TreeInUse()) {
        // Without a tree the empty slots are the one run: the entries after it
        // move down as a block.
        std::copy(slots + mGapEnd, slots + count, slots + mGapStart);
        kept = count - (mGapEnd - mGapStart);
    } else {
        for (int32_t slot = 0; slot < count; ++slot) {
            if (slots[slot].point) slots[kept++] = slots[slot];
        }
    }
    assert(kept == mLive);
    mSlots.Resize(kept, true);
    int32_t toldFrom = 0;
    int32_t toldTo = kept;
    if (!mIndex->TreeInUse() && mBase <= INT32_MAX / 2 - count) {
        const int32_t before = mGapStart;
        if (before <= kept - before) {
            mBase += mGapEnd - mGapStart;
            toldTo = before;
        } else {
            toldFrom = before;
        }
    } else {
        // Numbers start again from the slots.
        mBase = 0;
    }
    for (int32_t slot = toldFrom; moved && slot < toldTo; ++slot) {
        if (slots[slot].twin >= 0) moved(owner, slots[slot], slot + mBase);
    }
    mGapStart = mGapEnd = 0;
    if (keepIndex) {
        mIndex->StopTree();
        mIndex->SetLinked(linked);
    } else {
        mIndex.reset();
    }
}

}  // namespace vuvuvu
