/*
 * Supplies the class handle and the allocation function through which a manager makes objects of
 * this geometry type.
 */
#include "vuvuvu/geometry/FbxProceduralGeometry.h"

namespace vuvuvu {

constinit FbxClassHandle FbxProceduralGeometry::ClassId;

FbxObject* FbxProceduralGeometry::Allocate(FbxObjectManager* manager, const char* name,
                                           const FbxObject* source) {
    return AllocateAs<FbxProceduralGeometry>(manager, name, source);
}

}  // namespace vuvuvu
