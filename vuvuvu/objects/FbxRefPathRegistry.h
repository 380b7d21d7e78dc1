#pragma once
// Named search folders and the search for files a scene refers to by paths that were
// valid where the scene was made. A document's own folders come first: they are read
// from its information object ("DocumentEmbeddedUrl", "DocumentUrl",
// "SrcDocumentUrl"); callers hand that object, or null when the document has none.
// Each object manager owns one registry, which also answers the field file's
// questions for its named folders. The paths searched for, path lists and the first
// two URLs are taken as a scene stores them (FbxFilePath::FromStoredPath); the
// registered folders and "SrcDocumentUrl", which the importer sets to the path it
// read, are paths of this system.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/fieldfile/FbxFolderLookup.h"

namespace vuvuvu {

class FbxObject;
class FbxPropertyRef;

// Whether a document folder is the plain folder or its ".fbm" media folder.
enum class FbxDocumentFolderKind : int32_t {
    eFolder = 0,
    eMediaFolder = 1,
};

// A document: its information object, whose URLs name the document's own folders.
// Implemented by the document class, found on an object by dynamic_cast.
class FbxDocumentInfoHolder {
public:
    virtual const FbxObject* GetDocumentInfoObject() const = 0;

protected:
    ~FbxDocumentInfoHolder() = default;
};

class FbxRefPathRegistry : public FbxFolderLookup {
public:
    struct Entry {
        FbxCharString name;
        FbxCharString description;
        FbxCharString folder;  // normalised
    };

    FbxRefPathRegistry() = default;
    ~FbxRefPathRegistry() override;
    FbxRefPathRegistry(const FbxRefPathRegistry&) = delete;
    FbxRefPathRegistry& operator=(const FbxRefPathRegistry&) = delete;

    // An entry with the same name (byte-wise) is reused, so adding under an existing
    // name replaces its folder.
    bool AddPath(const char* name, const char* description, const char* path);
    bool AddNamedPath(const char* name, const char* path) { return AddPath(name, "", path); }
    bool RemovePath(const char* name);
    void Clear();

    int32_t PathCount() const { return mEntries.Count(); }
    const Entry* PathAt(int32_t index) const;
    const char* FindPath(const char* name) const override;

    // Paths kept in a string property, separated by "|"; empty pieces do not count.
    static int32_t PathListCount(const FbxPropertyRef& property);
    static FbxCharString NormalisedPathAt(const FbxPropertyRef& property, int32_t index);
    static bool IsRelativePathAt(const FbxPropertyRef& property, int32_t index);

    bool ResolvePath(const char* storedPath, FbxCharString& out) const;
    bool ResolveInDocument(const char* storedPath, const FbxObject* documentInfo, FbxCharString& out) const;
    // The path at the index of a path-list property, through the folders of the
    // document that owns the property's object.
    bool ResolvePropertyPath(const FbxPropertyRef& property, int32_t index, FbxCharString& out) const;
    // The file name is matched as a prefix of a listed name, without regard to case;
    // a non-null extension (with or without its ".") filters by extension.
    bool LocateFile(const char* storedName, const char* extension, const FbxObject* documentInfo,
                    FbxCharString& out) const;

    static bool FileOrFolderExists(const char* path);
    static FbxCharString EmbeddedMediaFolderOf(const FbxObject* documentInfo);
    static FbxCharString MediaFolderOf(const FbxObject* documentInfo, FbxDocumentFolderKind kind);
    static FbxCharString SourceMediaFolderOf(const FbxObject* documentInfo, FbxDocumentFolderKind kind);

private:
    FbxOwningArray<Entry> mEntries;
};

}  // namespace vuvuvu
