/*
 * Supplies the registry entry points for the sub-deformer base and clears its multi-layer flag
 * whenever the property table is built.
 */
#include "vuvuvu/geometry/FbxSubDeformer.h"

namespace vuvuvu {

constinit FbxClassHandle FbxSubDeformer::ClassId;

FbxObject* FbxSubDeformer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSubDeformer>(manager, name, source);
}

void FbxSubDeformer::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mMultiLayer = false;
}

}  // namespace vuvuvu
