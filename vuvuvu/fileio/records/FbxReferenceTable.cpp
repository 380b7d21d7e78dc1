#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"

#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"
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
    const int32_t index = mEntries.Count();
    mByName.Insert(entry->name, index);
    mEntries.Append(std::move(owned));
    return *entry;
}

const FbxReferenceEntry* FbxReferenceTable::Find(const char* name) const {
    const auto* node = mByName.Find(name ? name : "");
    return node ? mEntries[node->value] : nullptr;
}

namespace {

// The names of the documents that own the document, outermost first, each followed
// by "::", then its own name; false when that text would be longer than the limit.
bool DocumentPathOf(const FbxObject& document, uint64_t limit, FbxCharString& path) {
    FbxDynArray<const char*> names;
    uint64_t length = 0;
    for (const FbxObject* at = &document; at; at = at->FindOwningDocument()) {
        length += std::strlen(at->GetName()) + (names.Count() > 0 ? 2 : 0);
        if (length > limit) return false;
        names.Append(at->GetName());
    }
    path = FbxCharString();
    for (int32_t i = names.Count() - 1; i >= 0; --i) {
        path += names[i];
        if (i > 0) path += "::";
    }
    return true;
}

}  // namespace

namespace {

// An entry whose document path begins with the path walked so far; `at` is where the
// rest of its path starts.
struct PathMatch {
    int32_t entry;
    uint64_t at;
};

// A document still to visit and the entries whose paths lead through it.
struct PendingDocument {
    FbxObject* document;
    FbxDynArray<PathMatch> matches;
};

// The path continues with "::" and the name, up to its end or the next "::".
bool ContinuesWith(const FbxCharString& path, uint64_t at, const char* name, uint64_t& next) {
    const uint64_t length = std::strlen(name);
    const char* text = path.Text();
    if (at > 0) {
        if (path.Length() < at + 2 || text[at] != ':' || text[at + 1] != ':') return false;
        at += 2;
    }
    if (path.Length() < at + length || std::strncmp(text + at, name, length) != 0) return false;
    next = at + length;
    return next == path.Length() || (text[next] == ':' && next + 1 < path.Length() && text[next + 1] == ':');
}

}  // namespace

int32_t FbxReferenceTable::ResolveInDocument(FbxObject* document, FbxObject* other, bool library) {
    if (!document || !other || mEntries.Count() == 0) return 0;
    uint64_t longestPath = 0;
    for (int32_t i = 0; i < mEntries.Count(); ++i) {
        if (mEntries[i]->documentPath.Length() > longestPath)
            longestPath = mEntries[i]->documentPath.Length();
    }
    // The documents below `other` share its root document: one answer serves them all.
    const bool external = library || document->FindRootDocument() != other->FindRootDocument();
    // The walk keeps its own list of documents still to visit, each with the entries
    // whose paths lead through it, matched name by name: a file can chain documents
    // thousands deep, and no path text is built below the first document.
    FbxOwningArray<PendingDocument> pending;
    FbxRedBlackMap<const FbxObject*, FbxNoValue> seen;
    const auto start = [&](FbxObject* from) {
        FbxCharString path;
        if (!DocumentPathOf(*from, longestPath, path)) return;
        FbxOwningArray<PendingDocument>::Owned visit(FbxNew<PendingDocument>());
        visit->document = from;
        for (int32_t i = 0; i < mEntries.Count(); ++i) {
            if (mEntries[i]->documentPath == path)
                visit->matches.Append(PathMatch{i, path.Length()});
            else if (std::strncmp(mEntries[i]->documentPath.Text(), path.Text(), path.Length()) == 0 &&
                     mEntries[i]->documentPath.Text()[path.Length()] == ':')
                visit->matches.Append(PathMatch{i, path.Length()});
        }
        if (visit->matches.Count() > 0) pending.Append(std::move(visit));
    };
    seen.Insert(other);
    start(other);
    while (pending.Count() > 0) {
        const FbxOwningArray<PendingDocument>::Owned current = pending.TakeAt(pending.Count() - 1);
        for (int32_t m = 0; m < current->document->GetSourceObjectCount(); ++m) {
            FbxObject* member = current->document->GetSourceObject(m);
            if (dynamic_cast<FbxDocument*>(member) && seen.Insert(member).inserted) {
                if (member->FindOwningDocument() != current->document) {
                    start(member);
                } else {
                    FbxOwningArray<PendingDocument>::Owned visit(FbxNew<PendingDocument>());
                    visit->document = member;
                    for (const PathMatch& match : current->matches) {
                        uint64_t next = 0;
                        if (ContinuesWith(mEntries[match.entry]->documentPath, match.at, member->GetName(),
                                          next))
                            visit->matches.Append(PathMatch{match.entry, next});
                    }
                    if (visit->matches.Count() > 0) pending.Append(std::move(visit));
                }
            }
            // Entries of exactly this document's path bind the member of their name.
            const FbxCharString name = member->GetNameWithPrefix();
            for (const PathMatch& match : current->matches) {
                FbxReferenceEntry& entry = *mEntries[match.entry];
                if (match.at != entry.documentPath.Length() || !(entry.objectName == name)) continue;
                entry.resolved = member;
                entry.external = external;
            }
        }
    }
    return 0;
}

bool FbxReferenceTable::AllResolved() const {
    for (int32_t i = 0; i < mEntries.Count(); ++i) {
        if (mEntries[i]->external && !mEntries[i]->resolved) return false;
    }
    return true;
}

}  // namespace vuvuvu
