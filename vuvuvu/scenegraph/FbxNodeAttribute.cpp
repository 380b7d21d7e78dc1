/*
 * Creates node attributes, gives them their colour property and finds the nodes that use them. The
 * lookup runs over destination connections of the root property, so an attribute keeps no node
 * list here.
 */
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxNodeAttribute::ClassId;

FbxObject* FbxNodeAttribute::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxNodeAttribute>(manager, name, source);
}

FbxNodeAttribute* FbxNodeAttribute::Create(FbxObjectManager* manager, const char* name) {
    // Without a manager nothing can be created, so the answer is null.
    if (!manager) return nullptr;
    return static_cast<FbxNodeAttribute*>(manager->CreateObjectOfClass(ClassId, name));
}

// The base class declares first, then Color is added under the same root property with 0.8 in each
// channel as its default.
void FbxNodeAttribute::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const double color[3] = {0.8, 0.8, 0.8};
    Color = FbxDeclareProperty(RootProperty(), "Color", FbxColorDataType, firstInstance, color,
                               FbxValueType::Vector);
}

FbxNode* FbxNodeAttribute::GetNode(int32_t index) const {
    const FbxPropertyRef root = RootProperty();
    const FbxFilterHandle nodes = FbxObjectFilter::ForClass(FbxNode::ClassId);
    // The range is that of matching nodes, not of all destinations: with two nodes, 0 and 1 are
    // valid while -1 and 2 give null.
    if (index < 0 || index >= root.CountDestinationsMatching(nodes)) return nullptr;
    return static_cast<FbxNode*>(root.GetDestinationMatching(nodes, index));
}

}  // namespace vuvuvu
