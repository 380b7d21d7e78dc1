/*
 * Wraps one selected object for a selection set. The object is the node's first source, and the
 * connection event handler takes the node out of its set when that object leaves.
 */
#include "vuvuvu/rigging/FbxSelectionNode.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxSelectionSet.h"

namespace vuvuvu {

constinit FbxClassHandle FbxSelectionNode::ClassId;

FbxObject* FbxSelectionNode::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSelectionNode>(manager, name, source);
}

FbxSelectionNode* FbxSelectionNode::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxSelectionNode*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxSelectionNode::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    // Reset whatever the source is, so a node built from another starts outside a set and with its
    // component lists freed.
    mIsInSet = false;
    for (FbxDynArray<int32_t>* list : mComponents) list->Free();
}

FbxObject* FbxSelectionNode::GetSelectedObject() const {
    return GetSourceObjectCount() > 0 ? GetSourceObject(0) : nullptr;
}

bool FbxSelectionNode::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    // The selected object leaving the node (a disconnection asked of the object's
    // side) takes the node out of its set: a selection of nothing selects nothing.
    const bool objectLeft = event.type == FbxConnectionEventType::eDisconnected &&
                            event.kind == FbxConnectionEventKind::eOfSource && event.source &&
                            event.destination && event.destination->IsSameAs(RootProperty()) &&
                            event.source->IsValid() && event.source->GetId() == 0 &&
                            event.source->GetOwner() && event.source->GetOwner() != this;
    // A source owned by this node does not count as the selected object, and neither does an event
    // of another type or kind.
    if (objectLeft) {
        // Only the first set found is left; with none, nothing is disconnected. The base handles
        // the event in either case.
        if (FbxObject* set = FirstDestinationOfClass(FbxSelectionSet::ClassId))
            RootProperty().DisconnectDestinationObject(set);
    }
    return FbxObject::OnConnectionEvent(event);
}

}  // namespace vuvuvu
