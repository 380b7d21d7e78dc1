#include "vuvuvu/objects/FbxPropertyTable.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"
#include "vuvuvu/objects/internal/FbxScratchValue.h"

namespace vuvuvu {
namespace {

constexpr int32_t kFirstEntryCapacity = 4;

// Types whose conversion to themselves is a copy, so a cell of the type compares in place.
bool ComparesInPlace(const FbxPropertyValueCell& cell, FbxValueType type) {
    switch (type) {
        case FbxValueType::Float:
        case FbxValueType::Number:
        case FbxValueType::Vector2:
        case FbxValueType::Vector:
        case FbxValueType::Vector4:
            return cell.Type() == type;
        default:
            return false;
    }
}

// Out of line: the scratch value of a conversion needs a frame that doubles
// compared in place, nearly every check, need not pay for.
[[gnu::noinline]] bool ConvertedCellEquals(const FbxPropertyValueCell& cell, const void* value,
                                           FbxValueType type) {
    if (ComparesInPlace(cell, type)) return TypedValueEquals(cell.Value(), value, type);
    const FbxScratchValue scratch(type);
    return scratch.Get() && cell.Get(scratch.Get(), type) && TypedValueEquals(scratch.Get(), value, type);
}

// Whether the cell's value, converted to the caller's type, equals the caller's
// value. A value that cannot be converted equals nothing. Out of line: inlined,
// it makes the compiler stop inlining elsewhere in this unit (a link record's teardown).
[[gnu::noinline]] bool CellEquals(const FbxPropertyValueCell& cell, const void* value, FbxValueType type) {
    // Doubles compare one by one, as TypedValueEquals does, without the calls.
    if (const int32_t doubles = FbxPropertyValueCell::DoubleCount(type); doubles && cell.Type() == type) {
        const double* held = cell.Doubles();
        const auto* given = static_cast<const double*>(value);
        for (int32_t i = 0; i < doubles; ++i) {
            if (!(held[i] == given[i])) return false;
        }
        return true;
    }
    return ConvertedCellEquals(cell, value, type);
}

// Whether a checked write of the cell's value, read as the type, would store
// nothing: the value cannot be read so, or it equals itself (is no NaN).
bool CopyStoresNothing(const FbxPropertyValueCell& cell, FbxValueType type) {
    if (ComparesInPlace(cell, type)) return TypedValueEquals(cell.Value(), cell.Value(), type);
    const FbxScratchValue scratch(type);
    return scratch.Get() &&
           (!cell.Get(scratch.Get(), type) || TypedValueEquals(scratch.Get(), scratch.Get(), type));
}

}  // namespace

std::atomic<uint64_t> FbxPropertyTable::sValueEdits{1};
std::atomic<uint64_t> FbxPropertyTable::sShapeEdits{1};

FbxPropertyTable::FbxPropertyTable(FbxPropertyTable* templateTable) {
    if (templateTable) {
        if (templateTable->mOwner && !templateTable->mHeir) templateTable->PrepareHeir();
        mTemplate = templateTable;
        mNextSibling = templateTable->mFirstInstance;
        if (mNextSibling) mNextSibling->mPreviousSibling = this;
        templateTable->mFirstInstance = this;
        ++templateTable->mInstanceCount;
        mIdCounter = templateTable->mIdCounter;
        mIdCounter->AddReference();
        return;
    }
    // The counter is ours only once the root is in; until then a failure frees it.
    auto counter = FbxMakeOwned<FbxPropertyIdCounter>();
    mIdCounter = counter.get();
    AddEntry(-1, FbxPropertyDefinition::Create("", FbxValueType{}, nullptr),
             FbxPropertyValueCell::Create(FbxValueType{}, nullptr), false, false);
    (void)counter.release();
}

FbxOwned<FbxPropertyTable> FbxPropertyTable::CreateRootTable(const char* name, FbxValueType code) {
    auto table = FbxMakeOwned<FbxPropertyTable>(nullptr);
    FbxPropertyTableEntry* root = table->OwnEntry(0);
    auto definition = FbxPropertyDefinition::Create(name, code, nullptr);
    auto cell = FbxPropertyValueCell::Create(code, nullptr);
    table->DropDefinition(*root);
    // Taking it may fail (the name index grows): the definition is ours until then.
    table->TakeDefinition(*root, definition.get());
    (void)definition.release();
    table->DropValueCell(*root);
    TakeValueCell(*root, cell.release());
    return table;
}

FbxOwned<FbxPropertyTable> FbxPropertyTable::CreateInstanceTable(FbxPropertyTable& templateTable) {
    return FbxMakeOwned<FbxPropertyTable>(&templateTable);
}

// --- Entries of this table ---

namespace {

// The slot of the first of the count entries, in id order, whose id is not
// below the given one; the last entry's id is not below it.
inline int32_t ScanSlot(const FbxPropertyTableEntry* entries, int32_t count, int32_t id) {
    int32_t low = 0;
    int32_t high = count;
    // An object's few overrides: a scan ends sooner than halving.
    constexpr int32_t kScanLimit = 8;
    if (high <= kScanLimit) {
        while (entries[low].id < id) ++low;
        return low;
    }
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (entries[middle].id < id) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace

int32_t FbxPropertyTable::SearchSlot(int32_t id) const {
    return ScanSlot(mEntries.Data(), mEntries.Count(), id);
}

int32_t FbxPropertyTable::SlotOf(int32_t id) const {
    const int32_t slot = LowerSlot(id);
    return slot < mEntries.Count() && mEntries[slot].id == id ? slot : -1;
}

FbxPropertyTableEntry* FbxPropertyTable::OwnEntry(int32_t id) {
    ForgetDeclaredIds();
    const int32_t slot = SlotOf(id);
    return slot < 0 ? nullptr : &mEntries[slot];
}

const FbxPropertyTableEntry* FbxPropertyTable::SearchOwnEntry(int32_t id) const {
    // One call for the search: a read of an object's value not at its own index
    // (a node's translation) comes here every time.
    const FbxPropertyTableEntry* entries = mEntries.Data();
    const int32_t count = mEntries.Count();
    if (count == 0 || entries[count - 1].id < id) return nullptr;
    const FbxPropertyTableEntry* entry = entries + ScanSlot(entries, count, id);
    return entry->id == id ? entry : nullptr;
}

FbxPropertyTableEntry* FbxPropertyTable::InsertOwnEntry(int32_t id, int32_t parentId) {
    ForgetDeclaredIds();
    const int32_t slot = LowerSlot(id);
    assert(slot == mEntries.Count() || mEntries[slot].id != id);
    return InsertOwnEntryAt(slot, id, parentId);
}

FbxPropertyTableEntry* FbxPropertyTable::OwnOrNewEntry(int32_t id, int32_t parentId) {
    ForgetDeclaredIds();
    const int32_t slot = LowerSlot(id);
    if (slot < mEntries.Count() && mEntries[slot].id == id) return &mEntries[slot];
    return InsertOwnEntryAt(slot, id, parentId);
}

FbxPropertyTableEntry* FbxPropertyTable::InsertOwnEntryAt(int32_t slot, int32_t id, int32_t parentId) {
    // An object connected once with a few values set holds about four entries:
    // room for them at once spares growing the block three times.
    if (mEntries.Capacity() == 0) mEntries.Reserve(kFirstEntryCapacity);
    const FbxPropertyTableEntry entry{id, parentId, FbxPropertyFlagSet(), nullptr, nullptr, nullptr};
    // Objects mostly write their properties in declaration order: ids ascend.
    if (slot == mEntries.Count()) {
        mEntries.Append(entry);
    } else {
        mEntries.InsertAt(slot, entry);
    }
    NoteShapeEdit();
    return &mEntries[slot];
}

void FbxPropertyTable::RemoveOwnEntryAt(int32_t slot) {
    ForgetDeclaredIds();
    FbxPropertyTableEntry& entry = mEntries[slot];
    DropDefinition(entry);
    const FbxPropertyTableEntry gone = entry;
    mEntries.RemoveAt(slot);
    NoteShapeEdit();
    mChildIndex.Remove(ChildKey{gone.parentId, gone.id});
    if (gone.valueCell) {
        NoteValueEdit();
        ReleaseCell(gone.valueCell);
    }
    // Last: disconnecting may let filters look at the tables, which are whole again.
    if (gone.linkRecord) FbxPropertyLinkRecord::Of(gone.linkRecord)->Release();
    if (!TemplateChainHolds(gone.id)) CoverOrphans(gone.id, gone.parentId);
}

void FbxPropertyTable::RemoveIfEmpty(int32_t id) {
    const int32_t slot = SlotOf(id);
    if (slot >= 0 && mEntries[slot].IsEmpty()) RemoveOwnEntryAt(slot);
}

void FbxPropertyTable::TakeDefinition(FbxPropertyTableEntry& entry, FbxPropertyDefinition* definition) {
    assert(!entry.definition && definition);
    ForgetDeclaredIds();
    mNameIndex.Insert(NameKey{entry.parentId, entry.id, definition->NameText()});
    definition->AddReference();
    entry.definition = definition;
}

void FbxPropertyTable::DropDefinition(FbxPropertyTableEntry& entry) {
    if (!entry.definition) return;
    ForgetDeclaredIds();
    mNameIndex.Remove(NameKey{entry.parentId, entry.id, entry.definition->NameText()});
    entry.definition->Release();
    entry.definition = nullptr;
}

void FbxPropertyTable::TakeValueCell(FbxPropertyTableEntry& entry, FbxPropertyValueCell* cell) {
    assert(!entry.valueCell && cell);
    cell->AddReference();
    entry.valueCell = cell;
}

void FbxPropertyTable::DropValueCell(FbxPropertyTableEntry& entry) {
    if (!entry.valueCell) return;
    NoteValueEdit();
    ReleaseCell(entry.valueCell);
    entry.valueCell = nullptr;
}

FbxPropertyValueCell* FbxPropertyTable::NewCell(FbxValueType code, const void* initial) {
    if (const uint32_t free = ~uint32_t(mCellRoomUsed) & kEveryRoomPlace) {
        // The first free place; a cell that does not fit it fits no other either.
        const int32_t place = std::countr_zero(free);
        if (FbxPropertyValueCell* cell =
                FbxPropertyValueCell::CreateIn(mCellRoom[place], kRoomCellBytes, code, initial)) {
            mCellRoomUsed = uint8_t(mCellRoomUsed | (1u << place));
            return cell;
        }
    }
    return FbxPropertyValueCell::Create(code, initial).release();
}

// Inline: an object's first write of a vector makes its cell here, and a call
// would cost as much as building it.
[[gnu::always_inline]] inline FbxPropertyValueCell* FbxPropertyTable::NewCellOfDoubles(FbxValueType code,
                                                                                       const void* initial) {
    assert(FbxPropertyValueCell::DoubleCount(code) != 0);
    const uint32_t free = ~uint32_t(mCellRoomUsed) & kEveryRoomPlace;
    if (!free) return NewCell(code, initial);
    const int32_t place = std::countr_zero(free);
    FbxPropertyValueCell* cell =
        FbxPropertyValueCell::CreateIn(mCellRoom[place], kRoomCellBytes, code, initial);
    if (!cell) return NewCell(code, initial);
    mCellRoomUsed = uint8_t(mCellRoomUsed | (1u << place));
    return cell;
}

void FbxPropertyTable::ReleaseCell(FbxPropertyValueCell* cell) {
    if (InCellRoom(cell)) {
        const auto place =
            (reinterpret_cast<uintptr_t>(cell) - reinterpret_cast<uintptr_t>(mCellRoom)) / kRoomCellBytes;
        mCellRoomUsed = uint8_t(mCellRoomUsed & ~(1u << place));
    }
    cell->Release();
}

bool FbxPropertyTable::InCellRoom(const FbxPropertyValueCell* cell) const {
    const auto address = reinterpret_cast<uintptr_t>(cell);
    const auto room = reinterpret_cast<uintptr_t>(mCellRoom);
    return address - room < sizeof mCellRoom;
}

// --- The chain ---

const FbxPropertyTableEntry* FbxPropertyTable::ChainEntry(int32_t id, const FbxPropertyTable** holder) const {
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        if (const FbxPropertyTableEntry* entry = table->GetOwnEntry(id)) {
            if (holder) *holder = table;
            return entry;
        }
    }
    return nullptr;
}

bool FbxPropertyTable::TemplateChainHolds(int32_t id) const {
    return mTemplate && mTemplate->ChainEntry(id);
}

void FbxPropertyTable::CoverOrphans(int32_t id, int32_t parentId) {
    for (FbxPropertyTable* instance = mFirstInstance; instance; instance = instance->mNextSibling) {
        if (instance->SlotOf(id) >= 0) {
            instance->mChildIndex.Insert(ChildKey{parentId, id});
        } else {
            instance->CoverOrphans(id, parentId);
        }
    }
}

FbxPropertyFound<const FbxPropertyTableEntry> FbxPropertyTable::FindEntry(int32_t id) const {
    FbxPropertyFound<const FbxPropertyTableEntry> found;
    found.record = ChainEntry(id, &found.table);
    return found;
}

FbxPropertyFound<FbxPropertyDefinition> FbxPropertyTable::ResolveDefinition(int32_t id) const {
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        const FbxPropertyTableEntry* entry = table->GetOwnEntry(id);
        if (entry && entry->definition) return {entry->definition, table};
    }
    return {};
}

FbxPropertyFound<FbxPropertyValueCell> FbxPropertyTable::ResolveValue(int32_t id) const {
    const auto [entry, table] = ResolveValueEntry(id);
    return entry ? FbxPropertyFound<FbxPropertyValueCell>{entry->valueCell, table}
                 : FbxPropertyFound<FbxPropertyValueCell>{};
}

FbxPropertyFound<FbxPropertyLink> FbxPropertyTable::ResolveLinkRecord(int32_t id) const {
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        const FbxPropertyTableEntry* entry = table->GetOwnEntry(id);
        if (entry && entry->linkRecord) return {entry->linkRecord, table};
    }
    return {};
}

FbxPropertyFound<const FbxPropertyFlagSet> FbxPropertyTable::ResolveFlags(int32_t id) const {
    FbxPropertyFound<const FbxPropertyFlagSet> found;
    if (const FbxPropertyTableEntry* entry = ChainEntry(id, &found.table)) found.record = &entry->flags;
    return found;
}

FbxPropertyTableEntry* FbxPropertyTable::LocalEntry(int32_t id) {
    if (FbxPropertyTableEntry* own = OwnEntry(id)) return own;
    const FbxPropertyTableEntry* inherited = mTemplate ? mTemplate->ChainEntry(id) : nullptr;
    if (!inherited) return nullptr;
    return InsertOwnEntry(id, inherited->parentId);
}

void FbxPropertyTable::RemoveLocalEntry(int32_t id) {
    const int32_t slot = SlotOf(id);
    if (slot >= 0) RemoveOwnEntryAt(slot);
}

FbxValueType FbxPropertyTable::GetValueType(int32_t id) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition ? definition->ValueType() : FbxValueType{};
}

const char* FbxPropertyTable::GetName(int32_t id) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition ? definition->NameText() : "";
}

// --- Values ---

bool FbxPropertyTable::GetValue(int32_t id, void* out, FbxValueType type) const {
    // The walk of ResolveValueEntry, here: reading values is what users do most.
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        const FbxPropertyTableEntry* entry = table->GetOwnEntry(id);
        if (entry && entry->valueCell) return entry->valueCell->Get(out, type);
    }
    return false;
}

bool FbxPropertyTable::SetValue(int32_t id, const void* value, FbxValueType type, bool check) {
    // One look-up in this table and one walk of the chain below serve the check,
    // the local copy and the place it goes: setting a value is what readers and
    // users do most.
    const int32_t slot = LowerSlot(id);
    FbxPropertyTableEntry* own =
        slot < mEntries.Count() && mEntries[slot].id == id ? &mEntries[slot] : nullptr;
    if (own && own->valueCell) {
        if (check) {
            const FbxPropertyValueCell* inherited = mTemplate ? mTemplate->ResolveValue(id).record : nullptr;
            if (inherited && CellEquals(*inherited, value, type)) {
                LocalValue(id, FbxPropertyLocalMode::eInherit);
                return true;
            }
        }
        NoteValueEdit();
        ForgetKeptIds();
        return own->valueCell->Set(value, type);
    }
    const FbxPropertyTableEntry* found = mTemplate ? mTemplate->ResolveValueEntry(id).record : nullptr;
    if (!found) return false;
    const FbxPropertyValueCell& inherited = *found->valueCell;
    if (check && CellEquals(inherited, value, type)) return false;
    ForgetDeclaredIds();
    // Every entry of an id has the same parent: the holder's gives it without
    // a second walk of the chain.
    FbxPropertyTableEntry* entry = own ? own : PlaceOwnEntry(slot, id, found->parentId);
    const FbxValueType code = inherited.Type();
    if (code == type && FbxPropertyValueCell::DoubleCount(code)) {
        // Doubles of the cell's own type go straight into the new cell.
        TakeValueCell(*entry, NewCellOfDoubles(code, value));
        NoteValueEdit();
        return true;
    }
    // A value of the cell's own type is written whole: the inherited one need
    // not be copied first.
    TakeValueCell(*entry, NewCell(code, code == type ? nullptr : inherited.Value()));
    NoteValueEdit();
    if (entry->valueCell->Set(value, type)) return true;
    // A value that could not be stored leaves no copy of the inherited one behind.
    LocalValue(id, FbxPropertyLocalMode::eInherit);
    return false;
}

bool FbxPropertyTable::InheritsEqualValue(int32_t id, const void* value, FbxValueType type) const {
    const auto [entry, holder] = ResolveValueEntry(id);
    return entry && holder != this && CellEquals(*entry->valueCell, value, type);
}

FbxPropertyValueCell* FbxPropertyTable::LocalValue(int32_t id, FbxPropertyLocalMode mode) {
    const auto [found, holder] = ResolveValueEntry(id);
    FbxPropertyValueCell* cell = found ? found->valueCell : nullptr;
    if (mode == FbxPropertyLocalMode::eMakeLocal) {
        if (holder == this || !cell) return cell;
        FbxPropertyTableEntry* entry = OwnOrNewEntry(id, found->parentId);
        TakeValueCell(*entry, NewCell(cell->Type(), cell->Value()));
        return entry->valueCell;
    }
    if (mode == FbxPropertyLocalMode::eInherit && !(mTemplate && mTemplate->ResolveValue(id).record)) {
        return nullptr;
    }
    if (holder == this) {
        DropValueCell(*OwnEntry(id));
        RemoveIfEmpty(id);
    }
    return nullptr;
}

FbxPropertyValueSource FbxPropertyTable::GetValueSource(int32_t id, FbxPropertyLookupDepth depth) const {
    const auto [cell, holder] = ResolveValue(id);
    if (cell && holder == this) return FbxPropertyValueSource::eLocal;
    // No value anywhere reads as the creating level's: there is nothing set above it.
    if (depth == FbxPropertyLookupDepth::eShallow || !cell) return FbxPropertyValueSource::eInherited;
    const FbxPropertyTable* below = holder->mTemplate;
    return below && below->ResolveValue(id).record ? FbxPropertyValueSource::eLocal
                                                   : FbxPropertyValueSource::eInherited;
}

void FbxPropertyTable::ListValuesToReset(FbxDynArray<int32_t>& ids) const {
    assert(mTemplate && !mTemplate->mTemplate);
    FbxDynArray<int32_t> leftOut;  // ascending: parents come before their children
    int32_t ownSlot = 0;
    for (const FbxPropertyTableEntry& entry : mTemplate->mEntries) {
        if (entry.parentId == -1) continue;
        const FbxValueType code = entry.definition ? entry.definition->ValueType() : FbxValueType{};
        if (code == FbxValueType::Reference ||
            std::binary_search(leftOut.begin(), leftOut.end(), entry.parentId)) {
            leftOut.Append(entry.id);
            continue;
        }
        while (ownSlot < mEntries.Count() && mEntries[ownSlot].id < entry.id) ++ownSlot;
        if (ownSlot < mEntries.Count() && mEntries[ownSlot].id == entry.id && mEntries[ownSlot].valueCell) {
            ids.Append(entry.id);
            continue;
        }
        const FbxPropertyValueCell* cell = entry.valueCell;
        if (cell && TypedValueIsKnown(code) && !CopyStoresNothing(*cell, code)) ids.Append(entry.id);
    }
}

// --- Flags ---

uint32_t FbxPropertyTable::GetFlags(int32_t id) const {
    uint32_t fixed = 0;
    uint32_t word = 0;
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        // A level's fixed bits count where no level above it fixed them.
        if (const FbxPropertyTableEntry* entry = table->GetOwnEntry(id)) {
            const uint32_t mask = entry->flags.MaskWord() & ~fixed;
            word |= entry->flags.FlagWord() & mask;
            fixed |= mask;
        }
    }
    return word;
}

bool FbxPropertyTable::SetFlags(int32_t id, uint32_t bits, bool on) {
    const auto [flags, holder] = ResolveFlags(id);
    if (!flags) return false;
    if (holder == this) {
        FbxPropertyTableEntry* entry = OwnEntry(id);
        entry->flags.Set(bits, on);
        // Compared with what the template chain would give, so that setting a bit
        // back to its inherited state inherits it again at any depth.
        if (mTemplate && mTemplate->ChainEntry(id) &&
            ((mTemplate->GetFlags(id) ^ entry->flags.FlagWord()) & bits) == 0) {
            entry->flags.Unfix(bits);
            if (entry->flags.MaskWord() == 0) LocalFlags(id, FbxPropertyLocalMode::eInherit);
        }
        return true;
    }
    const uint32_t current = GetFlags(id);
    if (on ? (current & bits) == bits : (current & bits) == 0) return true;
    FbxPropertyFlagSet* local = LocalFlags(id, FbxPropertyLocalMode::eMakeLocal);
    if (!local) return false;
    local->Set(bits, on);
    return true;
}

bool FbxPropertyTable::IsFlagInherited(uint32_t bits, FbxPropertyLookupDepth depth, int32_t id) const {
    if (depth == FbxPropertyLookupDepth::eShallow) {
        const FbxPropertyTableEntry* own = GetOwnEntry(id);
        return !own || own->flags.IsInherited(bits);
    }
    // Deep: true when no level but one below this table fixes any of the bits.
    bool levelCounted = false;
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        const FbxPropertyTableEntry* entry = table->GetOwnEntry(id);
        if (!entry || entry->flags.IsInherited(bits)) continue;
        if (table == this || levelCounted) return false;
        levelCounted = true;
    }
    return true;
}

FbxPropertyFlagSet* FbxPropertyTable::LocalFlags(int32_t id, FbxPropertyLocalMode mode) {
    const auto [flags, holder] = ResolveFlags(id);
    if (mode == FbxPropertyLocalMode::eMakeLocal) {
        if (!flags) return nullptr;
        return &LocalEntry(id)->flags;
    }
    if (mode == FbxPropertyLocalMode::eInherit && !TemplateChainHolds(id)) return nullptr;
    if (holder == this) {
        OwnEntry(id)->flags.Clear();
        RemoveIfEmpty(id);
    }
    return nullptr;
}

// --- Shared definition data ---

bool FbxPropertyTable::SetLimit(int32_t id, FbxPropertyLimitSlot slot, const void* value, FbxValueType type) {
    FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition && definition->SetLimit(slot, value, type);
}

bool FbxPropertyTable::GetLimit(int32_t id, FbxPropertyLimitSlot slot, void* out, FbxValueType type) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition && definition->GetLimit(slot, out, type);
}

bool FbxPropertyTable::HasLimit(int32_t id, FbxPropertyLimitSlot slot) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition && definition->HasLimit(slot);
}

int32_t FbxPropertyTable::AddEnumItem(int32_t id, const char* text, bool knownNew) {
    FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition ? definition->AddEnumItem(text, knownNew) : -1;
}

int32_t FbxPropertyTable::GetEnumCount(int32_t id) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition ? definition->EnumCount() : 0;
}

const char* FbxPropertyTable::GetEnumItem(int32_t id, int32_t index) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition ? definition->EnumItem(index) : nullptr;
}

const char* FbxPropertyTable::GetLabel(int32_t id) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition ? definition->LabelText() : "";
}

bool FbxPropertyTable::SetLabel(int32_t id, const char* text) {
    FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    if (!definition) return false;
    definition->SetLabel(text);
    return true;
}

int32_t FbxPropertyTable::GetUserTag(int32_t id) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition ? definition->UserTag() : 0;
}

bool FbxPropertyTable::SetUserTag(int32_t id, int32_t tag) {
    FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    if (!definition) return false;
    definition->SetUserTag(tag);
    return true;
}

void* FbxPropertyTable::GetAttachedData(int32_t id) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    return definition ? definition->AttachedData() : nullptr;
}

bool FbxPropertyTable::SetAttachedData(int32_t id, void* data) {
    FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    if (!definition) return false;
    definition->SetAttachedData(data);
    return true;
}

}  // namespace vuvuvu
