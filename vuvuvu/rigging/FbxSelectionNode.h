#pragma once
// One selected object of a selection set, and optionally the vertices, edges and
// polygons of it that are selected. The object is the node's first source; the node
// joins its set as a member. When the object leaves the node, the node leaves its set.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxSelectionNode : public FbxObject {
public:
    // The order of the component lists.
    enum Component : int32_t { eVertex = 0, eEdge = 1, ePolygon = 2, eComponentCount = 3 };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxSelectionNode* Create(FbxObjectManager* manager, const char* name);

    FbxSelectionNode(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;

    // The node's first source object of any class, or null.
    FbxObject* GetSelectedObject() const;

    // The whole object is in the set (the file's "IsTheNodeInSet").
    bool IsInSet() const { return mIsInSet; }
    void SetIsInSet(bool inSet) { mIsInSet = inSet; }

    FbxDynArray<int32_t>& VertexIndices() { return mVertexIndices; }
    FbxDynArray<int32_t>& EdgeIndices() { return mEdgeIndices; }
    FbxDynArray<int32_t>& PolygonIndices() { return mPolygonIndices; }
    const FbxDynArray<int32_t>& VertexIndices() const { return mVertexIndices; }
    const FbxDynArray<int32_t>& EdgeIndices() const { return mEdgeIndices; }
    const FbxDynArray<int32_t>& PolygonIndices() const { return mPolygonIndices; }
    // The three lists above by Component.
    FbxDynArray<int32_t>& ComponentList(Component component) { return *mComponents[component]; }

private:
    bool mIsInSet = false;
    FbxDynArray<int32_t> mVertexIndices;
    FbxDynArray<int32_t> mEdgeIndices;
    FbxDynArray<int32_t> mPolygonIndices;
    FbxDynArray<int32_t>* mComponents[eComponentCount] = {&mVertexIndices, &mEdgeIndices, &mPolygonIndices};
};

}  // namespace vuvuvu
