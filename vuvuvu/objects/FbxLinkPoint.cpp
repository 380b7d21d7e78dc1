#include "vuvuvu/objects/internal/FbxLinkPoint.h"

#include <algorithm>
#include <typeinfo>

#include "vuvuvu/objects/FbxLinkFilter.h"

namespace vuvuvu {

namespace {

// The sub-points one connect or disconnect touches, each with a position in its
// own list. A point seldom has more than a few, so they stay on the stack until
// they do not fit.
class SubPointTable {
public:
    struct Item {
        FbxLinkPoint* point;
        int32_t position;
    };

    void Append(FbxLinkPoint* point, int32_t position = -1) {
        if (mCount < kInline) {
            mInline[mCount] = {point, position};
        } else {
            mSpill.Append({point, position});
        }
        ++mCount;
    }
    int32_t Count() const { return mCount; }
    Item& operator[](int32_t i) { return i < kInline ? mInline[i] : mSpill[i - kInline]; }

private:
    static constexpr int32_t kInline = 16;
    Item mInline[kInline];
    FbxDynArray<Item> mSpill;
    int32_t mCount = 0;
};

// From this many entries on, one question to the filter costs less than a walk.
constexpr int64_t kAskFilterFirstFrom = 4096;

// A copy cut short by a failed allocation is started again next time.
void CopyWholeList(const FbxLinkList& from, FbxLinkList& to) {
    to.Clear();
    to.Reserve(from.Count());
    for (int32_t i = 0; i < from.Count(); ++i) to.Append(from.PointAt(i), from.TypeAt(i));
}

}  // namespace

FbxLinkPoint::FbxLinkPoint(FbxLinkOwner* owner) : mOwner(owner) {}

FbxLinkPoint::~FbxLinkPoint() {
    mFlags |= eBeingDestroyed;
    TearDown();
    if (!mSubPoints.IsNull()) ReleaseSubPoints();
    // A sub-point someone else made may die before its parent; the parent must not
    // keep it.
    if (mParent) mParent->RemoveSubPoint(this);
    if (mFilter) mFilter->Release();
    ReleaseWalkedFilters();
}

bool FbxLinkPoint::NoteAnotherWalkedFilter(FbxLinkFilter* filter) {
    for (FbxLinkFilter*& noted : mWalkedFilters) {
        if (noted && (noted == filter || noted->IsSame(filter))) return true;
        if (!noted) {
            noted = filter->Retain();
            return true;
        }
    }
    return false;
}

void FbxLinkPoint::TakeWalkedSubPoints() {
    for (FbxLinkFilter*& noted : mWalkedFilters) {
        if (!noted) continue;
        FindOrCreateSubPoint(noted);
        noted->Release();
        noted = nullptr;
    }
}

void FbxLinkPoint::ReleaseWalkedFilters() {
    for (FbxLinkFilter*& noted : mWalkedFilters) {
        if (noted) noted->Release();
        noted = nullptr;
    }
}

FbxOwned<FbxLinkPoint> FbxLinkPoint::CreateDetached() {
    return FbxMakeOwned<FbxLinkPoint>(nullptr);
}

void FbxLinkPoint::SetAcceptsSources(bool accepts) {
    mFlags = accepts ? mFlags | eAcceptsSources : mFlags & ~eAcceptsSources;
}

void FbxLinkPoint::SetAcceptsDestinations(bool accepts) {
    mFlags = accepts ? mFlags | eAcceptsDestinations : mFlags & ~eAcceptsDestinations;
}

void FbxLinkPoint::Reset() {
    // Sub-points made elsewhere take their copies while the lists are still here.
    ReleaseSubPoints();
    ReleaseWalkedFilters();
    mSources.Clear();
    mDestinations.Clear();
    mMirrorsSources = false;
    mMirrorsDestinations = false;
}

bool FbxLinkPoint::ConnectSource(FbxLinkPoint* source, int32_t type) {
    return Link(source, this, type);
}

bool FbxLinkPoint::ConnectDestination(FbxLinkPoint* destination, int32_t type) {
    return Link(this, destination, type);
}

bool FbxLinkPoint::DisconnectSource(FbxLinkPoint* source) {
    return Unlink(source, this);
}

bool FbxLinkPoint::DisconnectDestination(FbxLinkPoint* destination) {
    return Unlink(this, destination);
}

// From the last entry down; a disconnect may take several entries with it (its
// notifications may disconnect more), so the next index never passes the end.
void FbxLinkPoint::DisconnectEachSource() {
    for (int32_t index = GetSourceCount() - 1; index >= 0;) {
        if (FbxLinkPoint* source = GetSourceAt(index)) Unlink(source, this);
        index = std::min(index - 1, GetSourceCount() - 1);
    }
}

void FbxLinkPoint::DisconnectEachDestination() {
    for (int32_t index = GetDestinationCount() - 1; index >= 0;) {
        if (FbxLinkPoint* destination = GetDestinationAt(index)) Unlink(this, destination);
        index = std::min(index - 1, GetDestinationCount() - 1);
    }
}

FbxLinkPoint* FbxLinkPoint::FindOrCreateSubPoint(FbxLinkFilter* filter) {
    if (!filter) return this;
    if (FbxLinkPoint* found = FindSubPoint(filter)) return found;
    FbxOwned<FbxLinkPoint> created = CreateDetached();
    created->SetParent(this);
    created->SetFilter(filter, Role::eSubPoint);
    created->mFlags |= eCreatedOnDemand;
    return created.release();
}

FbxLinkPoint* FbxLinkPoint::GetSubPointAt(int32_t index) const {
    return index >= 0 && index < mSubPoints.Count() ? mSubPoints[index] : nullptr;
}

bool FbxLinkPoint::SetParent(FbxLinkPoint* parent) {
    if (parent == mParent) return false;
    if (!parent) {
        if (IsSubPoint() && mParent) {
            // A sub-point that leaves keeps its copies.
            OwnSources();
            OwnDestinations();
            mParent->RemoveSubPoint(this);
        }
        mParent = nullptr;
        return true;
    }
    // A chain of parents leading back here would make every connect through it loop.
    for (const FbxLinkPoint* above = parent; above; above = above->mParent) {
        if (above == this) return false;
    }
    if (mParent) {
        // Joining the new parent replaces the lists: nothing of the old one is kept.
        if (IsSubPoint()) mParent->RemoveSubPoint(this);
        mParent = nullptr;
    }
    mParent = parent;
    if (IsSubPoint()) parent->AddSubPoint(this);
    return true;
}

void FbxLinkPoint::SetFilter(FbxLinkFilter* filter, Role role) {
    // What the old filter took stays, whatever the new one would take; a point that
    // becomes top-level drops its copies below.
    if (IsSubPoint() && role == Role::eSubPoint) {
        OwnSources();
        OwnDestinations();
    }
    FbxLinkFilter* previous = mFilter;
    mFilter = filter ? filter->Retain() : nullptr;
    const bool becomesSubPoint = role == Role::eSubPoint;
    if (becomesSubPoint != IsSubPoint()) {
        if (becomesSubPoint) {
            mFlags |= eIsSubPoint;
            if (mParent) mParent->AddSubPoint(this);
        } else {
            // The parent keeps only sub-points in step, and a top-level point's lists
            // are its own connections, not copies.
            mFlags &= ~eIsSubPoint;
            if (mParent) mParent->RemoveSubPoint(this);
            mSources.Clear();
            mDestinations.Clear();
            mMirrorsSources = false;
            mMirrorsDestinations = false;
        }
    }
    if (previous) previous->Release();
}

bool FbxLinkPoint::IsLinkRetained(FbxLinkPoint* peer, FbxLinkPoint* point) {
    return mParent ? mParent->IsLinkRetained(peer, point) : false;
}

bool FbxLinkPoint::Notify(FbxLinkEvent event, FbxLinkPoint* point, int32_t index, FbxLinkPoint* peer,
                          int32_t type) {
    if (!mParent || (mFlags & eCreatedOnDemand)) return true;
    return mParent->Notify(event, point, index, peer, type);
}

void FbxLinkPoint::OnUnlinked(FbxLinkPoint* point) {
    if (mParent) mParent->OnUnlinked(point);
}

// A connection is always made between top-level points; each sub-point on the way
// up must accept the peer as well.
bool FbxLinkPoint::Link(FbxLinkPoint* source, FbxLinkPoint* destination, int32_t type) {
    if (!source || !destination || source == destination) return false;
    // Most connections join two bare points, whose hooks answer yes and tell
    // nobody: only their flags and filters are asked, and the connection is
    // entered here, without the frame the sub-points' bookkeeping needs.
    if (source->IsBare() && destination->IsBare()) {
        if (!destination->FilterAcceptsSourceTyped(source, type) ||
            !source->FilterAcceptsDestinationTyped(destination, type))
            return false;
        destination->mSources.ReserveAppend();
        source->mDestinations.ReserveAppend();
        const int32_t inSources = destination->mSources.NextSlot();
        const int32_t inDestinations = source->mDestinations.NextSlot();
        destination->mSources.AppendReserved(source, type, inDestinations);
        source->mDestinations.AppendReserved(destination, type, inSources);
        return true;
    }
    for (;;) {
        if (!source || !destination || source == destination) return false;
        if (!destination->AcceptsSource(source, type)) return false;
        if (!source->AcceptsDestination(destination, type)) return false;
        if (!source->IsSubPoint() && !destination->IsSubPoint()) break;
        if (source->IsSubPoint()) source = source->mParent;
        if (destination->IsSubPoint()) destination = destination->mParent;
    }
    Connect(source, destination, type);
    return true;
}

bool FbxLinkPoint::IsBare() const {
    return !mParent && !IsSubPoint() && mSubPoints.IsEmpty() && typeid(*this) == typeid(FbxLinkPoint);
}

void FbxLinkPoint::Connect(FbxLinkPoint* source, FbxLinkPoint* destination, int32_t type) {
    destination->Notify(FbxLinkEvent::eSourceAdding, destination, -1, source, type);
    source->Notify(FbxLinkEvent::eDestinationAdding, source, -1, destination, type);

    SubPointTable takingSource;
    SubPointTable takingDestination;
    // A mirroring sub-point that refuses the peer stops mirroring before the
    // parent's list grows.
    for (int32_t i = 0; i < destination->mSubPoints.Count(); ++i) {
        FbxLinkPoint* subPoint = destination->mSubPoints[i];
        if (subPoint->AcceptsSource(source, type)) {
            takingSource.Append(subPoint);
        } else {
            subPoint->OwnSources();
        }
    }
    for (int32_t i = 0; i < source->mSubPoints.Count(); ++i) {
        FbxLinkPoint* subPoint = source->mSubPoints[i];
        if (subPoint->AcceptsDestination(destination, type)) {
            takingDestination.Append(subPoint);
        } else {
            subPoint->OwnDestinations();
        }
    }
    for (int32_t i = 0; i < takingSource.Count(); ++i) {
        FbxLinkPoint* subPoint = takingSource[i].point;
        subPoint->Notify(FbxLinkEvent::eSourceAdding, subPoint, -1, source, type);
    }
    for (int32_t i = 0; i < takingDestination.Count(); ++i) {
        FbxLinkPoint* subPoint = takingDestination[i].point;
        subPoint->Notify(FbxLinkEvent::eDestinationAdding, subPoint, -1, destination, type);
    }

    // Room in every list first, so that the connection is entered everywhere or nowhere.
    destination->mSources.ReserveAppend();
    source->mDestinations.ReserveAppend();
    for (int32_t i = 0; i < takingSource.Count(); ++i) {
        FbxLinkPoint* subPoint = takingSource[i].point;
        if (!subPoint->mMirrorsSources) subPoint->mSources.ReserveAppend();
    }
    for (int32_t i = 0; i < takingDestination.Count(); ++i) {
        FbxLinkPoint* subPoint = takingDestination[i].point;
        if (!subPoint->mMirrorsDestinations) subPoint->mDestinations.ReserveAppend();
    }

    // Every connection goes to the end of its parent's lists, so appending keeps each
    // sub-point in its parent's order.
    const int32_t inSources = destination->mSources.NextSlot();
    const int32_t inDestinations = source->mDestinations.NextSlot();
    const int32_t sourcePosition = destination->mSources.AppendReserved(source, type, inDestinations);
    const int32_t destinationPosition = source->mDestinations.AppendReserved(destination, type, inSources);
    for (int32_t i = 0; i < takingSource.Count(); ++i) {
        FbxLinkPoint* subPoint = takingSource[i].point;
        takingSource[i].position =
            subPoint->mMirrorsSources ? sourcePosition : subPoint->mSources.AppendReserved(source, type, -1);
    }
    for (int32_t i = 0; i < takingDestination.Count(); ++i) {
        FbxLinkPoint* subPoint = takingDestination[i].point;
        takingDestination[i].position = subPoint->mMirrorsDestinations
                                            ? destinationPosition
                                            : subPoint->mDestinations.AppendReserved(destination, type, -1);
    }

    destination->Notify(FbxLinkEvent::eSourceAdded, destination, sourcePosition, source, type);
    source->Notify(FbxLinkEvent::eDestinationAdded, source, destinationPosition, destination, type);
    for (int32_t i = 0; i < takingSource.Count(); ++i) {
        FbxLinkPoint* subPoint = takingSource[i].point;
        subPoint->Notify(FbxLinkEvent::eSourceAdded, subPoint, takingSource[i].position, source, type);
    }
    for (int32_t i = 0; i < takingDestination.Count(); ++i) {
        FbxLinkPoint* subPoint = takingDestination[i].point;
        subPoint->Notify(FbxLinkEvent::eDestinationAdded, subPoint, takingDestination[i].position,
                         destination, type);
    }
}

bool FbxLinkPoint::Unlink(FbxLinkPoint* source, FbxLinkPoint* destination) {
    while (source && source->IsSubPoint()) source = source->mParent;
    while (destination && destination->IsSubPoint()) destination = destination->mParent;
    if (!source || !destination) return false;
    if (!destination->FilterAcceptsSource(source) || !source->FilterAcceptsDestination(destination))
        return false;
    if (source->IsBare() && destination->IsBare()) return UnlinkPlain(source, destination);

    const PairSlots pair = FindPair(source, destination);
    const int32_t sourceIndex = destination->mSources.IndexOfSlotNumber(pair.inSources);
    const int32_t destinationIndex = source->mDestinations.IndexOfSlotNumber(pair.inDestinations);
    const bool sourceSide = sourceIndex >= 0;
    const bool destinationSide = destinationIndex >= 0;
    if (!sourceSide && !destinationSide) return false;

    SubPointTable notedSource;
    SubPointTable notedDestination;
    if (sourceSide) {
        for (int32_t i = 0; i < destination->mSubPoints.Count(); ++i) {
            FbxLinkPoint* subPoint = destination->mSubPoints[i];
            if (subPoint->FilterAcceptsSource(source)) notedSource.Append(subPoint);
        }
    }
    if (destinationSide) {
        for (int32_t i = 0; i < source->mSubPoints.Count(); ++i) {
            FbxLinkPoint* subPoint = source->mSubPoints[i];
            if (subPoint->FilterAcceptsDestination(destination)) notedDestination.Append(subPoint);
        }
    }

    if (sourceSide) destination->Notify(FbxLinkEvent::eSourceRemoving, destination, sourceIndex, source, 0);
    if (destinationSide) {
        source->Notify(FbxLinkEvent::eDestinationRemoving, source, destinationIndex, destination, 0);
    }
    for (int32_t i = 0; i < notedSource.Count(); ++i) {
        FbxLinkPoint* subPoint = notedSource[i].point;
        subPoint->Notify(FbxLinkEvent::eSourceRemoving, subPoint, -1, source, 0);
    }
    for (int32_t i = 0; i < notedDestination.Count(); ++i) {
        FbxLinkPoint* subPoint = notedDestination[i].point;
        subPoint->Notify(FbxLinkEvent::eDestinationRemoving, subPoint, -1, destination, 0);
    }

    // Whatever a sub-point holds goes, whether or not its filter still accepts the peer.
    SubPointTable holdingSource;
    SubPointTable holdingDestination;
    if (sourceSide) {
        for (int32_t i = 0; i < destination->mSubPoints.Count(); ++i) {
            FbxLinkPoint* subPoint = destination->mSubPoints[i];
            const int32_t position = subPoint->Sources().Find(source);
            if (position >= 0) holdingSource.Append(subPoint, position);
        }
    }
    if (destinationSide) {
        for (int32_t i = 0; i < source->mSubPoints.Count(); ++i) {
            FbxLinkPoint* subPoint = source->mSubPoints[i];
            const int32_t position = subPoint->Destinations().Find(destination);
            if (position >= 0) holdingDestination.Append(subPoint, position);
        }
    }

    // The notifications may have changed the lists.
    const PairSlots now = FindPair(source, destination);
    if (sourceSide) destination->mSources.RemoveSlot(now.inSources, SourceMoved, destination);
    if (destinationSide) source->mDestinations.RemoveSlot(now.inDestinations, DestinationMoved, source);
    // A mirroring side lost the entry with its parent's list.
    for (int32_t i = 0; i < holdingSource.Count(); ++i) {
        FbxLinkPoint* subPoint = holdingSource[i].point;
        if (!subPoint->mMirrorsSources) subPoint->mSources.RemoveFirst(source);
    }
    for (int32_t i = 0; i < holdingDestination.Count(); ++i) {
        FbxLinkPoint* subPoint = holdingDestination[i].point;
        if (!subPoint->mMirrorsDestinations) subPoint->mDestinations.RemoveFirst(destination);
    }

    if (sourceSide) destination->Notify(FbxLinkEvent::eSourceRemoved, destination, sourceIndex, source, 0);
    if (destinationSide) {
        source->Notify(FbxLinkEvent::eDestinationRemoved, source, destinationIndex, destination, 0);
    }
    for (int32_t i = 0; i < holdingSource.Count(); ++i) {
        FbxLinkPoint* subPoint = holdingSource[i].point;
        subPoint->Notify(FbxLinkEvent::eSourceRemoved, subPoint, holdingSource[i].position, source, 0);
    }
    for (int32_t i = 0; i < holdingDestination.Count(); ++i) {
        FbxLinkPoint* subPoint = holdingDestination[i].point;
        subPoint->Notify(FbxLinkEvent::eDestinationRemoved, subPoint, holdingDestination[i].position,
                         destination, 0);
    }

    if (!source->IsLinkRetained(destination, source)) {
        destination->OnUnlinked(destination);
        source->OnUnlinked(source);
    }
    return true;
}

bool FbxLinkPoint::UnlinkPlain(FbxLinkPoint* source, FbxLinkPoint* destination) {
    const PairSlots pair = FindPair(source, destination);
    const bool sourceSide = destination->mSources.RemoveSlot(pair.inSources, SourceMoved, destination);
    const bool destinationSide =
        source->mDestinations.RemoveSlot(pair.inDestinations, DestinationMoved, source);
    return sourceSide || destinationSide;
}

// FindPair searches the shorter side, the destination's sources on a tie, and
// takes the twin of the first entry it finds there when the twin names the
// pair: the walked entry and its twin, when the walked side is that one, the
// entry is the first there (so it holds the peer) and the twin names this point.
bool FbxLinkPoint::UnlinkWalkedSource(int32_t index, FbxLinkPoint* source) {
    FbxLinkList& peers = source->mDestinations;
    const int32_t slot = mSources.SlotNumberAt(index);
    const int32_t twin = mSources.TwinInSlot(slot);
    if (peers.PointInSlot(twin) != this || mSources.FirstSlotOf(source) != slot)
        return UnlinkPlain(source, this);
    mSources.RemoveSlot(slot, SourceMoved, this);
    peers.RemoveSlot(twin, DestinationMoved, source);
    return true;
}

bool FbxLinkPoint::UnlinkWalkedDestination(int32_t index, FbxLinkPoint* destination) {
    FbxLinkList& peers = destination->mSources;
    const int32_t slot = mDestinations.SlotNumberAt(index);
    const int32_t twin = mDestinations.TwinInSlot(slot);
    if (peers.PointInSlot(twin) != this || mDestinations.FirstSlotOf(destination) != slot)
        return UnlinkPlain(this, destination);
    peers.RemoveSlot(twin, SourceMoved, destination);
    mDestinations.RemoveSlot(slot, DestinationMoved, this);
    return true;
}

// The shorter side is searched and the other found through the twin; a twin that
// does not name the pair (a side emptied by Reset) leaves the search to that side.
FbxLinkPoint::PairSlots FbxLinkPoint::FindPair(FbxLinkPoint* source, FbxLinkPoint* destination) {
    FbxLinkList& sources = destination->mSources;
    FbxLinkList& destinations = source->mDestinations;
    if (sources.Count() <= destinations.Count()) {
        const int32_t inSources = sources.FirstSlotOf(source);
        int32_t inDestinations = sources.TwinInSlot(inSources);
        if (destinations.PointInSlot(inDestinations) != destination)
            inDestinations = destinations.FirstSlotOf(destination);
        return {inSources, inDestinations};
    }
    const int32_t inDestinations = destinations.FirstSlotOf(destination);
    int32_t inSources = destinations.TwinInSlot(inDestinations);
    if (sources.PointInSlot(inSources) != source) inSources = sources.FirstSlotOf(source);
    return {inSources, inDestinations};
}

void FbxLinkPoint::SourceMoved(FbxLinkPoint* owner, const FbxLinkEntry& entry, int32_t slot) {
    entry.point->mDestinations.SetTwin(entry.twin, owner, slot);
}

void FbxLinkPoint::DestinationMoved(FbxLinkPoint* owner, const FbxLinkEntry& entry, int32_t slot) {
    entry.point->mSources.SetTwin(entry.twin, owner, slot);
}

bool FbxLinkPoint::AcceptsSource(FbxLinkPoint* source, int32_t type) {
    return FilterAcceptsSourceTyped(source, type) &&
           Notify(FbxLinkEvent::eAcceptSource, this, -1, source, type);
}

bool FbxLinkPoint::AcceptsDestination(FbxLinkPoint* destination, int32_t type) {
    return FilterAcceptsDestinationTyped(destination, type) &&
           Notify(FbxLinkEvent::eAcceptDestination, this, -1, destination, type);
}

bool FbxLinkPoint::FilterAcceptsSourceTyped(const FbxLinkPoint* source, int32_t type) const {
    return (mFlags & eAcceptsSources) &&
           (!mFilter || FbxLinkFilterQuestions::AcceptsTyped(*mFilter, source, type));
}

bool FbxLinkPoint::FilterAcceptsDestinationTyped(const FbxLinkPoint* destination, int32_t type) const {
    return (mFlags & eAcceptsDestinations) &&
           (!mFilter || FbxLinkFilterQuestions::AcceptsTyped(*mFilter, destination, type));
}

bool FbxLinkPoint::FilterAcceptsSource(const FbxLinkPoint* source) const {
    return (mFlags & eAcceptsSources) && (!mFilter || FbxLinkFilterQuestions::Accepts(*mFilter, source));
}

bool FbxLinkPoint::FilterAcceptsDestination(const FbxLinkPoint* destination) const {
    return (mFlags & eAcceptsDestinations) &&
           (!mFilter || FbxLinkFilterQuestions::Accepts(*mFilter, destination));
}

FbxLinkPoint* FbxLinkPoint::FindSubPoint(const FbxLinkFilter* filter) const {
    for (int32_t i = mSubPoints.Count() - 1; i >= 0; --i) {
        FbxLinkFilter* held = mSubPoints[i]->mFilter;
        if (held && held->IsSame(filter)) return mSubPoints[i];
    }
    return nullptr;
}

void FbxLinkPoint::AddSubPoint(FbxLinkPoint* subPoint) {
    mSubPoints.Append(subPoint);
    subPoint->CopyAcceptedLinks();
}

void FbxLinkPoint::RemoveSubPoint(FbxLinkPoint* subPoint) {
    for (int32_t i = 0; i < mSubPoints.Count(); ++i) {
        if (mSubPoints[i] == subPoint) {
            mSubPoints.RemoveAt(i);
            return;
        }
    }
}

// A sub-point joining a parent starts from empty lists, so it holds exactly the
// parent's accepted entries even when it held another parent's before. On long
// lists the filter is first asked whether any point at all could pass: a class
// of which no object exists leaves the lists empty without a walk.
void FbxLinkPoint::CopyAcceptedLinks() {
    mSources.Clear();
    mDestinations.Clear();
    mMirrorsSources = false;
    mMirrorsDestinations = false;
    const FbxLinkPoint* parent = mParent;
    const int64_t entries = int64_t(parent->Sources().Count()) + parent->Destinations().Count();
    if (mFilter && entries >= kAskFilterFirstFrom && !mFilter->MayAcceptAnyExisting()) return;
    if (mFlags & eAcceptsSources) mMirrorsSources = CopyAccepted(parent->Sources(), mSources);
    if (mFlags & eAcceptsDestinations)
        mMirrorsDestinations = CopyAccepted(parent->Destinations(), mDestinations);
}

// A filter reads each peer's point, which lies anywhere in memory: on a scene's list
// of a million members the walk would wait for memory at every entry, so each point
// is asked for a few entries ahead. Entries are copied only from the first one the
// filter refuses: a list it takes whole is mirrored, not copied.
bool FbxLinkPoint::CopyAccepted(const FbxLinkList& from, FbxLinkList& to) const {
    constexpr int32_t kAhead = 8;
    const int32_t count = from.Count();
    bool all = true;
    for (int32_t i = 0; i < count; ++i) {
        if (i + kAhead < count) __builtin_prefetch(from.PointAt(i + kAhead));
        FbxLinkPoint* peer = from.PointAt(i);
        const int32_t type = from.TypeAt(i);
        const bool accepted = !mFilter || FbxLinkFilterQuestions::AcceptsTyped(*mFilter, peer, type);
        if (all && !accepted) {
            all = false;
            for (int32_t before = 0; before < i; ++before)
                to.Append(from.PointAt(before), from.TypeAt(before));
        }
        if (!all && accepted) to.Append(peer, type);
    }
    return all;
}

// Until the copy is whole, the parent's list answers.
void FbxLinkPoint::OwnSources() {
    if (!mMirrorsSources) return;
    CopyWholeList(mParent->Sources(), mSources);
    mMirrorsSources = false;
}

void FbxLinkPoint::OwnDestinations() {
    if (!mMirrorsDestinations) return;
    CopyWholeList(mParent->Destinations(), mDestinations);
    mMirrorsDestinations = false;
}

// From the last to the first; the ones made on demand are destroyed, the others
// only leave.
void FbxLinkPoint::ReleaseSubPoints() {
    while (!mSubPoints.IsEmpty()) {
        const int32_t last = mSubPoints.Count() - 1;
        FbxLinkPoint* subPoint = mSubPoints[last];
        mSubPoints.RemoveAt(last);
        if (!(subPoint->mFlags & eCreatedOnDemand)) {
            // One made elsewhere lives on with its copies.
            subPoint->OwnSources();
            subPoint->OwnDestinations();
        }
        subPoint->mParent = nullptr;
        if (subPoint->mFlags & eCreatedOnDemand) {
            subPoint->mFlags |= eBeingDestroyed;
            FbxDelete(subPoint);
        }
    }
    mSubPoints.Free();
}

// A sub-point holds copies only; the connections themselves are the top-level point's.
void FbxLinkPoint::TearDown() {
    if (IsSubPoint()) return;
    DisconnectAllSources();
    DisconnectAllDestinations();
}

}  // namespace vuvuvu
