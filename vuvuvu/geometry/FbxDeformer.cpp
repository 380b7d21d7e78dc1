/*
 * Gives plain deformers their class handle and allocation, and clears the multi-layer flag after
 * the base has built the property table.
 */
#include "vuvuvu/geometry/FbxDeformer.h"

namespace vuvuvu {

constinit FbxClassHandle FbxDeformer::ClassId;

FbxObject* FbxDeformer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxDeformer>(manager, name, source);
}

void FbxDeformer::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mMultiLayer = false;
}

}  // namespace vuvuvu
