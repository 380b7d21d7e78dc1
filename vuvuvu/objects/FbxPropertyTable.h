#pragma once
// The properties of one object, one class template or one data type, as entries
// keyed by a 32-bit id (the root property is 0). A table may instance a template:
// whatever it does not hold itself it reads from the template, which reads from its
// own, and so on down the chain. An object therefore costs nothing per property
// until it overrides one; writes keep a local copy only where it differs from what
// the chain gives, and drop it again when it no longer does.
//
// Ids come from a counter shared by a template and every table instancing it, so an
// override carries the id of the property it overrides and ascending ids are the
// order of creation. A child always has a larger id than its parent.

#include <atomic>
#include <cassert>
#include <cstdint>
#include <string_view>
#include <utility>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/memory/FbxRefCounted.h"
#include "vuvuvu/objects/FbxPropertyDefinition.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/objects/FbxPropertyTableRegistry.h"
#include "vuvuvu/objects/FbxPropertyValueCell.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxObject;
class FbxLinkFilter;
class FbxLinkPoint;
class FbxPropertyLinkRecord;

// Shared by a table made without a template and every table made on it, each
// holding one count; the last table to leave frees it.
struct FbxPropertyIdCounter : FbxRefCounted<FbxPropertyIdCounter> {
    FbxPropertyIdCounter() : FbxRefCounted(1) {}
    int32_t nextId = 0;
};

// What a caller may ask of a property's connections as a table records them: the
// property they belong to. The connection point behind it is the library's own.
class FbxPropertyLink {
public:
    FbxPropertyTable* Table() const { return mTable; }
    int32_t Id() const { return mId; }

protected:
    FbxPropertyLink(FbxPropertyTable* table, int32_t id) : mTable(table), mId(id) {}
    ~FbxPropertyLink() = default;
    FbxPropertyLink(const FbxPropertyLink&) = delete;
    FbxPropertyLink& operator=(const FbxPropertyLink&) = delete;

private:
    FbxPropertyTable* mTable;  // the table holding the record
    int32_t mId;
};

// What one table holds of one property. A null record means: take it from the
// template chain. The records are counted; the table holding the entry holds one
// count of each.
struct FbxPropertyTableEntry {
    int32_t id;
    int32_t parentId;  // -1 for the root
    FbxPropertyFlagSet flags;
    FbxPropertyDefinition* definition;
    FbxPropertyValueCell* valueCell;
    FbxPropertyLink* linkRecord;

    bool IsEmpty() const { return !definition && !valueCell && !linkRecord && flags.MaskWord() == 0; }
};

// How LocalValue and LocalFlags treat a property.
enum class FbxPropertyLocalMode : int32_t {
    eMakeLocal = 0,      // copy the inherited record into this table
    eInherit = 1,        // drop the local record, when the chain has one to inherit
    eInheritAlways = 2,  // drop the local record regardless
};

enum class FbxPropertyValueSource : int32_t {
    eLocal = 0,      // shallow: this table; deep: this or an intermediate level set it
    eInherited = 1,  // shallow: a template; deep: the level that created the property
};

enum class FbxPropertyLookupDepth : int32_t {
    eShallow = 0,
    eDeep = 1,
};

// Whether a filtered connection query may walk a short list (see GetSourceCount).
enum class FbxShortListWalk : int32_t {
    eNo = 0,
    eWalkShortList = 1,
};

enum class FbxNameMatch : int32_t {
    eIgnoreCase = 0,  // ASCII letters compare without regard to case
    eExact = 1,
};

// The ids one class's declaration answered, under the class's key: kept by the
// template for its next fresh instances, and held by each object that names its
// declared properties through them.
struct FbxDeclaredIds : FbxRefCounted<FbxDeclaredIds> {
    const void* key = nullptr;
    FbxDynArray<int32_t> ids;
    // What the class found in the template's values while the template kept these
    // ids, in bits of the class's own: the template lets them go on any change of
    // its entries, names or values, and these with them.
    uint32_t templateFacts = 0;
};

// One counted hold on a FbxDeclaredIds, or none.
class FbxDeclaredIdsHold {
public:
    FbxDeclaredIdsHold() = default;
    // A new record of the ids under the key.
    static FbxDeclaredIdsHold Make(const void* key, const int32_t* ids, int32_t count);
    explicit FbxDeclaredIdsHold(FbxDeclaredIds* ids) : mIds(ids) {
        if (mIds) mIds->AddReference();
    }
    FbxDeclaredIdsHold(const FbxDeclaredIdsHold& other) : FbxDeclaredIdsHold(other.mIds) {}
    FbxDeclaredIdsHold(FbxDeclaredIdsHold&& other) noexcept : mIds(other.mIds) { other.mIds = nullptr; }
    FbxDeclaredIdsHold& operator=(FbxDeclaredIdsHold other) noexcept {
        std::swap(mIds, other.mIds);
        return *this;
    }
    ~FbxDeclaredIdsHold() {
        if (mIds) mIds->Release();
    }

    FbxDeclaredIds* get() const { return mIds; }
    explicit operator bool() const { return mIds != nullptr; }
    // The id at the index; the index is below the count made with.
    int32_t IdAt(int32_t index) const { return mIds->ids[index]; }
    int32_t Count() const { return mIds ? mIds->ids.Count() : 0; }

private:
    FbxDeclaredIds* mIds = nullptr;
};

// A record found along the template chain, with the table whose entry holds it.
template <typename Record>
struct FbxPropertyFound {
    Record* record = nullptr;
    const FbxPropertyTable* table = nullptr;
};

class FbxPropertyTable {
public:
    // Without a template: a new id counter and the root property (id 0, parent -1,
    // name "", value type 0). With one: no entry at all until something is stored.
    explicit FbxPropertyTable(FbxPropertyTable* templateTable);
    // Tables instancing this one keep reading the same: an object's table hands
    // what it holds to its heir (see mHeir), which takes its place under them
    // without asking for memory; any other table detaches them, each taking its
    // own copy of what it read through this table.
    ~FbxPropertyTable();
    FbxPropertyTable(const FbxPropertyTable&) = delete;
    FbxPropertyTable& operator=(const FbxPropertyTable&) = delete;

    // A table without template whose root has the name and value type (class
    // templates: the class name and 0; data types: their name and code).
    static FbxOwned<FbxPropertyTable> CreateRootTable(const char* name, FbxValueType code);
    static FbxOwned<FbxPropertyTable> CreateInstanceTable(FbxPropertyTable& templateTable);

    // The key by which property handles name this table (see FbxPropertyTableRegistry).
    FbxPropertyTableKey Key() const { return mKey.Get(); }
    FbxPropertyTable* GetTemplate() const { return mTemplate; }
    int32_t GetInstanceCount() const { return mInstanceCount; }
    // The object whose properties these are; null for templates and data types.
    FbxObject* GetOwner() const { return mOwner; }
    void SetOwner(FbxObject* owner) {
        if (owner != mOwner) FreezeWalkedAnswers();
        mOwner = owner;
    }

    // Every operation below takes a property id; an id that no table of the chain
    // holds answers none (null, 0, -1 or false) and changes nothing.

    // --- Entries and records along the chain (FbxPropertyTable.cpp) ---

    // The entries this table holds itself, in id order.
    int32_t GetEntryCount() const { return mEntries.Count(); }
    // A table without an entries block yet keeps its first entries in the room
    // (EntryRoomBytes(n) for n entries) until it needs more; the room must outlive
    // the table. Nothing changes for a table that holds a block.
    void UseEntryRoom(void* room, uint64_t bytes) {
        if (mEntries.IsNull()) mEntries.UseRoom(room, bytes);
    }
    static constexpr uint64_t EntryRoomBytes(int32_t entries) {
        return FbxDynArray<FbxPropertyTableEntry>::RoomBytes(entries);
    }
    const FbxPropertyTableEntry* GetOwnEntry(int32_t id) const {
        // Inline for the id found at its own index (an object's root, nearly every
        // template id): every connection query asks for the root's entry.
        if (static_cast<uint32_t>(id) < static_cast<uint32_t>(mEntries.Count()) &&
            mEntries.Data()[id].id == id)
            return mEntries.Data() + id;
        return SearchOwnEntry(id);
    }
    // The first table of the chain holding an entry for the id, with the entry.
    FbxPropertyFound<const FbxPropertyTableEntry> FindEntry(int32_t id) const;
    // Whether a table of the chain holds an entry for the id. Inline: every validity
    // test of a property handle asks it. The templates are asked first: most ids are
    // a class template's, found at their own index in a table every object of the
    // class reads, where this table's own entries would be one more block to fetch.
    bool Holds(int32_t id) const {
        for (const FbxPropertyTable* table = mTemplate; table; table = table->mTemplate) {
            if (table->GetOwnEntry(id)) return true;
        }
        return GetOwnEntry(id) != nullptr;
    }
    // The first entry along the chain that holds the record, with its table.
    FbxPropertyFound<FbxPropertyDefinition> ResolveDefinition(int32_t id) const;
    FbxPropertyFound<FbxPropertyValueCell> ResolveValue(int32_t id) const;
    FbxPropertyFound<FbxPropertyLink> ResolveLinkRecord(int32_t id) const;
    // The flag set of the first entry along the chain.
    FbxPropertyFound<const FbxPropertyFlagSet> ResolveFlags(int32_t id) const;

    // This table's entry, made as an override (parent copied) when the id is only
    // inherited. Valid until the next entry is added to or removed from this table.
    FbxPropertyTableEntry* LocalEntry(int32_t id);
    // Unlinks and destroys this table's own entry; nothing for an inherited id.
    void RemoveLocalEntry(int32_t id);

    // The value type of the resolved definition, 0 without one.
    FbxValueType GetValueType(int32_t id) const;
    // The definition's name, "" without one.
    const char* GetName(int32_t id) const;

    // --- Values ---

    // The resolved value converted to the caller's type.
    bool GetValue(int32_t id, void* out, FbxValueType type) const;
    // GetValue as a number (a vector's first component). Inline for a value this
    // table holds in a cell of doubles, an object's own: read without the walk's
    // loop and the cell's choice of conversion.
    bool GetNumber(int32_t id, double* out) const {
        const FbxPropertyTableEntry* entry = GetOwnEntry(id);
        if (!entry) return mTemplate && mTemplate->GetValue(id, out, FbxValueType::Number);
        const FbxPropertyValueCell* cell = entry->valueCell;
        if (!cell || !FbxPropertyValueCell::DoubleCount(cell->Type()))
            return GetValue(id, out, FbxValueType::Number);
        *out = cell->Doubles()[0];
        return true;
    }
    // With check, a value equal to the inherited one stores nothing (false), and a
    // local value equal to the template's drops the local copy (true). Without
    // check the value is always stored locally. False when nothing can be stored or
    // the conversion fails.
    bool SetValue(int32_t id, const void* value, FbxValueType type, bool check);
    // Whether the table holds no value of its own and the chain's, converted to the
    // caller's type, equals the caller's value: a checked SetValue of it stores nothing.
    bool InheritsEqualValue(int32_t id, const void* value, FbxValueType type) const;
    // eMakeLocal answers the local cell (a clone of the inherited one; a reference
    // starts null); the other modes drop the local cell and answer null.
    FbxPropertyValueCell* LocalValue(int32_t id, FbxPropertyLocalMode mode);
    FbxPropertyValueSource GetValueSource(int32_t id, FbxPropertyLookupDepth depth) const;
    // For a table holding no definition of its own whose template has no template:
    // the ids, ascending, of the template's properties (reference properties and
    // their children left out) where a checked write of the template's value, read
    // as the property's type, would change this table. Those are the ids where this
    // table holds a value, and those whose value differs from itself (a NaN); a
    // write of any other stores nothing.
    void ListValuesToReset(FbxDynArray<int32_t>& ids) const;
    // Grows with every change of a value any table resolves (a write, a local
    // copy dropped, an entry removed), in every table alike: what caches values
    // read through the chain compares it, since a template's change reaches its
    // instances without a word to their owners. Starts above 0.
    static uint64_t ValueEditCount() { return sValueEdits.load(std::memory_order_relaxed); }
    // Grows with every entry added to or removed from any table: what keeps an
    // answer drawn from a table's shape (its entry count, the ids its chain
    // handed out) compares it instead of reading the table.
    static uint64_t ShapeEditCount() { return sShapeEdits.load(std::memory_order_relaxed); }

    // --- Flags ---

    // The effective flag word: each level's fixed bits over what its template says.
    uint32_t GetFlags(int32_t id) const;
    // Keeps a local flag set only where the bits differ from the template's.
    bool SetFlags(int32_t id, uint32_t bits, bool on);
    // Shallow: whether this table leaves the bits to its template. Deep: whether
    // only the level that created the property fixes them.
    bool IsFlagInherited(uint32_t bits, FbxPropertyLookupDepth depth, int32_t id) const;
    FbxPropertyFlagSet* LocalFlags(int32_t id, FbxPropertyLocalMode mode);

    // --- Shared definition data: stored in the definition, seen by every table
    // sharing it; never makes a local copy ---

    bool SetLimit(int32_t id, FbxPropertyLimitSlot slot, const void* value, FbxValueType type);
    bool GetLimit(int32_t id, FbxPropertyLimitSlot slot, void* out, FbxValueType type) const;
    bool HasLimit(int32_t id, FbxPropertyLimitSlot slot) const;
    int32_t AddEnumItem(int32_t id, const char* text, bool knownNew = false);
    int32_t GetEnumCount(int32_t id) const;
    const char* GetEnumItem(int32_t id, int32_t index) const;
    const char* GetLabel(int32_t id) const;
    bool SetLabel(int32_t id, const char* text);
    int32_t GetUserTag(int32_t id) const;
    bool SetUserTag(int32_t id, int32_t tag);
    void* GetAttachedData(int32_t id) const;
    bool SetAttachedData(int32_t id, void* data);

    // --- Structure (FbxPropertyTableStructure.cpp) ---

    // A new property under the parent; a data type whose root has children gives
    // the new property copies of them, recursively. -1 for a parent the chain does
    // not hold.
    int32_t AddTypedChild(int32_t parentId, const char* name, const FbxPropertyTable* dataType);
    int32_t AddCodedChild(int32_t parentId, const char* name, FbxValueType code);

    // The smallest id above the given one (-1 counts as 0) that the chain holds.
    int32_t NextId(int32_t id) const;
    // One more than the largest id the chain holds.
    int32_t GetIdCount() const;
    // The ids handed out so far by the counter this table shares with its
    // template chain: it moves whenever any table of the chain adds a property.
    int32_t IdsHandedOut() const { return mIdCounter->nextId; }
    int32_t GetParent(int32_t id) const;
    // Walks in ascending id order; descendants therefore come in creation order,
    // not grouped by subtree.
    int32_t GetFirstChild(int32_t id) const;
    int32_t GetNextSibling(int32_t id) const;
    int32_t GetFirstDescendant(int32_t id) const;
    int32_t GetNextDescendant(int32_t ancestorId, int32_t id) const;

    // Whether an entry of this table holds a definition of its own.
    bool HoldsDefinitions() const;
    // Whether every entry holds a definition and no two children of one property
    // share a name: a child's name then finds that child and no other.
    bool NamesEveryChildOnce() const;

    // The lowest-id child of that name (and data type, when one is given). While a
    // batch is open names compare exactly whatever the match says, and a name no
    // child has answers -1 without a search.
    int32_t FindChild(int32_t parentId, const char* name, const FbxPropertyTable* dataType,
                      FbxNameMatch match) const;
    // Each part before a separator names a child of the property found so far; the
    // data type applies to the last part only. An empty part names a child with the
    // empty name. Callers pass "|".
    int32_t FindByPath(int32_t startId, const char* path, const FbxPropertyTable* dataType,
                       FbxNameMatch match, const char* separators) const;

    // A class declaring its properties on a fresh instance of an unchanged template
    // finds the same ids every time, and changes nothing. The template keeps the
    // ids one such instance found, under the class's key, until any of its own
    // entries or values changes; the next instance takes them without a lookup by name.
    // None when there is nothing to take: this table holds entries, its template
    // has a template itself, or the ids were forgotten or kept under another key.
    FbxDeclaredIdsHold RecallDeclaredIds(const void* key, int32_t count) const;
    // As above, whatever the count kept under the key.
    FbxDeclaredIdsHold RecallDeclaredIds(const void* key) const;
    // Kept only when this table still holds no entry of its own (every property
    // was found, none needed a local record) and its template has no template.
    void KeepDeclaredIds(const FbxDeclaredIdsHold& ids);

    // Batches do not nest: one EndBatch closes any number of BeginBatch.
    void BeginBatch() { mBatchOpen = true; }
    void EndBatch() { mBatchOpen = false; }
    bool IsBatchOpen() const { return mBatchOpen; }

    // --- Lifecycle and connections (FbxPropertyTableLifecycle.cpp) ---

    // The first table of the chain holding the id itself destroys its entry
    // (through an object, a property only its class template holds goes for every
    // object of the class). Children stay. The root goes only with the table.
    bool DestroyEntry(int32_t id);
    // As above; id 0 destroys the whole table and empties the owner.
    static bool DestroyEntry(FbxOwned<FbxPropertyTable>& table, int32_t id);
    // Moves what the first instance of a class declared into the class template,
    // which is this table's template; the instance keeps only what the template
    // cannot give (link records). False without a template.
    bool PushToTemplate();

    // Connections live in link records that each table holds for its own
    // properties: a record found further down the chain is no connection of this
    // table's.
    static bool Connect(FbxPropertyTable& destination, int32_t destinationId, FbxPropertyTable& source,
                        int32_t sourceId, int32_t type);
    bool Disconnect(int32_t destinationId, FbxPropertyTable& source, int32_t sourceId);
    bool IsConnected(int32_t destinationId, const FbxPropertyTable& source, int32_t sourceId) const;
    // The filters ask about the class of the owner of this table: before that
    // class changes, every point connected to this table's properties that
    // answered a filtered question by a walk takes the sub-point that keeps the
    // answer (FbxLinkPoint::NoteWalkedFilter).
    void FreezeWalkedAnswers();
    // Room for this many more sources of the property, for a reader that knows how
    // many objects it is about to connect to it.
    void ReserveSources(int32_t id, int32_t more);
    // The smallest id above id whose entry in this table holds a link record, -1
    // when none: connections live in the table of their object alone, so these
    // are the only properties that can have any.
    int32_t NextLinkedIdAbove(int32_t id) const;
    // Whether any property of this table's own entries has a source: one pass
    // over the entries (every object joining a document is asked).
    bool HasOwnSources() const;
    // With a filter, the connections it accepts (through the point's sub-point for
    // it, made on first use). The property at the other end is the answer's table
    // and id; null for an index outside the list.
    //
    // With eWalkShortList, a short list whose point keeps no sub-point for the
    // filter answers by a walk over the whole list instead, and the point makes
    // none: for the questions asked once or twice about each of many fresh objects
    // (a node's parent and children as it joins a hierarchy), where a sub-point
    // would cost each object two blocks.
    int32_t GetSourceCount(int32_t id, FbxLinkFilter* filter, FbxShortListWalk walk = FbxShortListWalk::eNo);
    FbxPropertyLink* GetSourceAt(int32_t id, int32_t index, FbxLinkFilter* filter,
                                 FbxShortListWalk walk = FbxShortListWalk::eNo);
    int32_t GetDestinationCount(int32_t id, FbxLinkFilter* filter,
                                FbxShortListWalk walk = FbxShortListWalk::eNo);
    FbxPropertyLink* GetDestinationAt(int32_t id, int32_t index, FbxLinkFilter* filter,
                                      FbxShortListWalk walk = FbxShortListWalk::eNo);

private:
    // The object that owns the table is the one caller that can keep to it.
    friend class FbxObject;
    // SetOwner for a table just made: it holds no connection, so no walk has
    // answered anything that a new owner could change.
    void SetFirstOwner(FbxObject* owner) {
        assert(!mOwner && NextLinkedIdAbove(-1) == -1);
        mOwner = owner;
    }

    // Every property id and its parent, for the sibling walks. A table indexes the
    // ids that its template chain does not hold, so an object's overrides cost
    // nothing here; when an entry goes, overrides left without a covering entry
    // below are indexed then.
    struct ChildKey {
        int32_t parentId;
        int32_t id;
    };
    struct ChildKeyOrder {
        static int Compare(const ChildKey& node, const ChildKey& key);
    };
    // (parent, name) of every definition this table holds, lowest id first among
    // equal names.
    struct NameKey {
        int32_t parentId;
        int32_t id;
        const char* name;  // the pooled name
    };
    struct NameLookup {
        int32_t parentId;
        int32_t id;
        std::string_view name;
    };
    struct NameKeyOrder {
        static int Compare(const NameKey& node, const NameKey& key);
        static int Compare(const NameKey& node, const NameLookup& key);
    };
    using ChildIndex = FbxRedBlackMap<ChildKey, FbxNoValue, ChildKeyOrder>;
    using NameIndex = FbxRedBlackMap<NameKey, FbxNoValue, NameKeyOrder>;

    // Entries of this table.
    const FbxPropertyTableEntry* SearchOwnEntry(int32_t id) const;
    // The slot of the first entry whose id is not below the given one.
    int32_t LowerSlot(int32_t id) const {
        const FbxPropertyTableEntry* entries = mEntries.Data();
        const int32_t count = mEntries.Count();
        // The ids are unique and in order: one found at its own index is there. A class
        // template's ids run without gaps, so lookups in it mostly end here.
        if (static_cast<uint32_t>(id) < static_cast<uint32_t>(count) && entries[id].id == id) return id;
        // An object writes its properties mostly in declaration order: a new id goes last.
        if (count == 0 || entries[count - 1].id < id) return count;
        return SearchSlot(id);
    }
    // LowerSlot for an id below the last one held that is not at its own index.
    int32_t SearchSlot(int32_t id) const;
    int32_t SlotOf(int32_t id) const;
    // Everything that may change an entry of this table goes through here.
    FbxPropertyTableEntry* OwnEntry(int32_t id);
    // Every change of the entries or the names comes through here: what was
    // kept about them no longer holds.
    void ForgetDeclaredIds() {
        ForgetKeptIds();
        mNamesOnce = NamesOnce::eUnknown;
    }
    // The ids a template keeps stand for its values too: a value changed in place,
    // which leaves the names as they are, lets them go.
    void ForgetKeptIds() {
        if (mDeclaredIds) mDeclaredIds = FbxDeclaredIdsHold();
    }
    bool IsFreshInstanceOfRoot() const { return mEntries.IsEmpty() && mTemplate && !mTemplate->mTemplate; }
    FbxPropertyTableEntry* InsertOwnEntry(int32_t id, int32_t parentId);
    FbxPropertyTableEntry* InsertOwnEntryAt(int32_t slot, int32_t id, int32_t parentId);
    // InsertOwnEntryAt, with a new last entry that fits the block made in place.
    // Inline where a value is set or an object's root first connects: those mostly
    // append, and a call would cost as much as the append.
    [[gnu::always_inline]] FbxPropertyTableEntry* PlaceOwnEntry(int32_t slot, int32_t id, int32_t parentId) {
        const int32_t count = mEntries.Count();
        if (slot != count || count >= mEntries.Capacity()) return InsertOwnEntryAt(slot, id, parentId);
        FbxPropertyTableEntry* entry =
            mEntries.Data() + mEntries.AppendWithinCapacity(FbxPropertyTableEntry{
                                  id, parentId, FbxPropertyFlagSet(), nullptr, nullptr, nullptr});
        NoteShapeEdit();
        return entry;
    }
    // This table's entry of the id, made with the parent when there is none.
    FbxPropertyTableEntry* OwnOrNewEntry(int32_t id, int32_t parentId);
    void RemoveOwnEntryAt(int32_t slot);
    void RemoveIfEmpty(int32_t id);
    void TakeDefinition(FbxPropertyTableEntry& entry, FbxPropertyDefinition* definition);
    void DropDefinition(FbxPropertyTableEntry& entry);
    // Atomic so that a count can never go back to a value some cache has seen, not
    // to share tables between threads (one thread at a time: README.md, "Threads").
    static void NoteValueEdit() { sValueEdits.fetch_add(1, std::memory_order_relaxed); }
    static void NoteShapeEdit() { sShapeEdits.fetch_add(1, std::memory_order_relaxed); }
    static void TakeValueCell(FbxPropertyTableEntry& entry, FbxPropertyValueCell* cell);
    void DropValueCell(FbxPropertyTableEntry& entry);
    // A fresh cell for an entry of this table: in the table's own cell room while a
    // place there is free and the value fits, else a block of its own.
    FbxPropertyValueCell* NewCell(FbxValueType code, const void* initial);
    // NewCell for a code made of doubles.
    FbxPropertyValueCell* NewCellOfDoubles(FbxValueType code, const void* initial);
    bool InCellRoom(const FbxPropertyValueCell* cell) const;
    // Ends this table's hold on a cell an entry gave up; its place in the room, if
    // it has one, is free again.
    void ReleaseCell(FbxPropertyValueCell* cell);

    // The chain.
    // The first entry along the chain holding a value cell, with its table.
    // Inline: a write looks for the value it replaces along the chain, mostly found
    // at once in a class template.
    FbxPropertyFound<const FbxPropertyTableEntry> ResolveValueEntry(int32_t id) const {
        for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
            const FbxPropertyTableEntry* entry = table->GetOwnEntry(id);
            if (entry && entry->valueCell) return {entry, table};
        }
        return {};
    }
    const FbxPropertyTableEntry* ChainEntry(int32_t id, const FbxPropertyTable** holder = nullptr) const;
    bool TemplateChainHolds(int32_t id) const;
    void CoverOrphans(int32_t id, int32_t parentId);

    // Structure.
    int32_t AddEntry(int32_t parentId, FbxOwned<FbxPropertyDefinition> definition,
                     FbxOwned<FbxPropertyValueCell> cell, bool withLinkRecord, bool expand);
    void ExpandDataType(int32_t id, const FbxPropertyTable& dataType);
    int32_t NextIdAbove(int32_t id) const;
    int32_t FirstChildAbove(int32_t parentId, int32_t above) const;
    bool IsDescendant(int32_t id, int32_t ancestorId) const;
    int32_t FindChild(int32_t parentId, std::string_view name, const FbxPropertyTable* dataType,
                      FbxNameMatch match) const;
    int32_t IndexedChild(int32_t parentId, std::string_view name, const FbxPropertyTable* dataType,
                         bool anyDataType) const;
    int32_t ScannedChild(int32_t parentId, std::string_view name, const FbxPropertyTable* dataType,
                         FbxNameMatch match) const;
    bool HasDataType(int32_t id, const FbxPropertyTable* dataType) const;

    // Lifecycle.
    void DetachInstance(FbxPropertyTable& instance);
    // Made with an object table's first instance, while memory may still be asked
    // for: the heir, and this table's entries and cells out of the rooms of its
    // object, which cannot change hands.
    void PrepareHeir();
    // Moves the entries, their indexes and the instances to the heir; this
    // table's connections go.
    void HandToHeir();
    void LeaveTemplate();
    FbxPropertyLinkRecord* OwnLinkRecord(int32_t id) const;
    // The id's own record, made when it has none; null, changing nothing, for an
    // id the chain does not hold.
    FbxPropertyLinkRecord* MakeLinkRecord(int32_t id);

    // First, so that it goes last: handles of the table work while it takes its
    // records apart.
    FbxPropertyTableRegistration mKey{this};
    int32_t mInstanceCount = 0;
    FbxDynArray<FbxPropertyTableEntry> mEntries;  // sorted by id
    // Without unique addresses the members after each index fill its padding: every
    // object holds a table, so each byte counts.
    [[no_unique_address]] ChildIndex mChildIndex;
    [[no_unique_address]] NameIndex mNameIndex;
    bool mBatchOpen = false;
    // Bit i set while place i of the cell room holds a cell of an entry, so that a
    // new cell finds its place without a look at the entries. All set while the
    // table goes: the cells it releases then keep their places.
    uint8_t mCellRoomUsed = 0;
    bool mLinkRoomTaken : 1 = false;  // see mLinkRoom
    // An heir that took over (see mHeir) lives for its instances alone and goes
    // with the last of them. A bit beside the one above: the byte is the last the
    // padding has.
    bool mIsHeir : 1 = false;
    // NamesEveryChildOnce, kept until the entries change: resetting an object to
    // its class defaults asks its template on every reset.
    enum class NamesOnce : int8_t { eUnknown, eNo, eYes };
    mutable NamesOnce mNamesOnce = NamesOnce::eUnknown;
    FbxPropertyTable* mTemplate = nullptr;
    // The tables instancing this one, as a list threaded through them.
    FbxPropertyTable* mFirstInstance = nullptr;
    FbxPropertyTable* mPreviousSibling = nullptr;
    FbxPropertyTable* mNextSibling = nullptr;
    FbxObject* mOwner = nullptr;
    FbxPropertyIdCounter* mIdCounter = nullptr;  // shared; see LeaveTemplate
    // An object's table that other tables instance keeps an empty table beside
    // it, an instance of its own template: as it goes, the heir takes what it
    // holds and its place under the instances.
    FbxOwned<FbxPropertyTable> mHeir;
    FbxDeclaredIdsHold mDeclaredIds;
    // Room for the few small values an object sets (a node's translation, rotation
    // and scaling), so that they take no block each. A place is used while one of
    // this table's entries holds the cell in it; no other table ever holds one.
    // Room for the link record of the root property, which carries an object's
    // connections: nearly every object has one. Used once; a record made again
    // after it went takes a block of its own. The record's own header is not
    // public: its size is pinned where the record is built.
    static constexpr size_t kLinkRoomBytes = 248;
    alignas(8) unsigned char mLinkRoom[kLinkRoomBytes];
    static constexpr int32_t kRoomCells = 3;
    static constexpr size_t kRoomCellBytes = 32;
    static constexpr uint8_t kEveryRoomPlace = (1u << kRoomCells) - 1;
    alignas(8) unsigned char mCellRoom[kRoomCells][kRoomCellBytes];

    static std::atomic<uint64_t> sValueEdits;
    static std::atomic<uint64_t> sShapeEdits;
};

}  // namespace vuvuvu
