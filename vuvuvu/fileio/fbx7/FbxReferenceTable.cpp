#include "vuvuvu/fileio/fbx7/FbxReferenceTable.h"

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

FbxReferenceTable::~FbxReferenceTable() {
    for (FbxReferenceEntry* entry : mEntries) FbxDelete(entry);
}

FbxReferenceEntry& FbxReferenceTable::AddEntry(bool external, const char* name, const char* objectName,
                                               const char* documentName, const char* documentPath,
                                               int64_t objectId) {
    FbxReferenceEntry* entry = FbxNew<FbxReferenceEntry>();
    entry->external = external;
    entry->name = name;
    entry->objectName = objectName;
    entry->documentName = documentName;
    entry->documentPath = documentPath;
    entry->objectId = objectId;
    const int32_t index = mEntries.Append(entry);
    mByName.Insert(entry->name, index);
    return *entry;
}

const FbxReferenceEntry* FbxReferenceTable::Find(const char* name) const {
    const auto* node = mByName.Find(name ? name : "");
    return node ? mEntries[node->value] : nullptr;
}

}  // namespace vuvuvu
