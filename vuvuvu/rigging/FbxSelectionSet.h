#pragma once
// A named set of selected things: whole objects as members, or selection nodes that
// each name one object and parts of it.

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxCollection.h"

namespace vuvuvu {

class FbxSelectionNode;

class FbxSelectionSet : public FbxCollection {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxSelectionSet* Create(FbxObjectManager* manager, const char* name);

    FbxSelectionSet(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;

    // Appends each member, in connection order, to nodes when its class is exactly
    // "FbxSelectionNode" (a derived class goes to objects), else to objects.
    void CollectMembers(FbxDynArray<FbxSelectionNode*>& nodes, FbxDynArray<FbxObject*>& objects) const;

    const FbxPropertyRef& SelectionSetAnnotation() const { return mAnnotation; }

private:
    FbxPropertyRef mAnnotation;
};

}  // namespace vuvuvu
