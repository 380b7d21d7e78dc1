#pragma once
// Internal to the library: a node's children and parents for the walks over a
// hierarchy. The object-level queries combine their class filter on every call;
// a walk makes the combined filter once and asks the connection lists directly.

#include <cstdint>

#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

class FbxNodeLinks {
public:
    FbxNodeLinks()
        : mNodes(FbxObjectFilter::Combine(FbxObjectFilter::ForClass(FbxObject::ClassId),
                                          FbxObjectFilter::ForClass(FbxNode::ClassId))) {}

    int32_t ChildCount(const FbxNode* node) const {
        return node->RootProperty().CountSourcesByFilter(mNodes);
    }
    FbxNode* Child(const FbxNode* node, int32_t index) const {
        return static_cast<FbxNode*>(node->RootProperty().GetSourceByFilter(mNodes, index).GetOwner());
    }
    int32_t ParentCount(const FbxNode* node) const {
        return node->RootProperty().CountDestinationsByFilter(mNodes);
    }
    FbxNode* Parent(const FbxNode* node, int32_t index) const {
        return static_cast<FbxNode*>(node->RootProperty().GetDestinationByFilter(mNodes, index).GetOwner());
    }

private:
    FbxFilterHandle mNodes;
};

}  // namespace vuvuvu
