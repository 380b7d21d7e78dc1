/*
 * Implements an object class that adds no properties of its own: creation goes through the manager
 * by class handle, a null manager gives null, and the one type flag it reports is "GenericNode".
 */
#include "vuvuvu/scenegraph/FbxGenericNode.h"

#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxGenericNode::ClassId;

namespace {

// Its objects carry no name prefix.

}  // namespace

FbxObject* FbxGenericNode::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxGenericNode>(manager, name, source);
}

FbxGenericNode* FbxGenericNode::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxGenericNode*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxGenericNode::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("GenericNode", 0);
}

}  // namespace vuvuvu
