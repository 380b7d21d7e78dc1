/*
 * Turns the class table into records, indexes them by name and by (type name, subtype), and takes
 * it all down again. RegisterClasses flattens the row sets into one sorted list and walks it, so a
 * parent's handle is filled before a child's row reads it. Each record is owned by one array,
 * while the name order and the type trees hold bare pointers into it. UnregisterClasses therefore
 * runs the undo steps first, then nulls the handles and clears the names, and frees the records
 * last.
 */
#include "vuvuvu/objects/FbxClassRegistry.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {
namespace {

int CompareTexts(const char* a, const char* b) {
    return std::strcmp(a ? a : "", b ? b : "");
}

// One row or step of the table, in the order registration walks them: by place,
// at one place the row before the steps that follow it, and otherwise in the
// order the table holds them.
struct TableEntry {
    // The numbers take part in the sort: a row must stay below a step so that it comes first at a
    // shared place.
    enum class Kind : int32_t { eRow = 0, eStep = 1 };

    int32_t place;
    Kind kind;
    // The entry's index before sorting. std::sort does not keep equal elements in order, so this
    // breaks the tie.
    int32_t sequence;
    // Points at an FbxClassRow or an FbxClassTableStep in the table's own data; kind tells which
    // cast is right.
    const void* item;

    // For example, the row at 35 comes before a step after 35, and both come before the row at 36.
    bool operator<(const TableEntry& other) const {
        if (place != other.place) return place < other.place;
        if (kind != other.kind) return kind < other.kind;
        return sequence < other.sequence;
    }
};

}  // namespace

// The subtype decides only between equal type names, so the classes of one type name lie together
// in the tree.
int FbxClassTypeTree::ByPair::Compare(const Key& node, const Pair& pair) {
    const int byType = CompareTexts(node.typeName.Text(), pair.typeName);
    return byType != 0 ? byType : CompareTexts(node.subtype.Text(), pair.subtype);
}

FbxClassHandle FbxClassTypeTree::FindClassByTypeAndSubtype(const char* typeName, const char* subtype) const {
    const auto* node = mTree.Find(Pair{typeName, subtype});
    return FbxClassHandle(node ? node->value : nullptr);
}

// Takes the class's own type name, not an inherited one, which would enter the class under its
// ancestor's type name.
bool FbxClassTypeTree::Add(FbxClassHandle handle) {
    return mTree.Insert(Pair{handle.FileTypeName(false), handle.Subtype()}, handle.Info()).inserted;
}

// Serves lookups by text; the overload below serves insertion of a record. Both must order alike,
// or Find would miss records that Insert placed.
int FbxClassRegistry::ByName::Compare(const FbxClassInfo* node, const char* name) {
    return CompareTexts(FbxClassHandle(const_cast<FbxClassInfo*>(node)).Name(), name);
}

int FbxClassRegistry::ByName::Compare(const FbxClassInfo* node, const FbxClassInfo* other) {
    return Compare(node, FbxClassHandle(const_cast<FbxClassInfo*>(other)).Name());
}

FbxClassRegistry::~FbxClassRegistry() {
    // Only the tree's nodes refer to records here; they go before the records.
    mNames.Clear();
}

FbxClassRegistry& FbxClassRegistry::Get() {
    static FbxClassRegistry registry;
    return registry;
}

FbxClassHandle FbxClassRegistry::AddClassRecord(FbxClassTypeTree& types, const char* className,
                                                FbxClassHandle parent, FbxClassAllocator allocator,
                                                const char* typeName, const char* subtype) {
    FbxOwned<FbxClassInfo> record =
        FbxMakeOwned<FbxClassInfo>(className, parent.Info(), allocator, typeName, subtype);
    // Taken before the move below, which hands the record over to the array.
    const FbxClassHandle handle(record.get());
    mRecords.Append(std::move(record));
    // Refused when the name is taken; the record then stays owned and can still be reached through
    // RecordAt.
    mNames.Insert(handle.Info());
    // Only a null type name keeps the class out; an empty text is entered as a pair of its own.
    if (typeName) types.Add(handle);
    return handle;
}

FbxClassHandle FbxClassRegistry::FindOrAddClassRecord(FbxClassTypeTree& types, const char* className,
                                                      FbxClassHandle parent, FbxClassAllocator allocator,
                                                      const char* typeName, const char* subtype) {
    const FbxClassHandle named = FindClassByName(className);
    // A null text equals an empty one here, so a record made without a subtype matches a request
    // for "". On any difference a second record is made, and the name keeps reaching the first.
    if (!named || named.Parent().Info() != parent.Info() || named.Allocator() != allocator ||
        CompareTexts(named.FileTypeName(false), typeName) != 0 || CompareTexts(named.Subtype(), subtype) != 0)
        return AddClassRecord(types, className, parent, allocator, typeName, subtype);
    // The record may come from another manager's registration, so this tree may not hold it yet; a
    // taken pair is left as it is.
    if (typeName) types.Add(named);
    return named;
}

FbxClassHandle FbxClassRegistry::FindClassByName(const char* name) const {
    const auto* node = mNames.Find(name);
    return FbxClassHandle(node ? node->key : nullptr);
}

FbxClassHandle FbxClassRegistry::NextClass(FbxClassHandle handle) const {
    if (handle.IsNull()) {
        const auto* first = mNames.First();
        return FbxClassHandle(first ? first->key : nullptr);
    }
    auto* node = mNames.Find(handle.Name());
    // The name may lead to a different record when this one was added under a taken name; going on
    // from there would step from the wrong class.
    if (!node || node->key != handle.Info()) return FbxClassHandle();
    const auto* next = decltype(mNames)::Next(node);
    return FbxClassHandle(next ? next->key : nullptr);
}

FbxClassHandle FbxClassRegistry::RecordAt(int32_t index) const {
    return index >= 0 && index < mRecords.Count() ? FbxClassHandle(mRecords[index]) : FbxClassHandle();
}

FbxClassHandle FbxClassRegistry::OverrideClassAllocator(FbxClassHandle handle, FbxClassAllocator allocator) {
    handle.SetAllocator(allocator);
    return handle;
}

void FbxClassRegistry::RegisterRow(FbxClassTypeTree& types, const FbxClassRow& row) {
    assert(row.handle);
    // A parent's row has an earlier place, so its handle is filled by now.
    assert(!row.parent || !row.parent->IsNull());
    const FbxClassHandle parent = row.parent ? *row.parent : FbxClassHandle();
    const FbxClassHandle handle =
        AddClassRecord(types, row.className, parent, row.allocator, row.typeName, row.subtype);
    // Without a prefix the record's own stays empty, so NamePrefix looks to the ancestors.
    if (row.namePrefix) handle.SetNamePrefix(row.namePrefix);
    // Remembered so that UnregisterClasses can null this static handle before its record is freed.
    mFilledHandles.Append(row.handle);
    *row.handle = handle;
}

void FbxClassRegistry::RegisterClasses(FbxClassTypeTree& types, const FbxClassTable& table) {
    FbxDynArray<TableEntry> entries;
    for (int32_t s = 0; s < table.RowSetCount(); ++s) {
        const FbxClassRowSet& set = table.RowSetAt(s);
        for (const FbxClassRow& row : set.rows) {
            assert(row.place >= FbxClassTable::kProgramPlace && row.place <= FbxClassTable::kPlaceCount);
            // Place 0 would sort first, so a program's row is moved to 100, behind the 99 built-in
            // places and the steps after them.
            const int32_t place =
                row.place == FbxClassTable::kProgramPlace ? FbxClassTable::kPlaceCount + 1 : row.place;
            entries.Append({place, TableEntry::Kind::eRow, entries.Count(), &row});
        }
        for (const FbxClassTableStep& step : set.steps) {
            entries.Append({step.afterPlace, TableEntry::Kind::eStep, entries.Count(), &step});
        }
    }
    std::sort(entries.begin(), entries.end());

    for (int32_t i = 0; i < entries.Count(); ++i) {
        const TableEntry& entry = entries[i];
        if (entry.kind == TableEntry::Kind::eRow) {
            // After sorting, two rows at one place are neighbours, so comparing with the previous
            // entry finds a duplicate. Program rows all share place 100 and are exempt.
            assert(i == 0 || entries[i - 1].kind != TableEntry::Kind::eRow ||
                   entries[i - 1].place != entry.place || entry.place > FbxClassTable::kPlaceCount);
            RegisterRow(types, *static_cast<const FbxClassRow*>(entry.item));
        } else {
            const auto& step = *static_cast<const FbxClassTableStep*>(entry.item);
            if (step.undo) mUndoSteps.Append(step.undo);
            // By now the rows with places up to afterPlace are registered, so the step can look
            // their classes up.
            if (step.run) step.run(*this, types);
        }
    }
}

void FbxClassRegistry::UnregisterClasses() {
    // Runs while handles and records are still intact, so an undo function can use them.
    for (int32_t i = mUndoSteps.Count(); i-- > 0;) mUndoSteps[i]();
    mUndoSteps.Free();
    // A handle that outlived its record would point at freed memory; the next
    // registration fills it again.
    for (FbxClassHandle* handle : mFilledHandles) handle->Reset();
    mFilledHandles.Free();
    // The nodes point at the records and must go before them.
    mNames.Clear();
    mRecords.Clear();
}

}  // namespace vuvuvu
