// Documents within documents: joining an owner, the chain of owners and the
// documents and objects that members' properties derive from. Every walk here
// keeps a record of the documents it has met, so a nesting that loops (which
// joining and connecting refuse, but which other connections could still make)
// ends the walk instead of running it forever.

#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/internal/FbxPointerSet.h"

namespace vuvuvu {
namespace {

// Whether outer is reached going up from inner through every document each one
// is a member of, not only the first.
bool SitsInside(const FbxObject& inner, const FbxObject& outer) {
    FbxDynArray<const FbxObject*> pending;
    FbxPointerSet seen;
    pending.Append(&inner);
    while (!pending.IsEmpty()) {
        const FbxObject* document = pending[pending.Count() - 1];
        pending.RemoveAt(pending.Count() - 1);
        const int32_t count = document->GetDestinationObjectCount();
        for (int32_t i = 0; i < count; ++i) {
            const FbxDocument* owner = FbxDocument::AsDocument(document->GetDestinationObject(i));
            if (!owner) continue;
            if (owner == &outer) return true;
            if (seen.Insert(owner)) pending.Append(owner);
        }
    }
    return false;
}

// The document and its owners, nearest first.
void CollectOwners(const FbxDocument& start, FbxDynArray<FbxDocument*>& chain) {
    FbxPointerSet seen;
    for (FbxDocument* document = const_cast<FbxDocument*>(&start); document;
         document = FbxDocument::OwningDocumentOf(document)) {
        if (!seen.Insert(document)) break;
        chain.Append(document);
    }
}

// The walk over members shared by the two reference queries: for every member
// whose properties derive from another object, and last for the document's own
// template source, the visitor is handed that object; member documents are walked
// where they stand in the member order, each once.
template <typename Visit>
void WalkTemplateSources(const FbxDocument& top, Visit&& visit) {
    struct Frame {
        const FbxDocument* document;
        int32_t nextMember;
    };
    FbxDynArray<Frame> frames;
    FbxPointerSet walked;
    walked.Insert(&top);
    frames.Append(Frame{&top, 0});
    while (!frames.IsEmpty()) {
        Frame& frame = frames[frames.Count() - 1];
        const FbxDocument* document = frame.document;
        if (frame.nextMember >= document->GetMemberCount()) {
            if (FbxObject* source = document->GetTemplateSourceObject()) visit(*source);
            frames.RemoveAt(frames.Count() - 1);
            continue;
        }
        FbxObject* member = document->GetMember(frame.nextMember++);
        if (!member) continue;
        if (FbxObject* source = member->GetTemplateSourceObject()) visit(*source);
        const FbxDocument* inner = FbxDocument::AsDocument(member);
        if (inner && walked.Insert(inner)) frames.Append(Frame{inner, 0});
    }
}

}  // namespace

FbxDocument* FbxDocument::AsDocument(FbxObject* object) {
    if (!object || !object->GetClassHandle().Inherits(ClassId)) return nullptr;
    return static_cast<FbxDocument*>(object);
}

FbxDocument* FbxDocument::OwningDocumentOf(const FbxObject* object) {
    return object ? AsDocument(object->FindOwningDocument()) : nullptr;
}

bool FbxDocument::SetOwnerDocument(FbxObject* document) {
    if (document && (document == this || SitsInside(*document, *this))) return false;
    FbxObject* current = FindOwningDocument();
    // Already there: leaving and joining again would only tell everyone twice.
    if (document && current == document) return true;
    bool result = true;
    if (current) result = current->DetachSourceObject(this);
    if (!document) return result;
    if (document->IsSourceObject(this)) return true;
    return document->AttachSourceObject(this);
}

bool FbxDocument::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    const bool askedToJoin = event.type == FbxConnectionEventType::eAskConnect && event.source &&
                             event.destination && event.destination->IsSameAs(RootProperty());
    // The joining end's table is looked up once for both questions: every object
    // made in a document is asked them.
    const FbxPropertyTable* joiningTable = askedToJoin ? event.source->GetTable() : nullptr;
    if (joiningTable) {
        // Whichever end was asked: an object is a member once. The destination is
        // this document's root, so its own sources answer.
        if (GetPropertyTable()->IsConnected(0, *joiningTable, event.source->GetId())) return false;
        // A document joins neither itself nor one that sits inside it.
        const FbxObject* joining =
            event.source->GetId() == 0 ? AsDocument(joiningTable->GetOwner()) : nullptr;
        if (joining && (joining == this || SitsInside(*this, *joining))) return false;
    }
    return FbxCollection::OnConnectionEvent(event);
}

void FbxDocument::GetPathName(FbxCharString& out) const {
    FbxDynArray<FbxDocument*> chain;
    CollectOwners(*this, chain);
    FbxCharString path;
    for (int32_t i = chain.Count() - 1; i >= 0; --i) {
        if (!path.IsEmpty()) path.AppendText("::");
        path.AppendString(chain[i]->GetNameWithoutPrefix());
    }
    out = path;
}

void FbxDocument::GetDocumentPath(FbxDynArray<FbxDocument*>& path, bool reset) const {
    FbxDynArray<FbxDocument*> chain;
    CollectOwners(*this, chain);
    if (reset) path.Free();
    for (FbxDocument* document : chain) path.InsertAt(0, document);
}

int32_t FbxDocument::GetReferencedDocuments(FbxDynArray<FbxDocument*>& documents) const {
    documents.Free();
    FbxPointerSet listed;
    WalkTemplateSources(*this, [&](const FbxObject& source) {
        FbxDocument* owner = OwningDocumentOf(&source);
        if (owner && listed.Insert(owner)) documents.Append(owner);
    });
    return documents.Count();
}

int32_t FbxDocument::GetReferencedObjects(const FbxDocument* from, FbxDynArray<FbxObject*>& objects) const {
    objects.Free();
    if (!from) return 0;
    FbxPointerSet listed;
    WalkTemplateSources(*this, [&](const FbxObject& source) {
        if (OwningDocumentOf(&source) == from && listed.Insert(&source)) {
            objects.Append(const_cast<FbxObject*>(&source));
        }
    });
    return objects.Count();
}

}  // namespace vuvuvu
