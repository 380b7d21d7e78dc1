// How property tables end: destroying a property, destroying a table (detaching
// the tables that instance it), filling a class template from the first instance
// of its class, and the connections each table keeps for its own properties.

#include <cassert>
#include <utility>

#include "vuvuvu/objects/FbxLinkFilter.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

namespace vuvuvu {

FbxPropertyTable::~FbxPropertyTable() {
    // An heir that took over goes with its last instance, never before.
    assert(!mIsHeir || !mFirstInstance);
    mCellRoomUsed = kEveryRoomPlace;
    // An heir left behind (its template detached it, and it holds copies) cannot
    // take over: the instances are detached then.
    if (mFirstInstance && mHeir && mHeir->mTemplate == mTemplate && mHeir->mEntries.IsEmpty() &&
        !mEntries.InRoom())
        HandToHeir();
    while (mFirstInstance) DetachInstance(*mFirstInstance);
    mHeir.reset();

    // The table looks empty while its records go: a link record disconnects, and
    // filters may look at the tables at both ends.
    FbxDynArray<FbxPropertyTableEntry> entries = std::move(mEntries);
    mNameIndex.Clear();
    mNamesOnce = NamesOnce::eUnknown;
    mChildIndex.Clear();
    for (const FbxPropertyTableEntry& entry : entries) {
        if (entry.definition) entry.definition->Release();
        // Doubles in the room need no ending: the room goes with the table.
        const FbxPropertyValueCell* cell = entry.valueCell;
        if (cell && !(InCellRoom(cell) && FbxPropertyValueCell::DoubleCount(cell->Type())))
            entry.valueCell->Release();
        if (entry.linkRecord) FbxPropertyLinkRecord::Of(entry.linkRecord)->Release();
    }

    LeaveTemplate();
    mIdCounter->Release();
}

void FbxPropertyTable::LeaveTemplate() {
    if (!mTemplate) return;
    FbxPropertyTable* left = mTemplate;
    if (mPreviousSibling) {
        mPreviousSibling->mNextSibling = mNextSibling;
    } else {
        left->mFirstInstance = mNextSibling;
    }
    if (mNextSibling) mNextSibling->mPreviousSibling = mPreviousSibling;
    --left->mInstanceCount;
    mTemplate = nullptr;
    mPreviousSibling = mNextSibling = nullptr;
    if (left->mIsHeir && left->mInstanceCount == 0) FbxDelete(left);
}

void FbxPropertyTable::PrepareHeir() {
    // A table without a template makes its root and counter alone: its instances
    // are detached as before.
    if (!mTemplate) return;
    if (mEntries.InRoom()) mEntries.Reserve(mEntries.Capacity() + 1);
    for (FbxPropertyTableEntry& entry : mEntries) {
        if (!entry.valueCell || !InCellRoom(entry.valueCell)) continue;
        FbxOwned<FbxPropertyValueCell> moved = entry.valueCell->Clone();
        DropValueCell(entry);
        TakeValueCell(entry, moved.release());
    }
    // No cell of this table's goes into its room again.
    mCellRoomUsed = kEveryRoomPlace;
    mHeir = CreateInstanceTable(*mTemplate);
}

void FbxPropertyTable::HandToHeir() {
    FbxPropertyTable* heir = mHeir.release();
    assert(heir->mTemplate == mTemplate && heir->mEntries.IsEmpty() && !heir->mFirstInstance);
    // The entries' block, the index nodes and the counted records change hands
    // as they are; the heir's template is this table's, so its indexes hold.
    heir->mEntries = std::move(mEntries);
    heir->mNameIndex.Swap(mNameIndex);
    heir->mChildIndex.Swap(mChildIndex);
    heir->mIsHeir = true;
    ForgetDeclaredIds();
    NoteShapeEdit();
    for (FbxPropertyTable* instance = mFirstInstance; instance; instance = instance->mNextSibling)
        instance->mTemplate = heir;
    heir->mFirstInstance = std::exchange(mFirstInstance, nullptr);
    heir->mInstanceCount = std::exchange(mInstanceCount, 0);
    // The connections were this table's: their records go while it looks empty,
    // and the instances read through the heir.
    for (FbxPropertyTableEntry& entry : heir->mEntries) {
        if (FbxPropertyLinkRecord* record =
                FbxPropertyLinkRecord::Of(std::exchange(entry.linkRecord, nullptr)))
            record->Release();
    }
}

void FbxPropertyTable::DetachInstance(FbxPropertyTable& instance) {
    assert(instance.mTemplate == this);
    // Every id this table shows the instance becomes the instance's own, with what
    // it reads now: the shared definition (so labels, limits and enum items stay),
    // a copy of the value, and every flag fixed to its current effective state
    // (the bits the instance fixed itself keep their values).
    for (int32_t id = NextIdAbove(-1); id != -1; id = NextIdAbove(id)) {
        const uint32_t flags = instance.GetFlags(id);
        FbxPropertyTableEntry* entry = instance.OwnEntry(id);
        if (!entry) entry = instance.InsertOwnEntry(id, ChainEntry(id)->parentId);
        if (!entry->definition) {
            if (FbxPropertyDefinition* definition = ResolveDefinition(id).record) {
                instance.TakeDefinition(*entry, definition);
            }
        }
        if (!entry->valueCell) {
            if (const FbxPropertyValueCell* cell = ResolveValue(id).record)
                TakeValueCell(*entry, cell->Clone().release());
        }
        const uint32_t ownMask = entry->flags.MaskWord();
        entry->flags = FbxPropertyFlagSet();
        entry->flags.SetMasked(eFbxPropertyAllFlags | ownMask, flags);
    }
    instance.LeaveTemplate();
    // Without a template below, the instance's walks see only its own entries.
    for (const FbxPropertyTableEntry& entry : instance.mEntries) {
        instance.mChildIndex.Insert(ChildKey{entry.parentId, entry.id});
    }
}

bool FbxPropertyTable::DestroyEntry(int32_t id) {
    if (id <= 0) return false;
    for (FbxPropertyTable* table = this; table; table = table->mTemplate) {
        const int32_t slot = table->SlotOf(id);
        if (slot >= 0) {
            table->RemoveOwnEntryAt(slot);
            return true;
        }
    }
    return false;
}

bool FbxPropertyTable::DestroyEntry(FbxOwned<FbxPropertyTable>& table, int32_t id) {
    if (!table) return false;
    if (id != 0) return table->DestroyEntry(id);
    table.reset();
    return true;
}

bool FbxPropertyTable::PushToTemplate() {
    FbxPropertyTable* classTemplate = mTemplate;
    if (!classTemplate) return false;
    // Only the ids this table holds itself have anything to give; it reads every
    // other id from the template already.
    for (int32_t slot = 0; slot < mEntries.Count();) {
        const int32_t id = mEntries[slot].id;
        FbxPropertyTableEntry* own = &mEntries[slot];
        FbxPropertyTableEntry* target = classTemplate->OwnEntry(id);
        if (!target) {
            target = classTemplate->InsertOwnEntry(id, own->parentId);
            if (!classTemplate->TemplateChainHolds(id)) {
                classTemplate->mChildIndex.Insert(ChildKey{own->parentId, id});
            }
        }
        if (own->definition && target->definition != own->definition) {
            classTemplate->DropDefinition(*target);
            classTemplate->TakeDefinition(*target, own->definition);
        }
        if (own->valueCell && target->valueCell != own->valueCell) {
            // A cell in this table's room goes with this table: the template takes a copy.
            FbxPropertyValueCell* given =
                InCellRoom(own->valueCell) ? own->valueCell->Clone().release() : own->valueCell;
            classTemplate->DropValueCell(*target);
            TakeValueCell(*target, given);
        }
        target->flags.SetMasked(own->flags.MaskWord(), own->flags.FlagWord());

        // The template gives all of it now.
        DropDefinition(*own);
        DropValueCell(*own);
        own->flags.Clear();
        if (own->IsEmpty()) {
            RemoveOwnEntryAt(slot);  // the next entry moves into this slot
        } else {
            ++slot;
        }
    }
    return true;
}

// --- Connections ---

// What the chain would find only when this table holds it: no template is searched.
FbxPropertyLinkRecord* FbxPropertyTable::OwnLinkRecord(int32_t id) const {
    const FbxPropertyTableEntry* entry = GetOwnEntry(id);
    return entry ? FbxPropertyLinkRecord::Of(entry->linkRecord) : nullptr;
}

FbxPropertyLinkRecord* FbxPropertyTable::MakeLinkRecord(int32_t id) {
    // One search of this table finds the record, the entry or the slot a new one
    // takes: an object's first connection gives its root an entry of its own.
    const int32_t slot = LowerSlot(id);
    FbxPropertyTableEntry* entry = nullptr;
    if (slot < mEntries.Count() && mEntries[slot].id == id) {
        entry = &mEntries[slot];
        // Every connection after an object's first finds the record made: no change then.
        if (entry->linkRecord) return FbxPropertyLinkRecord::Of(entry->linkRecord);
        ForgetDeclaredIds();
    } else {
        const FbxPropertyTableEntry* inherited = mTemplate ? mTemplate->ChainEntry(id) : nullptr;
        if (!inherited) return nullptr;
        ForgetDeclaredIds();
        entry = PlaceOwnEntry(slot, id, inherited->parentId);
    }
    static_assert(sizeof(FbxPropertyLinkRecord) == kLinkRoomBytes && alignof(FbxPropertyLinkRecord) <= 8,
                  "the root's record fills the table's room");
    if (id == 0 && !mLinkRoomTaken) {
        mLinkRoomTaken = true;
        entry->linkRecord = FbxPropertyLinkRecord::CreateIn(mLinkRoom, this, id);
    } else {
        entry->linkRecord = FbxMakeOwned<FbxPropertyLinkRecord>(this, id).release();
    }
    FbxPropertyLinkRecord::Of(entry->linkRecord)->AddReference();
    return FbxPropertyLinkRecord::Of(entry->linkRecord);
}

bool FbxPropertyTable::Connect(FbxPropertyTable& destination, int32_t destinationId, FbxPropertyTable& source,
                               int32_t sourceId, int32_t type) {
    // A property connected before holds its record: no walk of the chain for it.
    FbxPropertyLinkRecord* destinationRecord = destination.OwnLinkRecord(destinationId);
    if (!destinationRecord && !destination.ChainEntry(destinationId)) return false;
    FbxPropertyLinkRecord* sourceRecord = source.MakeLinkRecord(sourceId);
    if (!sourceRecord) return false;
    // The destination may be the very property just given its record.
    if (!destinationRecord) destinationRecord = destination.MakeLinkRecord(destinationId);
    return destinationRecord->Point().ConnectSource(&sourceRecord->Point(), type);
}

void FbxPropertyTable::ReserveSources(int32_t id, int32_t more) {
    if (more > 0 && ChainEntry(id)) MakeLinkRecord(id)->Point().ReserveSources(more);
}

bool FbxPropertyTable::Disconnect(int32_t destinationId, FbxPropertyTable& source, int32_t sourceId) {
    FbxPropertyLinkRecord* destinationRecord = OwnLinkRecord(destinationId);
    FbxPropertyLinkRecord* sourceRecord = source.OwnLinkRecord(sourceId);
    if (!destinationRecord || !sourceRecord) return false;
    return destinationRecord->Point().DisconnectSource(&sourceRecord->Point());
}

bool FbxPropertyTable::IsConnected(int32_t destinationId, const FbxPropertyTable& source,
                                   int32_t sourceId) const {
    const FbxPropertyLinkRecord* destinationRecord = OwnLinkRecord(destinationId);
    const FbxPropertyLinkRecord* sourceRecord = source.OwnLinkRecord(sourceId);
    if (!destinationRecord || !sourceRecord) return false;
    // Top-level points enter each connection in both lists: the shorter answers
    // without the long one's index (a scene's member list can be huge).
    const FbxLinkPoint& to = destinationRecord->Point();
    const FbxLinkPoint& from = sourceRecord->Point();
    if (to.IsSubPoint() || from.IsSubPoint() || to.GetSourceCount() <= from.GetDestinationCount()) {
        return to.HasSource(&from);
    }
    return from.HasDestination(&to);
}

namespace {

// Up to this many connections, a question that may walk a short list walks it
// (the point notes the filter, FbxLinkPoint::NoteWalkedFilter); the walk takes
// what the sub-point would hold, in the same order.
constexpr int32_t kWalkedListLength = 8;

enum class LinkSide { eSources, eDestinations };

int32_t SideLength(const FbxLinkPoint& point, LinkSide side) {
    return side == LinkSide::eSources ? point.GetSourceCount() : point.GetDestinationCount();
}

// The point whose list answers, or null when the walk answers instead.
const FbxLinkPoint* FilteredPoint(FbxPropertyLinkRecord* record, FbxLinkFilter* filter, LinkSide side,
                                  FbxShortListWalk walk) {
    if (!record) return nullptr;
    FbxLinkPoint& point = record->Point();
    if (!filter) return &point;
    const int32_t length = SideLength(point, side);
    if (walk == FbxShortListWalk::eWalkShortList && length <= kWalkedListLength &&
        !point.FindSubPoint(filter) && point.NoteWalkedFilter(filter))
        return nullptr;
    return point.FindOrCreateSubPoint(filter);
}

// The index-th peer the filter takes (null past the last one), and how many it
// takes up to there.
struct WalkedPeer {
    FbxLinkPoint* peer = nullptr;
    int32_t taken = 0;
};

WalkedPeer WalkAccepted(const FbxLinkPoint& point, FbxLinkFilter& filter, LinkSide side, int32_t index) {
    const bool sources = side == LinkSide::eSources;
    const int32_t length = sources ? point.GetSourceCount() : point.GetDestinationCount();
    WalkedPeer walked;
    for (int32_t i = 0; i < length; ++i) {
        FbxLinkPoint* peer = sources ? point.GetSourceAt(i) : point.GetDestinationAt(i);
        if (!FbxLinkFilterQuestions::AcceptsTyped(
                filter, peer, sources ? point.GetSourceTypeAt(i) : point.GetDestinationTypeAt(i)))
            continue;
        if (walked.taken == index) {
            walked.peer = peer;
            return walked;
        }
        ++walked.taken;
    }
    return walked;
}

int32_t CountOnSide(FbxPropertyLinkRecord* record, FbxLinkFilter* filter, LinkSide side,
                    FbxShortListWalk walk) {
    if (const FbxLinkPoint* point = FilteredPoint(record, filter, side, walk))
        return SideLength(*point, side);
    // A node joining a hierarchy mostly has no children yet: no walk for them.
    if (!record || SideLength(record->Point(), side) == 0) return 0;
    return WalkAccepted(record->Point(), *filter, side, -1).taken;
}

FbxPropertyLinkRecord* PeerOnSide(FbxPropertyLinkRecord* record, int32_t index, FbxLinkFilter* filter,
                                  LinkSide side, FbxShortListWalk walk) {
    const FbxLinkPoint* peer = nullptr;
    if (const FbxLinkPoint* point = FilteredPoint(record, filter, side, walk)) {
        peer = side == LinkSide::eSources ? point->GetSourceAt(index) : point->GetDestinationAt(index);
    } else if (record && index >= 0) {
        peer = WalkAccepted(record->Point(), *filter, side, index).peer;
    }
    return FbxPropertyLinkRecord::OfPoint(peer);
}

}  // namespace

void FbxPropertyTable::FreezeWalkedAnswers() {
    for (const FbxPropertyTableEntry& entry : mEntries) {
        if (!entry.linkRecord) continue;
        const FbxLinkPoint& point = FbxPropertyLinkRecord::Of(entry.linkRecord)->Point();
        for (int32_t i = 0; i < point.GetSourceCount(); ++i) point.GetSourceAt(i)->TakeWalkedSubPoints();
        for (int32_t i = 0; i < point.GetDestinationCount(); ++i)
            point.GetDestinationAt(i)->TakeWalkedSubPoints();
    }
}

int32_t FbxPropertyTable::NextLinkedIdAbove(int32_t id) const {
    if (id == INT32_MAX) return -1;
    for (int32_t slot = LowerSlot(id + 1); slot < mEntries.Count(); ++slot) {
        if (mEntries[slot].linkRecord) return mEntries[slot].id;
    }
    return -1;
}

bool FbxPropertyTable::HasOwnSources() const {
    for (const FbxPropertyTableEntry& entry : mEntries) {
        if (entry.linkRecord && FbxPropertyLinkRecord::Of(entry.linkRecord)->Point().GetSourceCount() > 0)
            return true;
    }
    return false;
}

int32_t FbxPropertyTable::GetSourceCount(int32_t id, FbxLinkFilter* filter, FbxShortListWalk walk) {
    return CountOnSide(OwnLinkRecord(id), filter, LinkSide::eSources, walk);
}

FbxPropertyLink* FbxPropertyTable::GetSourceAt(int32_t id, int32_t index, FbxLinkFilter* filter,
                                               FbxShortListWalk walk) {
    return PeerOnSide(OwnLinkRecord(id), index, filter, LinkSide::eSources, walk);
}

int32_t FbxPropertyTable::GetDestinationCount(int32_t id, FbxLinkFilter* filter, FbxShortListWalk walk) {
    return CountOnSide(OwnLinkRecord(id), filter, LinkSide::eDestinations, walk);
}

FbxPropertyLink* FbxPropertyTable::GetDestinationAt(int32_t id, int32_t index, FbxLinkFilter* filter,
                                                    FbxShortListWalk walk) {
    return PeerOnSide(OwnLinkRecord(id), index, filter, LinkSide::eDestinations, walk);
}

}  // namespace vuvuvu
