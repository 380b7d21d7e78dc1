#pragma once
// Internal to the library: a node's children and parents for the walks over a
// hierarchy. The object-level queries combine their class filter on every call;
// a walk makes the combined filter once and asks the connection lists directly.
// A walk only asks: it borrows the filter the process-wide cache holds, which
// lives until the last manager ends.

#include <cstdint>

#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

class FbxNodeLinks {
public:
    FbxNodeLinks() : mNodes(FbxObjectFilter::HeldForClasses(FbxObject::ClassId, FbxNode::ClassId)) {}

    // A node joining a hierarchy is asked about once or twice: short lists are
    // walked rather than given a sub-point each.
    int32_t ChildCount(const FbxNode* node) const {
        FbxPropertyTable* table = node->GetPropertyTable();
        return table ? table->GetSourceCount(0, Face(), kWalk) : 0;
    }
    // Whether the node has no children by a question asked before and asked again
    // for nothing: no sources at all, no sub-point, and the filter already noted,
    // so ChildCount would answer 0 and leave every point as it is.
    bool AskedChildless(const FbxNode* node) const {
        const FbxPropertyTable* table = node->GetPropertyTable();
        const FbxLinkPoint* root = table ? FbxOwnLinkPoint(*table, 0) : nullptr;
        return root && root->NotedFirst(Face()) && root->GetSourceCount() == 0 &&
               root->GetSubPointCount() == 0;
    }
    FbxNode* Child(const FbxNode* node, int32_t index) const {
        FbxPropertyTable* table = node->GetPropertyTable();
        return OwnerOf(table ? table->GetSourceAt(0, index, Face(), kWalk) : nullptr);
    }
    int32_t ParentCount(const FbxNode* node) const {
        FbxPropertyTable* table = node->GetPropertyTable();
        return table ? table->GetDestinationCount(0, Face(), kWalk) : 0;
    }
    FbxNode* Parent(const FbxNode* node, int32_t index) const {
        FbxPropertyTable* table = node->GetPropertyTable();
        return OwnerOf(table ? table->GetDestinationAt(0, index, Face(), kWalk) : nullptr);
    }

private:
    static constexpr FbxShortListWalk kWalk = FbxShortListWalk::eWalkShortList;
    FbxLinkFilter* Face() const { return mNodes->LinkFace(); }
    static FbxNode* OwnerOf(const FbxPropertyLink* record) {
        return record ? static_cast<FbxNode*>(record->Table()->GetOwner()) : nullptr;
    }

    FbxObjectFilter* mNodes;
};

}  // namespace vuvuvu
