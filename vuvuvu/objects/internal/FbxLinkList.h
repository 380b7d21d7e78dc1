#pragma once
// One side of a connection point: its (peer point, connection type) entries in
// connection order. An index is the entry's position among the entries present;
// removing an entry moves every later one down by one.
//
// A scene's document or root node can hold a hundred thousand connections, so a
// long list never searches or shifts: it keeps a hash index from each peer to the
// chain of its slots, and a removed entry leaves an empty slot behind. While the
// empty slots form one run a position is a subtraction; from the second run on
// they are counted in a Fenwick tree so positions stay a logarithmic lookup.
// Empty slots are squeezed out once they outnumber the entries. A short list is a plain array, and a list
// of up to two entries (most objects have one or two destinations: their document
// and their parent) holds them without a block.
//
// Appends only reserve the index's room: the slots appended since the last search
// or removal enter it in one pass when the next one comes, so a list that is only
// filled (a document taking a file's objects) never pays a hash probe per entry.
//
// Each entry of a top-level point keeps the slot number of its twin, the same
// connection's entry in the peer's list, so that a disconnect finds the pair from
// the shorter side and never searches the longer one: an object leaving a scene of
// a million members costs no probe of the scene's index. A slot number is the
// entry's slot plus a base, which takes up the run of empty slots when the entries
// before the run are the fewer, so draining a list in the order it was filled
// renumbers at most the few entries in front of the drained ones; an entry that
// does move is reported, so that its twin learns the new number.
//
// Internal to the connection point; not part of the public API.

#include <cassert>
#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxLinkPoint;
class FbxLinkListIndex;

struct FbxLinkEntry {
    FbxLinkPoint* point;  // null for an empty slot
    int32_t type;
    int32_t nextSame;  // the next slot of the same peer, -1 for none (indexed lists only)
    int32_t twin;      // the twin's slot number in the peer's list, -1 for none
};

// Told of each entry with a twin that moved, with the slot number it has now;
// the list is `owner`'s.
using FbxLinkMoved = void (*)(FbxLinkPoint* owner, const FbxLinkEntry& entry, int32_t slot);

class FbxLinkList {
public:
    FbxLinkList();
    ~FbxLinkList();
    FbxLinkList(const FbxLinkList&) = delete;
    FbxLinkList& operator=(const FbxLinkList&) = delete;

    int32_t Count() const { return mLive; }
    // Null, and type 0, outside 0 ..< Count(). Inline for a list without an
    // index, whose slots are its positions: walks over short lists ask them at
    // every step.
    FbxLinkPoint* PointAt(int32_t index) const {
        if (index < 0 || index >= mLive) return nullptr;
        return EntryAt(index).point;
    }
    int32_t TypeAt(int32_t index) const {
        if (index < 0 || index >= mLive) return 0;
        return EntryAt(index).type;
    }
    // The index of the point's first entry, or -1.
    int32_t Find(const FbxLinkPoint* point) const;
    // True while any entry of the point remains: a pair may be connected twice.
    bool Contains(const FbxLinkPoint* point) const;

    // Makes the next Append allocation-free, so that a connection touching several
    // lists is entered in all of them or in none.
    // Inline for the one or two entries most lists hold without a block.
    void ReserveAppend() {
        if (!mSlots.Capacity() && mLive < kInlineEntries) return;
        ReserveAppendInBlock();
    }
    // Room for this many more entries, so that as many appends move no slot and
    // grow no index: for a caller that knows how many connections are coming.
    void Reserve(int32_t more);
    // Returns the new entry's index, always the last. It has no twin.
    int32_t Append(FbxLinkPoint* point, int32_t type);
    // As Append, into the room the last ReserveAppend made (nothing may change the
    // list in between), with its twin's slot number: a connection reserves all its
    // lists first, then enters them.
    int32_t AppendReserved(FbxLinkPoint* point, int32_t type, int32_t twin) {
        if (mSlots.Capacity()) return AppendReservedInBlock(point, type, twin);
        assert(mLive < kInlineEntries);
        mInline[mLive] = {point, type, -1, twin};
        return mLive++;
    }
    // The slot number the next append takes.
    int32_t NextSlot() const { return SlotCount() + mBase; }
    // Removes the point's first entry and returns the index it had, or -1 when the
    // point has none. Never allocates. Entries that move are told to `moved`.
    int32_t RemoveFirst(const FbxLinkPoint* point, FbxLinkMoved moved = nullptr,
                        FbxLinkPoint* owner = nullptr);

    // Slot numbers: -1 for none; null, -1 and 0 for a number that names no entry.
    // Inline: a disconnect asks them of two short lists at every step.
    int32_t FirstSlotOf(const FbxLinkPoint* point) const {
        if (!mSlots.Capacity()) {
            for (int32_t slot = 0; slot < mLive; ++slot) {
                if (mInline[slot].point == point) return slot;
            }
            return -1;
        }
        const int32_t slot = FirstSlot(point);
        return slot < 0 ? -1 : slot + mBase;
    }
    int32_t LastSlot() const { return mLive ? SlotCount() - 1 + mBase : -1; }
    // The slot number of the entry at the index, -1 outside 0 ..< Count(). Inline:
    // a teardown asks it of the short list it walks at every step.
    int32_t SlotNumberAt(int32_t index) const {
        if (index < 0 || index >= mLive) return -1;
        return (mIndex ? SlotAt(index) : index) + mBase;
    }
    FbxLinkPoint* PointInSlot(int32_t slot) const {
        const FbxLinkEntry* entry = EntryInSlot(slot);
        return entry ? entry->point : nullptr;
    }
    int32_t TwinInSlot(int32_t slot) const {
        const FbxLinkEntry* entry = EntryInSlot(slot);
        return entry ? entry->twin : -1;
    }
    // For a walk over this list while it holds no block, where a slot is its
    // index: the twin's slot number of the entry at the index when the entry is
    // `point`'s first and the twin in `peers` names `owner`, else -1 (an index
    // outside the list too). Inline: a dying object's lists are mostly this
    // short, and the pair then comes apart without a search.
    int32_t InlineWalkedTwin(int32_t index, const FbxLinkPoint* point, const FbxLinkPoint* owner,
                             const FbxLinkList& peers) const {
        if (mSlots.Capacity() || index < 0 || index >= mLive) return -1;
        const FbxLinkEntry& entry = mInline[index];
        if (entry.point != point) return -1;
        for (int32_t slot = 0; slot < index; ++slot) {
            if (mInline[slot].point == entry.point) return -1;
        }
        return peers.PointInSlot(entry.twin) == owner ? entry.twin : -1;
    }
    // Removes the entry at the index of a list without a block; the entry must be
    // its point's first. Entries that move are told to `moved`, when given.
    void RemoveInlineAt(int32_t index, FbxLinkMoved moved, FbxLinkPoint* owner) {
        static_assert(kInlineEntries == 2, "at most the one entry after the index moves");
        assert(!mSlots.Capacity() && index >= 0 && index < mLive && mInline[index].point);
        --mLive;
        const bool shifts = index < mLive;
        if (shifts) mInline[index] = mInline[index + 1];
        if (shifts && moved && mInline[index].twin >= 0) moved(owner, mInline[index], index);
    }
    // RemoveSlot for the twin InlineWalkedTwin found, which holds its point's
    // first entry: nothing to check again.
    void RemoveTwin(int32_t slot, FbxLinkMoved moved, FbxLinkPoint* owner) {
        assert(EntryInSlot(slot));
        if (mSlots.Capacity()) {
            RemoveAtSlot(slot - mBase, moved, owner);
        } else {
            RemoveInlineAt(slot, moved, owner);
        }
    }
    int32_t IndexOfSlotNumber(int32_t slot) const;
    // Only while the entry in the slot is the point's.
    void SetTwin(int32_t slot, const FbxLinkPoint* point, int32_t twin);
    // Removes the entry in the slot, which must be its point's first; false when
    // the slot holds none. Never searches, and works out no index: a disconnect
    // has no use for it, and on a list with scattered gaps it costs a tree walk.
    bool RemoveSlot(int32_t slot, FbxLinkMoved moved, FbxLinkPoint* owner);
    // Drops every entry and frees the storage.
    void Clear();

private:
    void ReserveAppendInBlock();
    int32_t AppendReservedInBlock(FbxLinkPoint* point, int32_t type, int32_t twin);
    int32_t FirstSlot(const FbxLinkPoint* point) const;
    // The entry at an index below Count().
    const FbxLinkEntry& EntryAt(int32_t index) const {
        return mIndex ? IndexedEntryAt(index) : SlotData()[index];
    }
    const FbxLinkEntry& IndexedEntryAt(int32_t index) const;
    const FbxLinkEntry* EntryInSlot(int32_t slot) const {
        const int32_t physical = slot - mBase;
        if (slot < 0 || physical < 0 || physical >= SlotCount()) return nullptr;
        const FbxLinkEntry* entry = SlotData() + physical;
        return entry->point ? entry : nullptr;
    }
    void RemoveAtSlot(int32_t slot, FbxLinkMoved moved, FbxLinkPoint* owner);
    // Enters the slots appended since into the index; its room was reserved with them.
    void LinkPending() const;
    int32_t SlotAt(int32_t index) const;
    // The entries in the slots before this one: a live slot's index.
    int32_t IndexOfSlot(int32_t slot) const;
    void BuildIndex();
    void Compact(FbxLinkMoved moved, FbxLinkPoint* owner);
    // The slots, the inline one while there is no block.
    const FbxLinkEntry* SlotData() const { return mSlots.Capacity() ? mSlots.Data() : mInline; }
    int32_t SlotCount() const { return mSlots.Capacity() ? mSlots.Count() : mLive; }
    // Moves the inline entries, if any, to a block of this many slots at least.
    void LeaveInline(int32_t capacity);

    FbxDynArray<FbxLinkEntry> mSlots;
    static constexpr int32_t kInlineEntries = 2;
    // The entries while mSlots has no block: the first mLive. The others are
    // never read, so a removal leaves the one it vacates as it is.
    FbxLinkEntry mInline[kInlineEntries] = {{nullptr, 0, -1, -1}, {nullptr, 0, -1, -1}};
    int32_t mLive = 0;
    // A slot's number less the slot.
    int32_t mBase = 0;
    // Indexed lists without a Fenwick tree in use: the empty slots are the run
    // from mGapStart to before mGapEnd, so a position is a subtraction. A list
    // drained in the order it was filled keeps one run, behind the entries that
    // stay (a scene's own parts stay in front of its members).
    int32_t mGapStart = 0;
    int32_t mGapEnd = 0;
    // Null while the list is short; it counts the slots that wait to enter it.
    FbxOwned<FbxLinkListIndex> mIndex;
};

}  // namespace vuvuvu
