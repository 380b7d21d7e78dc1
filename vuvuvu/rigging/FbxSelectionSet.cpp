/*
 * Makes selection sets, declares their annotation property and sorts their members for callers.
 * Create goes through the manager by class handle, and DeclareProperties adds an annotation that
 * starts as empty text after the collection's own properties. CollectMembers then walks the source
 * connections and splits them into selection nodes and plain objects.
 */
#include "vuvuvu/rigging/FbxSelectionSet.h"

#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxSelectionNode.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxSelectionSet::ClassId;

FbxObject* FbxSelectionSet::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSelectionSet>(manager, name, source);
}

FbxSelectionSet* FbxSelectionSet::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxSelectionSet*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxSelectionSet::DeclareProperties(bool firstInstance) {
    FbxCollection::DeclareProperties(firstInstance);
    const FbxCharString empty;
    mAnnotation = FbxDeclareProperty(RootProperty(), "SelectionSetAnnotation", FbxKStringDataType,
                                     firstInstance, &empty, FbxValueType::String);
}

void FbxSelectionSet::CollectMembers(FbxDynArray<FbxSelectionNode*>& nodes,
                                     FbxDynArray<FbxObject*>& objects) const {
    // Neither list is emptied first, so a caller can gather several sets into the same pair. Null
    // sources are skipped.
    const int32_t count = GetSourceObjectCount();
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* member = GetSourceObject(i);
        if (!member) continue;
        const char* className = member->GetClassHandle().Name();
        auto* node = dynamic_cast<FbxSelectionNode*>(member);
        // The cast supplies the typed pointer but also accepts derived classes; the exact name
        // test is what sends those to objects.
        if (node && className && std::strcmp(className, "FbxSelectionNode") == 0)
            nodes.Append(node);
        else
            objects.Append(member);
    }
}

}  // namespace vuvuvu
