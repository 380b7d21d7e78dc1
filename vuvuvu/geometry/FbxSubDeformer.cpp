#include "vuvuvu/geometry/FbxSubDeformer.h"

#include "vuvuvu/objects/FbxClassTable.h"

namespace vuvuvu {

FbxClassHandle FbxSubDeformer::ClassId;

namespace {

const FbxClassRow kRows[] = {
    {43, &FbxSubDeformer::ClassId, "FbxSubDeformer", &FbxObject::ClassId, FbxSubDeformer::Allocate, "SubDeformer",
     nullptr, "SubDeformer::"},
};
const FbxClassRowSet kRowSet = {"geometry-subdeformer", kRows, {}};
const FbxClassRowRegistrar kRegistrar(kRowSet);

}  // namespace

FbxObject* FbxSubDeformer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSubDeformer>(manager, name, source);
}

void FbxSubDeformer::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mMultiLayer = false;
}

}  // namespace vuvuvu
