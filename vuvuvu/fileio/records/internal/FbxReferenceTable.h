#pragma once
// The references of one document read: objects that live in other documents or
// files, by the name object records of the Objects section refer to them with
// ("ReferenceTo"). The first entry of a name is the one found.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"

namespace vuvuvu {

class FbxObject;

struct FbxReferenceEntry {
    bool external = false;
    FbxCharString name;
    FbxCharString objectName;
    FbxCharString documentName;
    FbxCharString documentPath;  // names joined with "::"
    FbxObject* resolved = nullptr;
    int64_t objectId = -1;  // internal references only
};

class FbxReferenceTable {
public:
    FbxReferenceTable() = default;
    FbxReferenceTable(const FbxReferenceTable&) = delete;
    FbxReferenceTable& operator=(const FbxReferenceTable&) = delete;

    FbxReferenceEntry& AddEntry(bool external, const char* name, const char* objectName,
                                const char* documentName, const char* documentPath, int64_t objectId);
    // The first entry of exactly that name, or null.
    const FbxReferenceEntry* Find(const char* name) const;
    int32_t Count() const { return mEntries.Count(); }
    // Binds the entries that name a member of `other` (by its document path and its
    // name with class prefix) to that member, sub-documents first. An entry bound in
    // another root document, or in a library, counts as external. Always 0.
    int32_t ResolveInDocument(FbxObject* document, FbxObject* other, bool library);
    // False while an external entry is bound to nothing.
    bool AllResolved() const;
    FbxReferenceEntry& At(int32_t index) const { return *mEntries[index]; }

private:
    FbxOwningArray<FbxReferenceEntry> mEntries;
    FbxRedBlackMap<FbxCharString, int32_t> mByName;
};

}  // namespace vuvuvu
