#include "vuvuvu/geometry/FbxProceduralGeometry.h"

#include "vuvuvu/objects/FbxClassTable.h"

namespace vuvuvu {

FbxClassHandle FbxProceduralGeometry::ClassId;

namespace {

const FbxClassRow kRows[] = {
    {83, &FbxProceduralGeometry::ClassId, "FbxProceduralGeometry", &FbxGeometry::ClassId,
     FbxProceduralGeometry::Allocate, "Geometry", nullptr, nullptr},
};
const FbxClassRowSet kRowSet = {"geometry-procedural", kRows, {}};
const FbxClassRowRegistrar kRegistrar(kRowSet);

}  // namespace

FbxObject* FbxProceduralGeometry::Allocate(FbxObjectManager* manager, const char* name,
                                           const FbxObject* source) {
    return AllocateAs<FbxProceduralGeometry>(manager, name, source);
}

}  // namespace vuvuvu
