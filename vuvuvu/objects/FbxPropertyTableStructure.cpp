// Ids, parents and names of a property table: adding properties, the walks over
// children and descendants, and the lookups by name and by path.

#include <cassert>
#include <climits>
#include <cstring>
#include <utility>

#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

namespace vuvuvu {
namespace {

// Bytes compare as unsigned characters, as strcmp does.
int CompareText(const char* text, std::string_view name) {
    // A shorter text ends in a zero byte, which is below any other, so "ab" against "abc" gives -1
    // at i = 2. The name must hold no zero byte itself, or the loop could run past the end of
    // text.
    for (size_t i = 0; i < name.size(); ++i) {
        const auto have = static_cast<unsigned char>(text[i]);
        const auto want = static_cast<unsigned char>(name[i]);
        if (have != want) return have < want ? -1 : 1;  // also when text ends first
    }
    // The name is a prefix of text by now, so a text that goes on sorts after it: "abc" against
    // "ab" gives 1.
    return text[name.size()] == '\0' ? 0 : 1;
}

// Changes only A to Z and ignores the locale; bytes of 128 and up, as in UTF-8 letters, must match
// exactly.
unsigned char LowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Tells equality only, not an order, so it serves the scan over children and not the name index,
// which is sorted by case.
bool EqualIgnoringCase(const char* text, std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (text[i] == '\0') return false;
        if (LowerAscii(static_cast<unsigned char>(text[i])) !=
            LowerAscii(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return text[name.size()] == '\0';
}

// Compares instead of subtracting, since a - b could overflow: IndexedChild looks up with
// INT32_MIN as the id.
int CompareIds(int32_t a, int32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The first node whose key is not below the lookup key, or null.
template <typename Order, typename Map, typename Lookup>
typename Map::Node* LowerBound(const Map& map, const Lookup& key) {
    // Keeps the last node that was not below the key while going left for an earlier one. With
    // keys 3, 5, 9, root 5 and lookup 4, it keeps 5, goes left to 3, finds that below with nothing
    // to its right, and returns 5.
    typename Map::Node* best = nullptr;
    FbxRedBlackLinks* node = map.Root();
    while (node) {
        auto* candidate = static_cast<typename Map::Node*>(node);
        if (Order::Compare(candidate->key, key) < 0) {
            node = node->right;
        } else {
            best = candidate;
            node = node->left;
        }
    }
    return best;
}

}  // namespace

// Puts the children of one parent side by side in id order, so the next child after id n is the
// lower bound of {parent, n + 1}.
int FbxPropertyTable::ChildKeyOrder::Compare(const ChildKey& node, const ChildKey& key) {
    const int byParent = CompareIds(node.parentId, key.parentId);
    return byParent != 0 ? byParent : CompareIds(node.id, key.id);
}

// The id comes last so that children of one parent with the same name can all be in the index, the
// lowest id first.
int FbxPropertyTable::NameKeyOrder::Compare(const NameKey& node, const NameKey& key) {
    const int byParent = CompareIds(node.parentId, key.parentId);
    if (byParent != 0) return byParent;
    const int byName = std::strcmp(node.name, key.name);
    return byName != 0 ? byName : CompareIds(node.id, key.id);
}

// Must sort exactly as the overload for two nodes does, or LowerBound would turn the wrong way.
// The looked-up name needs no zero at its end, so a piece cut from a path can be passed as it is.
int FbxPropertyTable::NameKeyOrder::Compare(const NameKey& node, const NameLookup& key) {
    const int byParent = CompareIds(node.parentId, key.parentId);
    if (byParent != 0) return byParent;
    const int byName = CompareText(node.name, key.name);
    return byName != 0 ? byName : CompareIds(node.id, key.id);
}

// --- Adding properties ---

int32_t FbxPropertyTable::AddTypedChild(int32_t parentId, const char* name,
                                        const FbxPropertyTable* dataType) {
    if (!dataType || !ChainEntry(parentId)) return -1;
    // The value cell takes its type from property 0 of the data type. AddEntry then copies the
    // children of the data type under the new property.
    return AddEntry(parentId, FbxPropertyDefinition::Create(name, FbxValueType{}, dataType),
                    FbxPropertyValueCell::Create(dataType->GetValueType(0), nullptr), false, true);
}

int32_t FbxPropertyTable::AddCodedChild(int32_t parentId, const char* name, FbxValueType code) {
    if (!ChainEntry(parentId)) return -1;
    return AddEntry(parentId, FbxPropertyDefinition::Create(name, code, nullptr),
                    FbxPropertyValueCell::Create(code, nullptr), false, true);
}

// Takes over both records and returns the new id, or -1 when the ids have run out. The parent is
// not checked here: AddTypedChild and AddCodedChild do that first, and ExpandDataType passes an id
// just added.
int32_t FbxPropertyTable::AddEntry(int32_t parentId, FbxOwned<FbxPropertyDefinition> definition,
                                   FbxOwned<FbxPropertyValueCell> cell, bool withLinkRecord, bool expand) {
    if (mIdCounter->nextId == INT32_MAX) return -1;  // ids are never reused
    ForgetDeclaredIds();
    const int32_t id = mIdCounter->nextId;
    // Ids only grow, across the template and every table sharing its counter, so
    // a new one goes after every entry of this table.
    assert(mEntries.IsEmpty() || mEntries[mEntries.Count() - 1].id < id);

    // Everything that can fail comes before the entry is in, so a failure leaves
    // the table as it was and frees the fresh records.
    if (mEntries.Count() == mEntries.Capacity())
        mEntries.Reserve(mEntries.Count() < 4 ? 4 : mEntries.Count() * 2);
    FbxOwned<FbxPropertyLinkRecord> link;
    if (withLinkRecord) link = FbxMakeOwned<FbxPropertyLinkRecord>(this, id);
    mChildIndex.Insert(ChildKey{parentId, id});
    // If the name index fails to take its key, this removes the child key again, so that the walks
    // never meet a child without an entry. The name key is the last step that needs undoing, so
    // the guard is disarmed right after it.
    struct UndoChildKey {
        ChildIndex& index;
        ChildKey key;
        bool armed = true;
        ~UndoChildKey() {
            if (armed) index.Remove(key);
        }
    } undoChildKey{mChildIndex, ChildKey{parentId, id}};
    // A property without a definition gets no name key, so the name index can hold fewer nodes
    // than mEntries; NamesEveryChildOnce relies on that difference.
    if (definition) mNameIndex.Insert(NameKey{parentId, id, definition->NameText()});
    undoChildKey.armed = false;

    FbxPropertyTableEntry entry{
        id, parentId, FbxPropertyFlagSet::AllFixed(0), definition.release(), cell.release(), link.release()};
    // The entry holds bare pointers after the releases above, so the table counts itself as a
    // holder of each record here.
    if (entry.definition) entry.definition->AddReference();
    if (entry.valueCell) entry.valueCell->AddReference();
    if (entry.linkRecord) FbxPropertyLinkRecord::Of(entry.linkRecord)->AddReference();
    // Appending in id order keeps mEntries sorted, which lets GetIdCount read the highest id from
    // the last entry.
    mEntries.Append(entry);
    // The counter moves only once the entry is in, so a failure before this uses up no id.
    ++mIdCounter->nextId;
    NoteShapeEdit();

    // The children come after their parent is in: they need its id, and the walks rely on children
    // having larger ids than their parent.
    if (expand && entry.definition && entry.definition->DataType()) {
        ExpandDataType(id, *entry.definition->DataType());
    }
    return id;
}

// Copies only the direct children of property 0. Deeper levels come from AddEntry, which expands
// each child by that child's own data type and so calls back into this method.
void FbxPropertyTable::ExpandDataType(int32_t id, const FbxPropertyTable& dataType) {
    for (int32_t child = dataType.GetFirstChild(0); child != -1; child = dataType.GetNextSibling(child)) {
        const FbxPropertyDefinition* definition = dataType.ResolveDefinition(child).record;
        const FbxPropertyValueCell* cell = dataType.ResolveValue(child).record;
        // The new child's link record stands for the new child in this table; the
        // data type's own connections are not copied.
        const bool linked = dataType.ResolveLinkRecord(child).record != nullptr;
        AddEntry(id, definition ? definition->CopyNameAndType() : nullptr, cell ? cell->Clone() : nullptr,
                 linked, true);
    }
}

// --- Declarations ---

FbxDeclaredIdsHold FbxDeclaredIdsHold::Make(const void* key, const int32_t* ids, int32_t count) {
    // The ids are copied, while the key is kept as a bare address that RecallDeclaredIds compares
    // but does not read through.
    FbxDeclaredIdsHold made(FbxNew<FbxDeclaredIds>());
    made.mIds->key = key;
    made.mIds->ids.Reserve(count);
    for (int32_t i = 0; i < count; ++i) made.mIds->ids.Append(ids[i]);
    return made;
}

FbxDeclaredIdsHold FbxPropertyTable::RecallDeclaredIds(const void* key, int32_t count) const {
    FbxDeclaredIdsHold recalled = RecallDeclaredIds(key);
    // A list kept under the same key with another length is turned down, so the caller gets
    // exactly count ids or an empty hold.
    return recalled.Count() == count ? recalled : FbxDeclaredIdsHold();
}

FbxDeclaredIdsHold FbxPropertyTable::RecallDeclaredIds(const void* key) const {
    if (!IsFreshInstanceOfRoot()) return FbxDeclaredIdsHold();
    FbxDeclaredIds* kept = mTemplate->mDeclaredIds.get();
    if (!kept || kept->key != key) return FbxDeclaredIdsHold();
    return FbxDeclaredIdsHold(kept);
}

void FbxPropertyTable::KeepDeclaredIds(const FbxDeclaredIdsHold& ids) {
    if (!IsFreshInstanceOfRoot()) return;
    // Kept on the template, not on this table, so that another table made from the same template
    // can recall the ids. There is room for one list; a new one replaces it.
    mTemplate->mDeclaredIds = ids;
}

// --- Walks ---

int32_t FbxPropertyTable::NextIdAbove(int32_t id) const {
    // Takes the smallest id above the given one over this table and its templates. If this table
    // holds 12 and 15 and its template 3 and 9, the ids after 3 are 9, 12, 15; an id held by
    // several tables comes out once.
    int32_t next = -1;
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        // For INT32_MAX, id + 1 would overflow, so the slot past the end stands for "nothing
        // above".
        const int32_t slot = id == INT32_MAX ? table->mEntries.Count() : table->LowerSlot(id + 1);
        if (slot < table->mEntries.Count()) {
            const int32_t candidate = table->mEntries[slot].id;
            if (next == -1 || candidate < next) next = candidate;
        }
    }
    return next;
}

int32_t FbxPropertyTable::NextId(int32_t id) const {
    // A negative id starts the walk above 0, so property 0 itself is not reported.
    return NextIdAbove(id < 0 ? 0 : id);
}

// One past the highest id, not the number of properties: ids 0, 1 and 7 give 8. Gaps arise because
// other tables draw from the same counter.
int32_t FbxPropertyTable::GetIdCount() const {
    int32_t count = 0;
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        const int32_t entries = table->mEntries.Count();
        if (entries > 0 && table->mEntries[entries - 1].id + 1 > count)
            count = table->mEntries[entries - 1].id + 1;
    }
    return count;
}

int32_t FbxPropertyTable::GetParent(int32_t id) const {
    const FbxPropertyTableEntry* entry = ChainEntry(id);
    return entry ? entry->parentId : -1;
}

int32_t FbxPropertyTable::FirstChildAbove(int32_t parentId, int32_t above) const {
    if (above == INT32_MAX) return -1;
    int32_t first = -1;
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        // The lower bound may already belong to another parent: after the last child of parent 3
        // it can land on a child of parent 4, hence the test of parentId.
        const ChildIndex::Node* node =
            LowerBound<ChildKeyOrder>(table->mChildIndex, ChildKey{parentId, above + 1});
        if (node && node->key.parentId == parentId && (first == -1 || node->key.id < first))
            first = node->key.id;
    }
    return first;
}

int32_t FbxPropertyTable::GetFirstChild(int32_t id) const {
    if (id == -1 || !ChainEntry(id)) return -1;
    // Children have larger ids than their parent, so searching above the parent's own id misses
    // none.
    return FirstChildAbove(id, id);
}

int32_t FbxPropertyTable::GetNextSibling(int32_t id) const {
    const FbxPropertyTableEntry* entry = ChainEntry(id);
    if (!entry || entry->parentId == -1) return -1;
    return FirstChildAbove(entry->parentId, id);
}

bool FbxPropertyTable::IsDescendant(int32_t id, int32_t ancestorId) const {
    const FbxPropertyTableEntry* entry = ChainEntry(id);
    if (!entry) return false;
    // For property 0 no climb is needed: whatever has a parent lies below it.
    if (ancestorId <= 0) return entry->parentId != -1;
    // Parents have smaller ids than their children, so a parent below the ancestor
    // ends the climb.
    for (int32_t parent = entry->parentId; parent >= ancestorId;) {
        if (parent == ancestorId) return true;
        const FbxPropertyTableEntry* parentEntry = ChainEntry(parent);
        if (!parentEntry) return false;
        parent = parentEntry->parentId;
    }
    return false;
}

int32_t FbxPropertyTable::GetFirstDescendant(int32_t id) const {
    if (id == -1) return -1;
    return GetNextDescendant(id, id);
}

int32_t FbxPropertyTable::GetNextDescendant(int32_t ancestorId, int32_t id) const {
    // Descendants of a property have larger ids than it.
    int32_t from = id < ancestorId && ancestorId > 0 ? ancestorId : id;
    // Goes through the ids in ascending order, not branch by branch, and climbs from each
    // candidate. If 5 is under 2, 6 under 3 and 7 under 5, the descendants of 2 come as 5, then 7.
    for (int32_t next = NextIdAbove(from); next != -1; next = NextIdAbove(next)) {
        if (IsDescendant(next, ancestorId)) return next;
    }
    return -1;
}

// --- Lookups by name ---

bool FbxPropertyTable::HoldsDefinitions() const {
    // Looks at this table's own entries only, not at those of its templates.
    for (const FbxPropertyTableEntry& entry : mEntries) {
        if (entry.definition) return true;
    }
    return false;
}

bool FbxPropertyTable::NamesEveryChildOnce() const {
    if (mNamesOnce != NamesOnce::eUnknown) return mNamesOnce == NamesOnce::eYes;
    // Stored before the checks, so that each early return leaves "no" as the remembered answer.
    mNamesOnce = NamesOnce::eNo;
    if (mNameIndex.Count() != mEntries.Count()) return false;
    const NameIndex::Node* previous = nullptr;
    for (const NameIndex::Node& node : mNameIndex) {
        // Equal names of one parent sit side by side in the index.
        if (previous && previous->key.parentId == node.key.parentId &&
            std::strcmp(previous->key.name, node.key.name) == 0) {
            return false;
        }
        previous = &node;
    }
    mNamesOnce = NamesOnce::eYes;
    return true;
}

bool FbxPropertyTable::HasDataType(int32_t id, const FbxPropertyTable* dataType) const {
    const FbxPropertyDefinition* definition = ResolveDefinition(id).record;
    // A null dataType matches a property whose definition has no data type, not any property.
    return definition && definition->DataType() == dataType;
}

int32_t FbxPropertyTable::IndexedChild(int32_t parentId, std::string_view name,
                                       const FbxPropertyTable* dataType, bool anyDataType) const {
    int32_t best = -1;
    for (const FbxPropertyTable* table = this; table; table = table->mTemplate) {
        // INT32_MIN sorts before every id, so the search starts at the lowest id of that name.
        for (NameIndex::Node* node =
                 LowerBound<NameKeyOrder>(table->mNameIndex, NameLookup{parentId, INT32_MIN, name});
             node && node->key.parentId == parentId && CompareText(node->key.name, name) == 0;
             node = NameIndex::Next(node)) {
            // Equal names follow in ascending id order, so nothing further in this table can beat
            // the best found so far.
            if (best != -1 && node->key.id >= best) break;
            if (anyDataType || HasDataType(node->key.id, dataType)) {
                best = node->key.id;
                break;
            }
        }
    }
    return best;
}

int32_t FbxPropertyTable::ScannedChild(int32_t parentId, std::string_view name,
                                       const FbxPropertyTable* dataType, FbxNameMatch match) const {
    // Children come in id order across the chain, so the first match has the lowest id, as in
    // IndexedChild.
    for (int32_t child = FirstChildAbove(parentId, parentId); child != -1;
         child = FirstChildAbove(parentId, child)) {
        const FbxPropertyDefinition* definition = ResolveDefinition(child).record;
        if (!definition || (dataType && definition->DataType() != dataType)) continue;
        const bool same = match == FbxNameMatch::eExact ? CompareText(definition->NameText(), name) == 0
                                                        : EqualIgnoringCase(definition->NameText(), name);
        if (same) return child;
    }
    return -1;
}

int32_t FbxPropertyTable::FindChild(int32_t parentId, std::string_view name, const FbxPropertyTable* dataType,
                                    FbxNameMatch match) const {
    if (IsBatchOpen()) {
        // A batch answers from the name index alone: exact names, no scan on a miss.
        const int32_t indexed = IndexedChild(parentId, name, nullptr, true);
        // The index gives only the lowest id of that name. If 4 and 9 share the name and only 9
        // has the data type, the scan finds 9.
        if (indexed == -1 || !dataType || HasDataType(indexed, dataType)) return indexed;
        return ScannedChild(parentId, name, dataType, match);
    }
    // The index sorts "Foo" and "foo" apart, so a match that ignores case has to scan.
    if (match == FbxNameMatch::eExact) return IndexedChild(parentId, name, dataType, dataType == nullptr);
    return ScannedChild(parentId, name, dataType, match);
}

int32_t FbxPropertyTable::FindChild(int32_t parentId, const char* name, const FbxPropertyTable* dataType,
                                    FbxNameMatch match) const {
    // A string_view must not be built from a null pointer, so a null name is looked up as the
    // empty name.
    return FindChild(parentId, std::string_view(name ? name : ""), dataType, match);
}

int32_t FbxPropertyTable::FindByPath(int32_t startId, const char* path, const FbxPropertyTable* dataType,
                                     FbxNameMatch match, const char* separators) const {
    std::string_view rest(path ? path : "");
    int32_t id = startId;
    if (separators && *separators) {
        // Each character of separators cuts by itself. With "|", the path "a|b|c" finds a, then b
        // under it, both of any data type; only c must have dataType. An empty piece, as in
        // "a||b", is looked up as an empty name.
        for (size_t cut = rest.find_first_of(separators); cut != std::string_view::npos;
             cut = rest.find_first_of(separators)) {
            id = FindChild(id, rest.substr(0, cut), nullptr, match);
            if (id == -1) return -1;
            rest.remove_prefix(cut + 1);
        }
    }
    return FindChild(id, rest, dataType, match);
}

}  // namespace vuvuvu
