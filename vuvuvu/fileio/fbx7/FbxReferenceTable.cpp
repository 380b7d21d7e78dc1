/*
 * Keeps the references a file makes to objects by name, and later binds them to real objects.
 * Entries are added one at a time into a list, with a map from entry name to list position beside
 * it. Resolving walks a document and the documents nested in it, and fills in the entries whose
 * document path and object name match a member. Asking whether everything is resolved makes sense
 * only after that walk. The map stores positions, so entries must not be reordered or removed
 * without rebuilding it.
 */
#include "vuvuvu/fileio/fbx7/FbxReferenceTable.h"

#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxDocument.h"

namespace vuvuvu {

FbxReferenceEntry& FbxReferenceTable::AddEntry(bool external, const char* name, const char* objectName,
                                               const char* documentName, const char* documentPath,
                                               int64_t objectId) {
    FbxOwningArray<FbxReferenceEntry>::Owned owned(FbxNew<FbxReferenceEntry>());
    FbxReferenceEntry* entry = owned.get();
    entry->external = external;
    entry->name = name;
    entry->objectName = objectName;
    entry->documentName = documentName;
    entry->documentPath = documentPath;
    entry->objectId = objectId;
    // Room first, so the entry is never listed without its name index.
    mEntries.ReserveOneMore();
    // The count before the append is the position the entry is about to take, so the map and the
    // list agree.
    const int32_t index = mEntries.Count();
    mByName.Insert(entry->name, index);
    mEntries.Append(std::move(owned));
    return *entry;
}

const FbxReferenceEntry* FbxReferenceTable::Find(const char* name) const {
    // A null name is looked up as the empty string.
    const auto* node = mByName.Find(name ? name : "");
    return node ? mEntries[node->value] : nullptr;
}

namespace {

// The names of the documents that own the document, outermost first, each followed
// by "::", then its own name.
FbxCharString DocumentPathOf(const FbxObject& document) {
    FbxCharString path(document.GetName());
    // For a document C inside B inside A, the path grows from "C" to "B::C" to "A::B::C".
    for (FbxObject* owner = document.FindOwningDocument(); owner; owner = owner->FindOwningDocument()) {
        FbxCharString outer(owner->GetName());
        outer += "::";
        outer += path;
        path = outer;
    }
    return path;
}

}  // namespace

// Both returns give 0, so the outcome shows only in the entries themselves.
int32_t FbxReferenceTable::ResolveInDocument(FbxObject* document, FbxObject* other, bool library) {
    if (!document || !other) return 0;
    const bool external = library || document->FindRootDocument() != other->FindRootDocument();
    const FbxCharString path = DocumentPathOf(*other);
    // Only the entries of this path are compared with the members, by object name;
    // entries of one name are chained from the map's first one.
    FbxRedBlackMap<FbxCharString, int32_t> firstByName;
    FbxDynArray<int32_t> nextOfName;
    nextOfName.Resize(mEntries.Count());
    // Walking backwards leaves each chain in list order. If entries 1 and 4 share an object name,
    // 4 goes into the map first; then 1 replaces it as the head, with nextOfName[1] = 4 and
    // nextOfName[4] = -1 as the end.
    for (int32_t i = mEntries.Count() - 1; i >= 0; --i) {
        nextOfName[i] = -1;
        if (!(mEntries[i]->documentPath == path)) continue;
        auto inserted = firstByName.Insert(mEntries[i]->objectName, i);
        if (!inserted.inserted) {
            nextOfName[i] = inserted.node->value;
            inserted.node->value = i;
        }
    }
    for (int32_t m = 0; m < other->GetSourceObjectCount(); ++m) {
        FbxObject* member = other->GetSourceObject(m);
        // The recursion comes before the empty-map test, because a nested document has a path of
        // its own and may have entries even when this one has none.
        if (dynamic_cast<FbxDocument*>(member)) ResolveInDocument(document, member, library);
        if (firstByName.Count() == 0) continue;
        const auto* first = firstByName.Find(member->GetNameWithPrefix());
        for (int32_t i = first ? first->value : -1; i >= 0; i = nextOfName[i]) {
            mEntries[i]->resolved = member;
            mEntries[i]->external = external;
        }
    }
    return 0;
}

bool FbxReferenceTable::AllResolved() const {
    for (int32_t i = 0; i < mEntries.Count(); ++i) {
        // Entries not marked external may stay unresolved, and an empty table passes.
        if (mEntries[i]->external && !mEntries[i]->resolved) return false;
    }
    return true;
}

}  // namespace vuvuvu
