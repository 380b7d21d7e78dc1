#pragma once
// The connection point: one end of every connection of the scene. A connection is
// recorded twice, as a destination in the source's point and as a source in the
// destination's point, each list in connection order. Connections never own their
// ends.
//
// Sub-points are filtered copies of a point's lists, made the first time a filter
// is used on the point and kept in step by every later connect and disconnect, so
// that the i-th source of a class is an index and not a search. A side whose
// filter has accepted every entry of the parent holds no copy: it answers from
// the parent's list until its filter first refuses an entry.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxLinkFilter.h"
#include "vuvuvu/objects/internal/FbxLinkList.h"

namespace vuvuvu {

// The door to a filter's questions about the point at the other end of a
// connection, which points (and the tables walking their lists) ask.
struct FbxLinkFilterQuestions {
    static bool Accepts(const FbxLinkFilter& filter, const FbxLinkPoint* peer) {
        return filter.Accepts(peer);
    }
    static bool AcceptsTyped(const FbxLinkFilter& filter, const FbxLinkPoint* peer, int32_t type) {
        return filter.AcceptsTyped(peer, type);
    }
};

// What a top-level point stands for. The property layer's link record derives from
// it; the point only keeps it, so that a filter can tell which property is at the
// other end of a connection.
class FbxLinkOwner {
protected:
    ~FbxLinkOwner() = default;
};

// What a point hears around a connect or a disconnect; the numbers are the codes
// its Notify receives.
enum class FbxLinkEvent : int32_t {
    eAcceptSource = 0,       // the destination, before connecting; false refuses
    eAcceptDestination = 1,  // the source, before connecting; false refuses
    eSourceAdding = 2,
    eDestinationAdding = 3,
    eSourceAdded = 4,
    eDestinationAdded = 5,
    eSourceRemoving = 6,
    eDestinationRemoving = 7,
    eSourceRemoved = 8,
    eDestinationRemoved = 9,
};

class FbxLinkPoint {
public:
    enum Flag : uint32_t {
        eAcceptsSources = 1u << 0,
        eAcceptsDestinations = 1u << 1,
        eIsSubPoint = 1u << 3,
        eCreatedOnDemand = 1u << 4,  // owned by its parent; answers its notifications itself
        eBeingDestroyed = 1u << 6,
    };
    enum class Role : uint32_t {
        eTopLevel = 0,
        eSubPoint = eIsSubPoint,
    };

    explicit FbxLinkPoint(FbxLinkOwner* owner);
    virtual ~FbxLinkPoint();
    FbxLinkPoint(const FbxLinkPoint&) = delete;
    FbxLinkPoint& operator=(const FbxLinkPoint&) = delete;

    // A point with no owner, as sub-points are.
    static FbxOwned<FbxLinkPoint> CreateDetached();

    FbxLinkOwner* GetOwner() const { return mOwner; }
    FbxLinkPoint* GetParent() const { return mParent; }
    FbxLinkFilter* GetFilter() const { return mFilter; }
    uint32_t GetFlags() const { return mFlags; }
    bool IsSubPoint() const { return (mFlags & eIsSubPoint) != 0; }
    void SetAcceptsSources(bool accepts);
    void SetAcceptsDestinations(bool accepts);

    // Empties the point's own lists without telling or touching its peers, and
    // releases its sub-points: for bulk destruction, when every peer goes as well.
    void Reset();

    // Connecting the same pair twice records it twice. A sub-point on either side
    // connects its top-level point, and only when its filter accepts the peer.
    bool ConnectSource(FbxLinkPoint* source, int32_t type);
    bool ConnectDestination(FbxLinkPoint* destination, int32_t type);
    // Removes the pair's first entry from each side.
    bool DisconnectSource(FbxLinkPoint* source);
    bool DisconnectDestination(FbxLinkPoint* destination);
    // Inline for an empty side: a point dies with both, after its record emptied them.
    void DisconnectAllSources() {
        if (GetSourceCount() > 0) DisconnectEachSource();
    }
    void DisconnectAllDestinations() {
        if (GetDestinationCount() > 0) DisconnectEachDestination();
    }
    // For a point known to be of this very class (a property's record holds one):
    // without parent, sub-points or filter, and open both ways. A connection
    // between two such points runs no hook and no filter when it is taken apart.
    bool IsPlainMember() const {
        constexpr uint32_t kOpen = eAcceptsSources | eAcceptsDestinations;
        return (mFlags & (kOpen | eIsSubPoint)) == kOpen && !mParent && !mFilter && mSubPoints.IsEmpty();
    }
    // Takes the pair's first entries out of both lists and does nothing else: for
    // two bare points whose flags and filters let the pair go, as two plain
    // members always do. False when neither list held the pair.
    static bool UnlinkPlain(FbxLinkPoint* source, FbxLinkPoint* destination);
    // UnlinkPlain for this point and its index-th source (destination), the peer
    // given: a walk over the shorter side holds the entry, which names its twin,
    // so the pair mostly comes apart without a search. Inline for a walked side
    // of one or two entries (a dying object's), taken apart on the spot, and for
    // a walk over the longer side (a document's members), which searches from
    // the other. The sources' entry goes first either way. An index that does not
    // hold the peer's first entry only costs the search.
    bool UnlinkPlainSourceAt(int32_t index, FbxLinkPoint* source) {
        FbxLinkList& peers = source->mDestinations;
        const int32_t twin = mSources.InlineWalkedTwin(index, source, this, peers);
        if (twin < 0) {
            return mSources.Count() > peers.Count() ? UnlinkPlain(source, this)
                                                    : UnlinkWalkedSource(index, source);
        }
        mSources.RemoveInlineAt(index, SourceMoved, this);
        peers.RemoveTwin(twin, DestinationMoved, source);
        return true;
    }
    bool UnlinkPlainDestinationAt(int32_t index, FbxLinkPoint* destination) {
        FbxLinkList& peers = destination->mSources;
        const int32_t twin = mDestinations.InlineWalkedTwin(index, destination, this, peers);
        if (twin < 0) {
            return peers.Count() <= mDestinations.Count() ? UnlinkPlain(this, destination)
                                                          : UnlinkWalkedDestination(index, destination);
        }
        peers.RemoveTwin(twin, SourceMoved, destination);
        mDestinations.RemoveInlineAt(index, DestinationMoved, this);
        return true;
    }
    // Room for this many more sources, for a caller about to connect them.
    void ReserveSources(int32_t more) { mSources.Reserve(more); }

    int32_t GetSourceCount() const { return Sources().Count(); }
    FbxLinkPoint* GetSourceAt(int32_t index) const { return Sources().PointAt(index); }
    int32_t GetSourceTypeAt(int32_t index) const { return Sources().TypeAt(index); }
    int32_t FindSource(const FbxLinkPoint* source) const { return Sources().Find(source); }
    bool HasSource(const FbxLinkPoint* source) const { return Sources().Contains(source); }
    int32_t GetDestinationCount() const { return Destinations().Count(); }
    FbxLinkPoint* GetDestinationAt(int32_t index) const { return Destinations().PointAt(index); }
    int32_t GetDestinationTypeAt(int32_t index) const { return Destinations().TypeAt(index); }
    int32_t FindDestination(const FbxLinkPoint* destination) const {
        return Destinations().Find(destination);
    }
    bool HasDestination(const FbxLinkPoint* destination) const {
        return Destinations().Contains(destination);
    }

    // This point for a null filter, else its sub-point for the filter, made on first
    // use and kept until this point is reset or destroyed.
    FbxLinkPoint* FindOrCreateSubPoint(FbxLinkFilter* filter);
    // The sub-point for the filter, or null while none was made.
    FbxLinkPoint* FindSubPoint(const FbxLinkFilter* filter) const;
    // A short list may answer a filtered question by a walk instead of a sub-point
    // (FbxPropertyTable). The walk tests each peer as it is now, where a sub-point
    // holds what its filter took when the peer came (or when it was made): so the
    // point notes the filters it answered by a walk, and takes their sub-points
    // before any peer's answer can change. False when the filter cannot be noted
    // (two others are): the question then takes its sub-point.
    bool NoteWalkedFilter(FbxLinkFilter* filter) {
        // Inline for the filter noted first, asked again: a node's parent and
        // children are asked through the same one.
        return NotedFirst(filter) || NoteAnotherWalkedFilter(filter);
    }
    // Whether the filter is the one noted first: asking it again notes nothing.
    bool NotedFirst(const FbxLinkFilter* filter) const { return filter && filter == mWalkedFilters[0]; }
    // Sub-points for the noted filters, from the lists as they are now.
    void TakeWalkedSubPoints();
    int32_t GetSubPointCount() const { return mSubPoints.Count(); }
    FbxLinkPoint* GetSubPointAt(int32_t index) const;

    // Records the parent; a sub-point also registers with it, taking the parent's
    // entries its filter accepts. Null leaves the current parent. False when the
    // parent is the current one.
    virtual bool SetParent(FbxLinkPoint* parent);
    // Keeps a reference to the filter (none for null) and gives the previous one
    // back; becoming a sub-point registers with the parent.
    void SetFilter(FbxLinkFilter* filter, Role role);

protected:
    // The hooks a point passes up its chain of parents; the point argument is the
    // one the call started at. A sub-point made on demand answers for itself.
    virtual bool IsLinkRetained(FbxLinkPoint* peer, FbxLinkPoint* point);
    virtual bool Notify(FbxLinkEvent event, FbxLinkPoint* point, int32_t index, FbxLinkPoint* peer,
                        int32_t type);
    virtual void OnUnlinked(FbxLinkPoint* point);

private:
    void DisconnectEachSource();
    void DisconnectEachDestination();
    static bool Link(FbxLinkPoint* source, FbxLinkPoint* destination, int32_t type);
    // A top-level point of this very class, without parent or sub-points: its
    // hooks answer yes and tell nobody, so a connection between two such points
    // is entered in, and taken out of, their two lists and nothing else.
    bool IsBare() const;
    // Enters a connection of two top-level points, not both bare, in every list
    // that takes it, with the notifications around it.
    static void Connect(FbxLinkPoint* source, FbxLinkPoint* destination, int32_t type);
    static bool Unlink(FbxLinkPoint* source, FbxLinkPoint* destination);
    // The slot numbers of a pair's first entries, in the destination's sources and
    // in the source's destinations; -1 for a side without one.
    struct PairSlots {
        int32_t inSources;
        int32_t inDestinations;
    };
    static PairSlots FindPair(FbxLinkPoint* source, FbxLinkPoint* destination);
    bool UnlinkWalkedSource(int32_t index, FbxLinkPoint* source);
    bool UnlinkWalkedDestination(int32_t index, FbxLinkPoint* destination);
    // A moved entry of the owner's sources (destinations) tells its twin.
    static void SourceMoved(FbxLinkPoint* owner, const FbxLinkEntry& entry, int32_t slot);
    static void DestinationMoved(FbxLinkPoint* owner, const FbxLinkEntry& entry, int32_t slot);

    bool AcceptsSource(FbxLinkPoint* source, int32_t type);
    bool AcceptsDestination(FbxLinkPoint* destination, int32_t type);
    bool FilterAcceptsSource(const FbxLinkPoint* source) const;
    bool FilterAcceptsDestination(const FbxLinkPoint* destination) const;
    // As the Accepts hooks, without the notification.
    bool FilterAcceptsSourceTyped(const FbxLinkPoint* source, int32_t type) const;
    bool FilterAcceptsDestinationTyped(const FbxLinkPoint* destination, int32_t type) const;

    // The lists this point answers from: its own, or its parent's while it mirrors them.
    const FbxLinkList& Sources() const { return mMirrorsSources ? mParent->Sources() : mSources; }
    const FbxLinkList& Destinations() const {
        return mMirrorsDestinations ? mParent->Destinations() : mDestinations;
    }
    // Gives a mirroring side its own copy of the parent's list.
    void OwnSources();
    void OwnDestinations();

    void AddSubPoint(FbxLinkPoint* subPoint);
    void RemoveSubPoint(FbxLinkPoint* subPoint);
    void CopyAcceptedLinks();
    // True when every entry was accepted: `to` then stays empty.
    bool CopyAccepted(const FbxLinkList& from, FbxLinkList& to) const;
    void ReleaseSubPoints();
    void TearDown();

    FbxLinkOwner* mOwner;
    FbxLinkPoint* mParent = nullptr;
    FbxLinkFilter* mFilter = nullptr;  // held through Retain
    FbxLinkList mSources;
    FbxLinkList mDestinations;
    // In order of creation. The ones flagged eCreatedOnDemand are owned here; the
    // others belong to whoever made them and only registered.
    FbxDynArray<FbxLinkPoint*> mSubPoints;
    uint32_t mFlags = eAcceptsSources | eAcceptsDestinations;
    // A sub-point side that holds no copy and answers from its parent's list (its
    // own list is then empty).
    bool mMirrorsSources = false;
    bool mMirrorsDestinations = false;
    // The filters answered by a walk, held through Retain.
    static constexpr int32_t kWalkedFilters = 2;
    FbxLinkFilter* mWalkedFilters[kWalkedFilters] = {nullptr, nullptr};
    void ReleaseWalkedFilters();
    bool NoteAnotherWalkedFilter(FbxLinkFilter* filter);
};

}  // namespace vuvuvu
