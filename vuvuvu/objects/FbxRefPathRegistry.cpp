/*
 * Finds the files and folders that a scene names by stored paths, and keeps the named folders that
 * widen the search. A path with a root is first tested where it points; one without is joined to
 * candidate folders in turn, the document's own before the registered ones, and the first hit
 * wins. ResolvePropertyPath takes a path from a property and hands it to ResolveInDocument, which
 * falls back on ResolvePath for the registered folders. LocateFile instead lists folders and
 * matches names by prefix. Registered entries are searched in array order, so the order of adding
 * matters.
 */
#include "vuvuvu/objects/FbxRefPathRegistry.h"

#include "vuvuvu/base/files/FbxDirectoryScan.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxPropertyTable.h"

namespace vuvuvu {

namespace {

// Counting and reading tokens must share these separators, or an index within the count could name
// another piece.
const char kPathListSeparators[] = "|";

FbxCharString InfoText(const FbxObject* documentInfo, const char* propertyName) {
    // Without an information object every URL reads as empty, which the folder functions below
    // turn into an empty folder.
    if (!documentInfo) return FbxCharString();
    return documentInfo->RootProperty().FindChildByName(propertyName, FbxNameMatch::eExact).GetStringValue();
}

// A URL the scene stores may have a drive root; one this system gave roots at "/" only.
struct UrlRules {
    // The two functions of one set must follow the same idea of a root, since FolderOfUrl tests
    // with one and normalises with the other.
    bool (*hasNoRoot)(const char*);
    FbxCharString (*normalise)(const char*);
};
const UrlRules kStoredUrl{FbxFilePath::StoredHasNoRoot, FbxFilePath::NormaliseStored};
const UrlRules kSystemUrl{FbxFilePath::HasNoRoot, FbxFilePath::Normalise};

// The folder holding the document. A bare file name has no folder part: it lies in
// the working folder, not at the host root.
FbxCharString FolderOfUrl(const FbxCharString& url, const UrlRules& rules) {
    if (url.IsEmpty()) return FbxCharString();
    FbxCharString folder = FbxFilePath::FolderPart(url.Text());
    // An empty folder part alone does not decide: if the URL has a root, the separator added next
    // makes the folder that root.
    if (folder.IsEmpty() && rules.hasNoRoot(url.Text())) return FbxCharString();
    folder.AppendChar('/');
    return rules.normalise(folder.Text());
}

FbxCharString MediaFolderOfUrl(const FbxCharString& url, const UrlRules& rules) {
    if (url.IsEmpty()) return FbxCharString();
    // The media folder sits beside the document and shares its base name: "/a/scene.fbx" gives
    // "/a/scene.fbm/".
    FbxCharString folder = rules.normalise(FbxFilePath::SwapExtension(url.Text(), ".fbm").Text());
    folder.AppendChar('/');
    return folder;
}

FbxCharString FolderOrMediaOfUrl(const FbxCharString& url, FbxDocumentFolderKind kind,
                                 const UrlRules& rules) {
    return kind == FbxDocumentFolderKind::eMediaFolder ? MediaFolderOfUrl(url, rules)
                                                       : FolderOfUrl(url, rules);
}

// The document's folders in search order; the embedded-media folder only when set.
int32_t DocumentFolders(const FbxObject* documentInfo, FbxCharString (&folders)[5]) {
    // The count is 4 or 5, so the array of five is just large enough; a new kind of folder needs a
    // larger one here and in the callers. The last four are added even when their text is empty.
    int32_t count = 0;
    FbxCharString embedded = FbxRefPathRegistry::EmbeddedMediaFolderOf(documentInfo);
    if (!embedded.IsEmpty()) folders[count++] = embedded;
    folders[count++] = FbxRefPathRegistry::MediaFolderOf(documentInfo, FbxDocumentFolderKind::eFolder);
    folders[count++] = FbxRefPathRegistry::MediaFolderOf(documentInfo, FbxDocumentFolderKind::eMediaFolder);
    folders[count++] = FbxRefPathRegistry::SourceMediaFolderOf(documentInfo, FbxDocumentFolderKind::eFolder);
    folders[count++] =
        FbxRefPathRegistry::SourceMediaFolderOf(documentInfo, FbxDocumentFolderKind::eMediaFolder);
    return count;
}

// The joined text as it is, else normalised.
bool FindExisting(const FbxCharString& joined, FbxCharString& out) {
    // Writes out only on success, so a caller can try folder after folder with the same out.
    if (FbxRefPathRegistry::FileOrFolderExists(joined.Text())) {
        out = joined;
        return true;
    }
    FbxCharString normalised = FbxFilePath::NormaliseStored(joined.Text());
    if (!FbxRefPathRegistry::FileOrFolderExists(normalised.Text())) return false;
    out = normalised;
    return true;
}

bool StartsWithIgnoringCase(const char* text, const FbxCharString& prefix) {
    const char* wanted = prefix.Text();
    for (; *wanted; ++wanted, ++text) {
        // A text that ends before the prefix does is no match, and the test for its end keeps the
        // loop from reading past it.
        if (!*text || FbxAsciiToLower(*text) != FbxAsciiToLower(*wanted)) return false;
    }
    return true;
}

// Lists one folder for the first file whose name begins with the file name's last
// part, with the wanted extension when one is given.
bool SearchFolder(const char* folder, const char* fileName, const char* extension, FbxCharString& out) {
    const FbxCharString namePart = FbxFilePath::FileNamePart(fileName, true);
    // An empty name would match the first file of any folder.
    if (namePart.IsEmpty()) return false;
    // The folder part of the name is kept: "tex/wood" searched in "/a" lists "/a/tex" for names
    // that begin with "wood".
    const FbxCharString listed = FbxFilePath::AbsoluteOfStored(
        FbxFilePath::Combine(folder, FbxFilePath::FolderPart(fileName).Text(), false).Text());
    FbxDirectoryScan scan;
    for (bool more = scan.Open(listed.Text()); more; more = scan.Next()) {
        if (scan.IsFolder()) continue;
        const FbxCharString entry = scan.EntryName();
        if (!StartsWithIgnoringCase(entry.Text(), namePart)) continue;
        // Null turns the filter off, but an empty extension does not: it then has to equal the
        // entry's extension.
        if (extension && FbxCharString(scan.EntryExtension()).CompareIgnoringCase(extension) != 0) continue;
        out = FbxFilePath::Combine(listed.Text(), entry.Text(), true);
        return true;
    }
    return false;
}

}  // namespace

FbxRefPathRegistry::~FbxRefPathRegistry() {
    Clear();
}

// A null name counts as "", here and in the lookups, so both mean the same entry. A reused entry
// keeps its place in the search order.
bool FbxRefPathRegistry::AddPath(const char* name, const char* description, const char* path) {
    Entry* entry = nullptr;
    for (Entry* existing : mEntries) {
        if (existing->name.EqualsText(name ? name : "")) {
            entry = existing;
            break;
        }
    }
    if (!entry) entry = mEntries[mEntries.Append(FbxMakeOwned<Entry>())];
    entry->name = name ? name : "";
    entry->description = description ? description : "";
    entry->folder = FbxFilePath::Normalise(path);
    return true;
}

bool FbxRefPathRegistry::RemovePath(const char* name) {
    for (int32_t i = 0; i < mEntries.Count(); ++i) {
        if (mEntries[i]->name.EqualsText(name ? name : "")) {
            // One removal is enough, as AddPath never appends a name that is already there.
            // Pointers got from PathAt or FindPath for this entry must not be used afterwards.
            mEntries.DestroyAt(i);
            return true;
        }
    }
    return false;
}

void FbxRefPathRegistry::Clear() {
    mEntries.Clear();
}

const FbxRefPathRegistry::Entry* FbxRefPathRegistry::PathAt(int32_t index) const {
    return index >= 0 && index < mEntries.Count() ? mEntries[index] : nullptr;
}

const char* FbxRefPathRegistry::FindPath(const char* name) const {
    for (const Entry* entry : mEntries) {
        // The text belongs to the entry, so it is good only until that entry is changed or
        // removed.
        if (entry->name.EqualsText(name ? name : "")) return entry->folder.Text();
    }
    return nullptr;
}

int32_t FbxRefPathRegistry::PathListCount(const FbxPropertyRef& property) {
    return property.GetStringValue().CountTokens(kPathListSeparators);
}

FbxCharString FbxRefPathRegistry::NormalisedPathAt(const FbxPropertyRef& property, int32_t index) {
    const FbxCharString list = property.GetStringValue();
    // An index outside the list gives empty text, which ResolveInDocument answers with false.
    if (index < 0 || index >= list.CountTokens(kPathListSeparators)) return FbxCharString();
    return FbxFilePath::NormaliseStored(
        FbxFilePath::FromStoredPath(list.TokenAt(index, kPathListSeparators).Text()).Text());
}

bool FbxRefPathRegistry::IsRelativePathAt(const FbxPropertyRef& property, int32_t index) {
    return FbxFilePath::StoredHasNoRoot(NormalisedPathAt(property, index).Text());
}

// Except for a null path, out is written on failure too, so false does not mean that it kept its
// old value.
bool FbxRefPathRegistry::ResolvePath(const char* storedPath, FbxCharString& out) const {
    if (!storedPath) return false;
    const FbxCharString converted = FbxFilePath::FromStoredPath(storedPath);
    const char* path = converted.Text();
    if (!FbxFilePath::StoredHasNoRoot(path)) {
        out = FbxFilePath::NormaliseStored(path);
        return FileOrFolderExists(out.Text());
    }
    // The whole relative path is tried in every folder before the bare name in any. With folders
    // "/a" and "/b", "tex/wood.png" is sought as "/a/tex/wood.png", "/b/tex/wood.png",
    // "/a/wood.png", then "/b/wood.png".
    for (const Entry* entry : mEntries) {
        FbxCharString found;
        if (FindExisting(FbxFilePath::Combine(entry->folder.Text(), path, false), found)) {
            out = FbxFilePath::NormaliseStored(found.Text());
            return true;
        }
    }
    // Scenes made elsewhere often keep a folder layout that is not repeated here:
    // the bare file name in a registered folder is the next best find.
    const FbxCharString bareName = FbxFilePath::FileNamePart(path, true);
    // The comparison ends the recursion, since a bare name is not shortened again. When that
    // search fails too, out holds the bare name, not the longer path.
    if (!bareName.IsEmpty() && !bareName.EqualsText(path)) return ResolvePath(bareName.Text(), out);
    out = FbxFilePath::NormaliseStored(path);
    return false;
}

bool FbxRefPathRegistry::ResolvePropertyPath(const FbxPropertyRef& property, int32_t index,
                                             FbxCharString& out) const {
    const FbxObject* owner = property.GetOwner();
    const FbxObject* document = owner ? owner->FindOwningDocument() : nullptr;
    // The cast of a null document is null as well, so an object outside any document is still
    // searched for in the registered folders.
    const auto* holder = dynamic_cast<const FbxDocumentInfoHolder*>(document);
    return ResolveInDocument(NormalisedPathAt(property, index).Text(),
                             holder ? holder->GetDocumentInfoObject() : nullptr, out);
}

bool FbxRefPathRegistry::ResolveInDocument(const char* storedPath, const FbxObject* documentInfo,
                                           FbxCharString& out) const {
    if (!storedPath || !*storedPath) {
        out = FbxCharString();
        return false;
    }
    const FbxCharString converted = FbxFilePath::FromStoredPath(storedPath);
    const char* path = converted.Text();
    FbxCharString folders[5];
    if (!FbxFilePath::StoredHasNoRoot(path)) {
        // A file still at its stored place wins over any copy in another folder.
        if (FindExisting(FbxCharString(path), out)) return true;
        out = path;
        if (!documentInfo) return false;
        // The document may have moved with its files: the path relative to where the
        // document was is tried where it is now.
        const FbxCharString normalisedPath = FbxFilePath::NormaliseStored(path);
        const int32_t count = DocumentFolders(documentInfo, folders);
        for (int32_t i = 0; i < count; ++i) {
            // With the folder "/old/scene/", the path "/old/scene/tex/wood.png" becomes
            // "tex/wood.png", which ResolvePath seeks in the registered folders.
            const FbxCharString relative = FbxFilePath::RelativeFolderPath(
                FbxFilePath::NormaliseStored(folders[i].Text()).Text(), normalisedPath.Text());
            // ResolvePath writes its result even when it fails, so each try gets its own text.
            FbxCharString found;
            if (ResolvePath(relative.Text(), found)) {
                out = found;
                return true;
            }
        }
        out = path;
        return false;
    }
    if (!documentInfo) return ResolvePath(path, out);
    const int32_t count = DocumentFolders(documentInfo, folders);
    for (int32_t i = 0; i < count; ++i) {
        // Only the full relative path is tried in the document's folders; the fallback to a bare
        // name belongs to ResolvePath and covers the registered folders.
        if (FindExisting(FbxFilePath::Combine(folders[i].Text(), path, false), out)) return true;
    }
    return ResolvePath(path, out);
}

bool FbxRefPathRegistry::LocateFile(const char* storedName, const char* extension,
                                    const FbxObject* documentInfo, FbxCharString& out) const {
    if (!storedName) return false;
    const FbxCharString converted = FbxFilePath::FromStoredPath(storedName);
    const char* fileName = converted.Text();
    // The dot is dropped because SearchFolder compares with the scan's extension as it stands.
    if (extension && *extension == '.') ++extension;
    if (!FbxFilePath::StoredHasNoRoot(fileName)) {
        FbxCharString folder = FbxFilePath::FolderPart(fileName);
        // The separator keeps a file at the top of a root from looking relative.
        folder.AppendChar('/');
        // SearchFolder appends the folder part of the name it is given, so only the bare name goes
        // in; the full path would add its folder twice. A name with a root is sought in its own
        // folder alone.
        return SearchFolder(FbxFilePath::NormaliseStored(folder.Text()).Text(),
                            FbxFilePath::FileNamePart(fileName, true).Text(), extension, out);
    }
    if (documentInfo) {
        FbxCharString folders[5];
        const int32_t count = DocumentFolders(documentInfo, folders);
        for (int32_t i = 0; i < count; ++i) {
            if (SearchFolder(folders[i].Text(), fileName, extension, out)) return true;
        }
    }
    for (const Entry* entry : mEntries) {
        if (SearchFolder(entry->folder.Text(), fileName, extension, out)) return true;
    }
    return false;
}

bool FbxRefPathRegistry::FileOrFolderExists(const char* path) {
    // Folders count as well, so a stored path that names a folder can be resolved like one that
    // names a file.
    return FbxFileExists(path) || FbxFilePath::FolderExists(path);
}

FbxCharString FbxRefPathRegistry::EmbeddedMediaFolderOf(const FbxObject* documentInfo) {
    const FbxCharString url = InfoText(documentInfo, "DocumentEmbeddedUrl");
    // An unset URL must stay empty, because DocumentFolders searches whatever text it gets here.
    // The URL itself is the folder, so no file name is cut off.
    if (url.IsEmpty()) return FbxCharString();
    FbxCharString folder = FbxFilePath::NormaliseStored(FbxFilePath::FromStoredPath(url.Text()).Text());
    folder.AppendChar('/');
    return folder;
}

FbxCharString FbxRefPathRegistry::MediaFolderOf(const FbxObject* documentInfo, FbxDocumentFolderKind kind) {
    return FolderOrMediaOfUrl(FbxFilePath::FromStoredPath(InfoText(documentInfo, "DocumentUrl").Text()), kind,
                              kStoredUrl);
}

FbxCharString FbxRefPathRegistry::SourceMediaFolderOf(const FbxObject* documentInfo,
                                                      FbxDocumentFolderKind kind) {
    // The text is used without FromStoredPath, and the rules must match that: kStoredUrl would
    // judge roots differently.
    return FolderOrMediaOfUrl(InfoText(documentInfo, "SrcDocumentUrl"), kind, kSystemUrl);
}

}  // namespace vuvuvu
