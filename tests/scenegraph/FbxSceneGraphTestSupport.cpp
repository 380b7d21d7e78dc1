#include "FbxSceneGraphTestSupport.h"

#include "vuvuvu/objects/FbxClassTable.h"

namespace vuvuvu {

FbxClassHandle TestMaterial::ClassId;

namespace {

const FbxClassRow kTestRows[] = {
    {46, &TestMaterial::ClassId, "FbxSurfaceMaterial", &FbxObject::ClassId, TestMaterial::Allocate,
     "Material", nullptr, "Material::"},
};
const FbxClassRowSet kTestSet = {"scenegraph-test", kTestRows, {}};
const FbxClassRowRegistrar kTestRegistrar(kTestSet);

}  // namespace

}  // namespace vuvuvu
