// What an object finds through its connections: its document and scene, sources
// and destinations of the classes other subsystems define, implementations, and
// the events it hears about its connections and properties.

#include <cstring>

#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"

namespace vuvuvu {

bool FbxObject::ClassNamed(FbxClassHandle handle, const char* name) {
    for (; handle; handle = handle.Parent()) {
        if (std::strcmp(handle.Name(), name) == 0) return true;
    }
    return false;
}

int32_t FbxObject::CountSourcesOfClass(FbxClassHandle handle) const {
    int32_t count = 0;
    const int32_t sources = GetSourceObjectCount();
    for (int32_t i = 0; i < sources; ++i) {
        const FbxObject* source = GetSourceObject(i);
        if (source && source->IsA(handle)) ++count;
    }
    return count;
}

FbxObject* FbxObject::SourceOfClassAt(FbxClassHandle handle, int32_t index) const {
    if (index < 0) return nullptr;
    const int32_t sources = GetSourceObjectCount();
    for (int32_t i = 0; i < sources; ++i) {
        FbxObject* source = GetSourceObject(i);
        if (source && source->IsA(handle) && index-- == 0) return source;
    }
    return nullptr;
}

FbxObject* FbxObject::FirstDestinationOfClass(FbxClassHandle handle) const {
    // The root's point is looked up once: nothing on the way connects or
    // disconnects. Every connection of an object asks this (its document).
    const FbxPropertyTableEntry* root = mTable ? mTable->GetOwnEntry(0) : nullptr;
    if (!root || !root->linkRecord) return nullptr;
    const FbxLinkPoint& point = FbxPropertyLinkRecord::Of(root->linkRecord)->Point();
    const int32_t destinations = point.GetDestinationCount();
    for (int32_t i = 0; i < destinations; ++i) {
        FbxObject* destination =
            FbxPropertyLinkRecord::ObjectOf(FbxPropertyLinkRecord::OfPoint(point.GetDestinationAt(i)));
        if (destination && destination->IsA(handle)) return destination;
    }
    return nullptr;
}

FbxObject* FbxObject::FindOwningDocument() const {
    return FirstDestinationOfClass(FbxUpper().document.Get());
}

FbxObject* FbxObject::FindRootDocument() const {
    FbxObject* document = FindOwningDocument();
    if (!document) return IsA(FbxUpper().document.Get()) ? const_cast<FbxObject*>(this) : nullptr;
    // Documents refuse to nest in a loop; should connections have made one anyway,
    // the walk ends at the last document before it would repeat.
    FbxRedBlackMap<const FbxObject*, FbxNoValue> seen;
    seen.Insert(document);
    while (FbxObject* outer = document->FindOwningDocument()) {
        if (!seen.Insert(outer).inserted) break;
        document = outer;
    }
    return document;
}

FbxObject* FbxObject::GetScene() const {
    return FirstDestinationOfClass(FbxUpper().scene.Get());
}

bool FbxObject::IsDeformer() const {
    return GetClassHandle().Inherits(FbxUpper().deformer.Get());
}

int32_t FbxObject::CountSourceMaterials() const {
    return CountSourcesOfClass(FbxUpper().surfaceMaterial.Get());
}

FbxObject* FbxObject::GetSourceAnimStack(int32_t index) const {
    return SourceOfClassAt(FbxUpper().animStack.Get(), index);
}

FbxObject* FbxObject::GetSourceAnimLayer(int32_t index) const {
    return SourceOfClassAt(FbxUpper().animLayer.Get(), index);
}

int32_t FbxObject::CountDestinationNodes() const {
    int32_t count = 0;
    const int32_t destinations = GetDestinationObjectCount();
    for (int32_t i = 0; i < destinations; ++i) {
        const FbxObject* destination = GetDestinationObject(i);
        if (destination && destination->IsA(FbxUpper().node.Get())) ++count;
    }
    return count;
}

namespace {

bool Passes(const FbxObjectFilter* criteria, const FbxObject& object) {
    if (!criteria) return true;
    FbxFilterTarget target;
    target.table = object.GetPropertyTable();
    target.id = 0;
    target.ownerClass = object.GetRuntimeClassHandle();
    return criteria->Test(target);
}

}  // namespace

int32_t FbxObject::CountImplementations(const FbxObjectFilter* criteria) const {
    int32_t count = 0;
    const int32_t destinations = GetDestinationObjectCount();
    for (int32_t i = 0; i < destinations; ++i) {
        const FbxObject* destination = GetDestinationObject(i);
        if (destination && destination->IsA(FbxUpper().implementation.Get()) &&
            Passes(criteria, *destination))
            ++count;
    }
    return count;
}

FbxObject* FbxObject::ImplementationAt(int32_t index, const FbxObjectFilter* criteria) const {
    if (index < 0) return nullptr;
    const int32_t destinations = GetDestinationObjectCount();
    for (int32_t i = 0; i < destinations; ++i) {
        FbxObject* destination = GetDestinationObject(i);
        if (destination && destination->IsA(FbxUpper().implementation.Get()) &&
            Passes(criteria, *destination) && index-- == 0) {
            return destination;
        }
    }
    return nullptr;
}

bool FbxObject::ChooseDefaultImplementation(FbxObject* implementation) {
    if (!implementation || !implementation->IsSourceObject(this)) return false;
    mDefaultImplementation = implementation;
    return true;
}

namespace {

// Joining a document makes the object's sources without a document join too. A
// walk with its own list keeps a deep hierarchy off the call stack; a join into
// the same document asked while the walk runs (each connection tells the
// object) leaves the sources to it.
struct JoinWalk {
    const FbxObject* document;
    FbxDynArray<FbxObject*> pending;  // next last
};
thread_local JoinWalk* tJoinWalk = nullptr;

class JoinWalkScope {
public:
    explicit JoinWalkScope(JoinWalk& walk) : mOuter(tJoinWalk) { tJoinWalk = &walk; }
    ~JoinWalkScope() { tJoinWalk = mOuter; }
    JoinWalkScope(const JoinWalkScope&) = delete;
    JoinWalkScope& operator=(const JoinWalkScope&) = delete;

private:
    JoinWalk* mOuter;
};

}  // namespace

bool FbxObject::HasOwnSources() const {
    return mTable && mTable->HasOwnSources();
}

bool FbxObject::SetOwnerDocument(FbxObject* document) {
    FbxObject* current = FindOwningDocument();
    if (!document) {
        return !current || current->DetachSourceObject(this);
    }
    if (current && current != document) return false;
    // The document found among the object's destinations holds it as a source.
    const bool member = current == document || document->IsSourceObject(this);
    if (!member) document->AttachSourceObject(this);
    // Without sources of its own the object brings nothing along: no walk.
    if (!HasOwnSources()) return member || document->IsSourceObject(this);
    if (tJoinWalk && tJoinWalk->document == document) return document->IsSourceObject(this);

    JoinWalk walk{document, {}};
    const JoinWalkScope scope(walk);
    FbxDynArray<FbxObject*>& joining = walk.pending;
    FbxObject* object = this;
    while (object) {
        if (object != this) {
            const FbxObject* owner = object->FindOwningDocument();
            if (!owner && !document->IsSourceObject(object)) document->AttachSourceObject(object);
        }
        // Sources go on last first, so they join in the order the walk meets them.
        // Only the properties that hold connections in the object's own table are
        // asked, in id order (the order of a walk over all of them), and their
        // connections read unfiltered: a filtered count would make and keep a
        // filtered list on each of them.
        const int32_t pendingBefore = joining.Count();
        FbxPropertyTable* table = object->mTable.get();
        for (int32_t id = table ? table->NextLinkedIdAbove(-1) : -1; id != -1;
             id = table->NextLinkedIdAbove(id)) {
            const FbxPropertyRef property(table, id);
            const int32_t count = property.CountSources();
            for (int32_t i = 0; i < count; ++i) {
                const FbxPropertyRef link = property.GetSource(i);
                FbxObject* source = link.GetId() == 0 ? link.GetOwner() : nullptr;
                if (!source || !source->RuntimeClassInherits(FbxObject::ClassId)) continue;
                if (source != object && !source->FindOwningDocument()) joining.Append(source);
            }
        }
        for (int32_t low = pendingBefore, high = joining.Count() - 1; low < high; ++low, --high) {
            FbxObject* swap = joining[low];
            joining[low] = joining[high];
            joining[high] = swap;
        }
        object = nullptr;
        while (!joining.IsEmpty() && !object) {
            FbxObject* next = joining[joining.Count() - 1];
            joining.RemoveAt(joining.Count() - 1);
            // One met twice, or made to join meanwhile, has its document already.
            if (!next->FindOwningDocument()) object = next;
        }
    }
    return document->IsSourceObject(this);
}

bool FbxObject::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    if (event.kind != FbxConnectionEventKind::eOfDestination ||
        event.type != FbxConnectionEventType::eConnected) {
        return true;
    }
    if (!event.source || !event.destination || !event.source->IsSameAs(RootProperty())) return true;
    if (event.destination->GetId() != 0) return true;
    return JoinDocumentOf(event.destination->GetOwner());
}

// Out of line: most events the base handler hears end before it, and need not
// pay for its frame.
[[gnu::noinline]] bool FbxObject::JoinDocumentOf(FbxObject* destination) {
    if (!destination || destination == this) return true;
    const FbxClassHandle documentClass = FbxUpper().document.Get();
    const bool toDocument = destination->IsA(documentClass);
    // The base rule joins no other document once the object has one, and joins its
    // own again only to bring sources along: without sources nothing would change.
    // A document just connected is one the object has.
    if (mJoinsByBaseRule && !HasOwnSources() && (toDocument || FirstDestinationOfClass(documentClass)))
        return true;
    if (toDocument) {
        SetOwnerDocument(destination);
    } else if (FbxObject* document = destination->FindOwningDocument()) {
        SetOwnerDocument(document);
    }
    return true;
}

}  // namespace vuvuvu
