#include "vuvuvu/geometry/FbxDeformer.h"

#include "vuvuvu/objects/FbxClassTable.h"

namespace vuvuvu {

FbxClassHandle FbxDeformer::ClassId;

namespace {

const FbxClassRow kRows[] = {
    {42, &FbxDeformer::ClassId, "FbxDeformer", &FbxObject::ClassId, FbxDeformer::Allocate, "Deformer", nullptr,
     "Deformer::"},
};
const FbxClassRowSet kRowSet = {"geometry-deformer", kRows, {}};
const FbxClassRowRegistrar kRegistrar(kRowSet);

}  // namespace

FbxObject* FbxDeformer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxDeformer>(manager, name, source);
}

void FbxDeformer::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mMultiLayer = false;
}

}  // namespace vuvuvu
