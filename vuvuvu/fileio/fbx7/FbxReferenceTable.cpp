#include "vuvuvu/fileio/fbx7/FbxReferenceTable.h"

#include "vuvuvu/base/FbxMemory.h"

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
    const int32_t index = mEntries.Count();
    mByName.Insert(entry->name, index);
    mEntries.Append(std::move(owned));
    return *entry;
}

const FbxReferenceEntry* FbxReferenceTable::Find(const char* name) const {
    const auto* node = mByName.Find(name ? name : "");
    return node ? mEntries[node->value] : nullptr;
}

}  // namespace vuvuvu
