// The connection protocol of property handles, the queries over sources and
// destinations, and the disconnecting of a dying object's root (FbxObject::DisconnectAll),
// which runs the protocol from what its walk holds.

#include <cassert>
#include <cstring>

#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

namespace vuvuvu {
namespace {

using EventType = FbxConnectionEventType;
using EventKind = FbxConnectionEventKind;

enum class Heard { eAgreed, eRefused, eEndGone };

constexpr int32_t kRootId = 0;

// The two tables of a connection about to change.
struct ChangedTables {
    FbxPropertyTable* source = nullptr;
    FbxPropertyTable* destination = nullptr;
    explicit operator bool() const { return source && destination; }
};

// The tables of a connection's two ends while its owners are told: each is looked
// up when first needed, and again once a handler ran, as it may destroy either end.
class EndTables {
public:
    EndTables(const FbxPropertyRef& source, const FbxPropertyRef& destination, ChangedTables known)
        : mEnds{&source, &destination},
          mTables{known.source, known.destination},
          mFound{known.source != nullptr, known.destination != nullptr} {}

    // Flattened: the look-up is a few loads, and the compiler would otherwise
    // call one out-of-line copy of it for every end of every stage.
    [[gnu::flatten]] const FbxPropertyTable* Of(bool source) {
        const int end = source ? 0 : 1;
        if (!mFound[end]) {
            mTables[end] = mEnds[end]->GetTable();
            mFound[end] = true;
        }
        return mTables[end];
    }
    void HandlerRan() { mFound[0] = mFound[1] = false; }

private:
    const FbxPropertyRef* mEnds[2];
    const FbxPropertyTable* mTables[2];
    bool mFound[2];
};

// Whether the owner of one end acts on the type: as that end's owner, or as the
// other's when it owns both.
bool Hears(const FbxObject& owner, EventType type, bool ownsSource, EndTables& ends) {
    if (owner.HearsConnectionEventAs(type, ownsSource)) return true;
    if (!owner.HearsConnectionEventAs(type, !ownsSource)) return false;
    const FbxPropertyTable* other = ends.Of(!ownsSource);
    return other && other->GetOwner() == &owner;
}

// Both owners hear each stage, the source's first. Only the asking stages may
// refuse; a missing owner agrees, and so does one whose class ignores the type at
// the ends it owns. A handler may destroy either object, so an end whose table is
// gone when its owner would hear ends the stage. The caller may pass the tables
// it found for the ends when nothing ran since.
Heard TellOwners(EventType type, EventKind kind, const FbxPropertyRef& source,
                 const FbxPropertyRef& destination, ChangedTables known) {
    FbxPropertyConnectionEvent event{type, kind, &source, &destination, &source};
    const bool asking = type == EventType::eAskConnect || type == EventType::eAskDisconnect;
    EndTables ends(source, destination, known);
    const auto tell = [&](bool toSource) {
        const FbxPropertyTable* table = ends.Of(toSource);
        if (!table) return Heard::eEndGone;
        FbxObject* owner = table->GetOwner();
        if (!owner || !Hears(*owner, type, toSource, ends)) return Heard::eAgreed;
        ends.HandlerRan();
        if (!owner->OnConnectionEvent(event) && asking) return Heard::eRefused;
        return Heard::eAgreed;
    };
    const Heard heard = tell(true);
    if (heard != Heard::eAgreed) return heard;
    event.told = &destination;
    return tell(false);
}

// The types either owner hears, read before anyone hears anything. Owners keep
// what they hear for life, so a stage neither hears is skipped whole: an end
// gone meanwhile is found when the tables are looked up for the change.
uint8_t HeardByOwners(const FbxPropertyTable& source, const FbxPropertyTable& destination) {
    uint8_t heard = 0;
    for (const FbxPropertyTable* table : {&source, &destination}) {
        if (const FbxObject* owner = table->GetOwner()) heard |= owner->HeardConnectionEvents();
    }
    return heard;
}

// A stage told to the owners when either hears it; true when it went through.
bool Stage(uint8_t heard, EventType type, EventKind kind, const FbxPropertyRef& source,
           const FbxPropertyRef& destination, ChangedTables known) {
    return !(heard & FbxEventBit(type)) ||
           TellOwners(type, kind, source, destination, known) == Heard::eAgreed;
}

FbxPropertyTable* ValidTable(const FbxPropertyRef& property) {
    return property.GetId() != -1 ? property.GetTable() : nullptr;
}

int32_t CompleteTypeWord(int32_t type) {
    if ((type & 0x3) == 0) type += 2;
    if ((type & 0x1C) == 0) type += 4;
    return type;
}

// Tells the owners the two stages before the change and finds the tables for it:
// empty when an owner refused or an end is gone. A handler may destroy either
// end, so the tables are looked up again after any stage was heard; when neither
// was, nothing ran since the start and its tables hold, and the first stage heard
// finds them where the start did.
ChangedTables StagesBeforeChange(ChangedTables atStart, uint8_t heard, EventType ask, EventType before,
                                 EventKind kind, const FbxPropertyRef& source,
                                 const FbxPropertyRef& destination) {
    if (!(heard & (FbxEventBit(ask) | FbxEventBit(before)))) return atStart;
    const bool askHeard = (heard & FbxEventBit(ask)) != 0;
    if (!Stage(heard, ask, kind, source, destination, atStart) ||
        !Stage(heard, before, kind, source, destination, askHeard ? ChangedTables{} : atStart))
        return {};
    return {source.GetTable(), destination.GetTable()};
}

// The ends are taken by value: a handle that lives in an object dies with it, and
// a handler may destroy that object. An end given by its object comes with the
// object's table in atStart, which is what the registry would find for it.
bool Connect(const FbxPropertyRef source, const FbxPropertyRef destination, int32_t type, EventKind kind,
             const ChangedTables atStart) {
    if (!atStart) return false;
    const uint8_t heard = HeardByOwners(*atStart.source, *atStart.destination);
    const int32_t word = CompleteTypeWord(type);
    const ChangedTables tables = StagesBeforeChange(atStart, heard, EventType::eAskConnect,
                                                    EventType::eConnecting, kind, source, destination);
    if (!tables) return false;
    const bool connected = FbxPropertyTable::Connect(*tables.destination, destination.GetId(), *tables.source,
                                                     source.GetId(), word);
    // What the owners do on hearing of it is theirs: the answer is the connection's.
    // The change itself tells no owner, so both tables still hold.
    Stage(heard, EventType::eConnected, kind, source, destination, tables);
    return connected;
}

bool Disconnect(const FbxPropertyRef source, const FbxPropertyRef destination, EventKind kind) {
    const ChangedTables atStart{ValidTable(source), ValidTable(destination)};
    if (!atStart) return false;
    const uint8_t heard = HeardByOwners(*atStart.source, *atStart.destination);
    const ChangedTables tables = StagesBeforeChange(atStart, heard, EventType::eAskDisconnect,
                                                    EventType::eDisconnecting, kind, source, destination);
    if (!tables) return false;
    const bool disconnected =
        tables.destination->Disconnect(destination.GetId(), *tables.source, source.GetId());
    Stage(heard, EventType::eDisconnected, kind, source, destination, tables);
    return disconnected;
}

FbxLinkFilter* FaceOf(const FbxFilterHandle& filter) {
    return filter.IsNull() ? nullptr : filter->LinkFace();
}

FbxPropertyRef PropertyOf(const FbxPropertyLink* record) {
    return record ? FbxPropertyRef(record->Table(), record->Id()) : FbxPropertyRef();
}

// The filter of every object; null criteria leave it alone.
FbxFilterHandle ObjectFilter() {
    return FbxObjectFilter::ForClass(FbxObject::ClassId);
}

FbxFilterHandle ObjectFilter(const FbxFilterHandle& criteria) {
    FbxFilterHandle objects = ObjectFilter();
    return criteria.IsNull() ? objects : FbxObjectFilter::Combine(objects, criteria);
}

// Every object disconnects all of its root's peers as it is destroyed: the walk
// reads the property's own point, unfiltered, with one table look-up a step. The
// table is looked up again at each step, as a handler may change the list or
// destroy the object.
FbxPropertyRef PeerAt(const FbxPropertyRef& property, int32_t index, bool sources) {
    const FbxPropertyTable* table = property.GetTable();
    const FbxLinkPoint* point = table ? FbxOwnLinkPoint(*table, property.GetId()) : nullptr;
    if (!point) return FbxPropertyRef();
    return PropertyOf(
        FbxPropertyLinkRecord::OfPoint(sources ? point->GetSourceAt(index) : point->GetDestinationAt(index)));
}

int32_t PeerCount(const FbxPropertyTable& table, int32_t id, bool sources) {
    const FbxLinkPoint* point = FbxOwnLinkPoint(table, id);
    if (!point) return 0;
    return sources ? point->GetSourceCount() : point->GetDestinationCount();
}

// The index-th peer of an object's root on one side, disconnected as the root's
// DisconnectSource or DisconnectDestination would. The teardown's walk holds the
// root's point, and the peer's record names its table and id, which holds that
// record: a table lets a record go only after taking it out of its entry, and
// the record's last disconnects then tell no owner, so no teardown runs in
// between. When no owner hears a stage before the change and both points are
// plain, nothing can run before the change and the pair comes apart at once,
// without finding again what is at hand. The tables stay valid up to the
// eDisconnected stage, which then looks up what a handler may destroy.
void DisconnectRootPeer(FbxPropertyTable& table, FbxLinkPoint& root, bool sources, int32_t index) {
    FbxLinkPoint* peerPoint = sources ? root.GetSourceAt(index) : root.GetDestinationAt(index);
    const FbxPropertyLinkRecord* peer = FbxPropertyLinkRecord::OfPoint(peerPoint);
    if (!peer) return;  // a handler shortened the list: nothing left at the index
    FbxPropertyTable* peerTable = peer->Table();
    const FbxPropertyRef rootProperty(&table, kRootId);
    const FbxPropertyRef peerProperty(peerTable, peer->Id());
    const FbxPropertyRef& source = sources ? peerProperty : rootProperty;
    const FbxPropertyRef& destination = sources ? rootProperty : peerProperty;
    const EventKind kind = sources ? EventKind::eOfDestination : EventKind::eOfSource;
    assert(FbxOwnLinkPoint(*peerTable, peer->Id()) == peerPoint);
    const uint8_t heard = HeardByOwners(table, *peerTable);
    constexpr uint8_t kBeforeChange =
        FbxEventBit(EventType::eAskDisconnect) | FbxEventBit(EventType::eDisconnecting);
    if ((heard & kBeforeChange) || !root.IsPlainMember() || !peerPoint->IsPlainMember()) {
        Disconnect(source, destination, kind);
        return;
    }
    if (sources) {
        root.UnlinkPlainSourceAt(index, peerPoint);
    } else {
        root.UnlinkPlainDestinationAt(index, peerPoint);
    }
    Stage(heard, EventType::eDisconnected, kind, source, destination,
          {sources ? peerTable : &table, nullptr});
}

// The object's root as the source of the destination, whose table the caller
// found: the root's table is the object's own, not looked up by its key.
bool ConnectObjectAsSource(const FbxObject* object, const FbxPropertyRef& destination,
                           FbxPropertyTable* destinationTable, int32_t type) {
    FbxPropertyTable* table = object ? object->GetPropertyTable() : nullptr;
    return table && Connect(FbxPropertyRef(table, kRootId), destination, type, EventKind::eOfDestination,
                            {table, destinationTable});
}

}  // namespace

void FbxObject::DisconnectAll(FbxLinkPoint* root) {
    // As FbxPropertyRef::DisconnectAllSources and DisconnectAllDestinations on the
    // root. A handler may change the lists, but neither the table nor its root's
    // record goes before the teardown drops the table.
    assert(root == FbxOwnLinkPoint(*mTable, kRootId));
    if (!root) return;
    for (int32_t i = root->GetSourceCount() - 1; i >= 0; --i) DisconnectRootPeer(*mTable, *root, true, i);
    for (int32_t i = root->GetDestinationCount() - 1; i >= 0; --i)
        DisconnectRootPeer(*mTable, *root, false, i);
}

// Every object made in a container comes here: the container's root comes with
// its table, not looked up by its key.
bool FbxObject::AttachSourceObject(FbxObject* source) {
    return ConnectObjectAsSource(source, RootProperty(), mTable.get(), 0);
}

bool FbxPropertyRef::ConnectSource(const FbxPropertyRef& source, int32_t type) const {
    return Connect(source, *this, type, EventKind::eOfDestination, {source.ValidTable(), ValidTable()});
}

bool FbxPropertyRef::ConnectSourceObject(const FbxObject* object, int32_t type) const {
    return ConnectObjectAsSource(object, *this, ValidTable(), type);
}

bool FbxPropertyRef::ConnectDestination(const FbxPropertyRef& destination, int32_t type) const {
    return Connect(*this, destination, type, EventKind::eOfSource, {ValidTable(), destination.ValidTable()});
}

bool FbxPropertyRef::ConnectDestinationObject(const FbxObject* object, int32_t type) const {
    FbxPropertyTable* table = object ? object->GetPropertyTable() : nullptr;
    return table &&
           Connect(*this, FbxPropertyRef(table, kRootId), type, EventKind::eOfSource, {ValidTable(), table});
}

bool FbxPropertyRef::DisconnectSource(const FbxPropertyRef& source) const {
    return Disconnect(source, *this, EventKind::eOfDestination);
}

bool FbxPropertyRef::DisconnectSourceObject(const FbxObject* object) const {
    return object && DisconnectSource(RootOf(object));
}

bool FbxPropertyRef::DisconnectDestination(const FbxPropertyRef& destination) const {
    return Disconnect(*this, destination, EventKind::eOfSource);
}

bool FbxPropertyRef::DisconnectDestinationObject(const FbxObject* object) const {
    return object && DisconnectDestination(RootOf(object));
}

// --- Bulk ---

bool FbxPropertyRef::DisconnectSourcesMatching(const FbxFilterHandle& filter) const {
    if (!IsValid()) return false;
    bool all = true;
    for (int32_t i = CountSourcesByFilter(filter) - 1; i >= 0; --i) {
        if (!DisconnectSource(GetSourceByFilter(filter, i))) all = false;
    }
    return all;
}

bool FbxPropertyRef::DisconnectAllSources() const {
    const FbxPropertyTable* table = ValidTable();
    if (!table) return false;
    bool all = true;
    for (int32_t i = PeerCount(*table, mId, true) - 1; i >= 0; --i) {
        if (!Disconnect(PeerAt(*this, i, true), *this, EventKind::eOfDestination)) all = false;
    }
    return all;
}

bool FbxPropertyRef::DisconnectAllSourceObjects() const {
    return DisconnectSourcesMatching(ObjectFilter());
}

bool FbxPropertyRef::DisconnectSourceObjectsMatching(const FbxFilterHandle& criteria) const {
    return DisconnectSourcesMatching(ObjectFilter(criteria));
}

bool FbxPropertyRef::DisconnectDestinationsMatching(const FbxFilterHandle& filter) const {
    if (!IsValid()) return false;
    bool all = true;
    for (int32_t i = CountDestinationsByFilter(filter) - 1; i >= 0; --i) {
        if (!DisconnectDestination(GetDestinationByFilter(filter, i))) all = false;
    }
    return all;
}

bool FbxPropertyRef::DisconnectAllDestinations() const {
    const FbxPropertyTable* table = ValidTable();
    if (!table) return false;
    bool all = true;
    for (int32_t i = PeerCount(*table, mId, false) - 1; i >= 0; --i) {
        if (!Disconnect(*this, PeerAt(*this, i, false), EventKind::eOfSource)) all = false;
    }
    return all;
}

bool FbxPropertyRef::DisconnectAllDestinationObjects() const {
    return DisconnectDestinationsMatching(ObjectFilter());
}

bool FbxPropertyRef::DisconnectDestinationObjectsMatching(const FbxFilterHandle& criteria) const {
    return DisconnectDestinationsMatching(ObjectFilter(criteria));
}

// --- Tests ---

bool FbxPropertyRef::HasSource(const FbxPropertyRef& source) const {
    // Each table looked up once: documents ask it of every object that joins them,
    // mostly before its first connection, when the source holds no link record
    // and this end's table need not be looked up at all.
    const FbxPropertyTable* sourceTable = source.ValidTable();
    const FbxPropertyTableEntry* sourceEntry = sourceTable ? sourceTable->GetOwnEntry(source.mId) : nullptr;
    if (!sourceEntry || !sourceEntry->linkRecord) return false;
    const FbxPropertyTable* table = ValidTable();
    return table && table->IsConnected(mId, *sourceTable, source.mId);
}

bool FbxPropertyRef::HasSourceObject(const FbxObject* object) const {
    return object && HasSource(RootOf(object));
}

bool FbxPropertyRef::HasDestinationProperty(const FbxPropertyRef& destination) const {
    return destination.HasSource(*this);
}

bool FbxPropertyRef::HasDestinationObject(const FbxObject* object) const {
    return object && HasDestinationProperty(RootOf(object));
}

// --- Sources ---

int32_t FbxPropertyRef::CountSourcesByFilter(const FbxFilterHandle& filter) const {
    return IsValid() ? GetTable()->GetSourceCount(mId, FaceOf(filter)) : 0;
}

FbxPropertyRef FbxPropertyRef::GetSourceByFilter(const FbxFilterHandle& filter, int32_t index) const {
    return IsValid() ? PropertyOf(GetTable()->GetSourceAt(mId, index, FaceOf(filter))) : FbxPropertyRef();
}

int32_t FbxPropertyRef::CountSources() const {
    return CountSourcesByFilter(FbxFilterHandle());
}

FbxPropertyRef FbxPropertyRef::GetSource(int32_t index) const {
    return GetSourceByFilter(FbxFilterHandle(), index);
}

int32_t FbxPropertyRef::GetSourceCount() const {
    return CountSourcesByFilter(ObjectFilter());
}

FbxObject* FbxPropertyRef::GetSourceAt(int32_t index) const {
    return GetSourceByFilter(ObjectFilter(), index).GetOwner();
}

int32_t FbxPropertyRef::GetSourceObjectCount(const FbxFilterHandle& criteria) const {
    return CountSourcesByFilter(ObjectFilter(criteria));
}

FbxObject* FbxPropertyRef::GetSourceObject(const FbxFilterHandle& criteria, int32_t index) const {
    return GetSourceByFilter(ObjectFilter(criteria), index).GetOwner();
}

int32_t FbxPropertyRef::GetSourcePropertyCount() const {
    return CountSourcesByFilter(FbxObjectFilter::AnyProperty());
}

FbxPropertyRef FbxPropertyRef::GetSourcePropertyAt(int32_t index) const {
    return GetSourceByFilter(FbxObjectFilter::AnyProperty(), index);
}

// --- Destinations ---

int32_t FbxPropertyRef::CountDestinationsByFilter(const FbxFilterHandle& filter) const {
    return IsValid() ? GetTable()->GetDestinationCount(mId, FaceOf(filter)) : 0;
}

FbxPropertyRef FbxPropertyRef::GetDestinationByFilter(const FbxFilterHandle& filter, int32_t index) const {
    return IsValid() ? PropertyOf(GetTable()->GetDestinationAt(mId, index, FaceOf(filter)))
                     : FbxPropertyRef();
}

int32_t FbxPropertyRef::CountDestinations() const {
    return CountDestinationsByFilter(FbxFilterHandle());
}

FbxPropertyRef FbxPropertyRef::GetDestination(int32_t index) const {
    return GetDestinationByFilter(FbxFilterHandle(), index);
}

int32_t FbxPropertyRef::GetDestinationCount() const {
    return CountDestinationsByFilter(ObjectFilter());
}

FbxObject* FbxPropertyRef::GetDestinationAt(int32_t index) const {
    return GetDestinationByFilter(ObjectFilter(), index).GetOwner();
}

int32_t FbxPropertyRef::CountDestinationsMatching(const FbxFilterHandle& criteria) const {
    return CountDestinationsByFilter(ObjectFilter(criteria));
}

FbxObject* FbxPropertyRef::GetDestinationMatching(const FbxFilterHandle& criteria, int32_t index) const {
    return GetDestinationByFilter(ObjectFilter(criteria), index).GetOwner();
}

int32_t FbxPropertyRef::GetDestinationPropertyCount() const {
    return CountDestinationsByFilter(FbxObjectFilter::AnyProperty());
}

FbxPropertyRef FbxPropertyRef::GetDestinationPropertyAt(int32_t index) const {
    return GetDestinationByFilter(FbxObjectFilter::AnyProperty(), index);
}

// --- By name ---

FbxPropertyRef FbxPropertyRef::FindSourceByName(const FbxFilterHandle& filter, const char* name,
                                                int32_t start) const {
    if (!name) return {};
    const int32_t count = CountSourcesByFilter(filter);
    for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
        const FbxPropertyRef source = GetSourceByFilter(filter, i);
        if (std::strcmp(source.GetNameText(), name) == 0) return source;
    }
    return {};
}

FbxPropertyRef FbxPropertyRef::FindDestinationByName(const FbxFilterHandle& filter, const char* name,
                                                     int32_t start) const {
    if (!name) return {};
    const int32_t count = CountDestinationsByFilter(filter);
    for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
        const FbxPropertyRef destination = GetDestinationByFilter(filter, i);
        if (std::strcmp(destination.GetNameText(), name) == 0) return destination;
    }
    return {};
}

FbxObject* FbxPropertyRef::FindSourceObjectByName(const FbxFilterHandle& criteria, const char* name,
                                                  int32_t start) const {
    return FindSourceByName(ObjectFilter(criteria), name, start).GetOwner();
}

FbxObject* FbxPropertyRef::FindAnySourceObjectByName(const char* name, int32_t start) const {
    return FindSourceByName(ObjectFilter(), name, start).GetOwner();
}

FbxPropertyRef FbxPropertyRef::FindDestinationPropertyByName(const char* name, int32_t start) const {
    return FindDestinationByName(FbxObjectFilter::AnyProperty(), name, start);
}

}  // namespace vuvuvu
