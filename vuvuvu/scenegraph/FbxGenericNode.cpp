#include "vuvuvu/scenegraph/FbxGenericNode.h"

#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

FbxClassHandle FbxGenericNode::ClassId;

namespace {

// Its objects carry no name prefix.
const FbxClassRow kRows[] = {
    {41, &FbxGenericNode::ClassId, "FbxGenericNode", &FbxObject::ClassId, FbxGenericNode::Allocate,
     "GenericNode", "GenericNode", ""},
};
const FbxClassRowSet kRowSet = {"scenegraph: generic node", kRows, {}};
const FbxClassRowRegistrar kRegistrar(kRowSet);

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
