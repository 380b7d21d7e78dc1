#include "FbxSceneGraphTestSupport.h"

#include "tests/support/FbxTestClasses.h"

namespace vuvuvu {

FbxClassHandle TestMaterial::ClassId;

namespace {

const FbxClassRow kTestRows[] = {
    {kOwn, &TestMaterial::ClassId, "TestSurfaceMaterial", &FbxObject::ClassId, TestMaterial::Allocate,
     "Material", nullptr, "Material::"},
};
const FbxClassRowSet kTestSet = {"scenegraph-test", kTestRows, {}};
const FbxTestClassRegistrar kTestRegistrar(kTestSet);

}  // namespace

}  // namespace vuvuvu
