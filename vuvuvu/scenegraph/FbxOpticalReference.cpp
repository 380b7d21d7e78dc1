/*
 * Creates the optical reference attribute and answers which type flag it is listed under; Create
 * asks the manager by class handle, while Allocate builds the instance itself.
 */
#include "vuvuvu/scenegraph/FbxOpticalReference.h"

#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxOpticalReference::ClassId;

FbxObject* FbxOpticalReference::Allocate(FbxObjectManager* manager, const char* name,
                                         const FbxObject* source) {
    return AllocateAs<FbxOpticalReference>(manager, name, source);
}

FbxOpticalReference* FbxOpticalReference::Create(FbxObjectManager* manager, const char* name) {
    // Checked first because the next line calls through the manager.
    if (!manager) return nullptr;
    return static_cast<FbxOpticalReference*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxOpticalReference::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("Marker", 0);
}

}  // namespace vuvuvu
