#include "FbxDocumentTestClasses.h"

#include "vuvuvu/objects/FbxClassTable.h"

namespace vuvuvu::testing_support {

FbxClassHandle TestAnimStack::ClassId;
FbxClassHandle TestAnimLayer::ClassId;
FbxClassHandle TestFileTexture::ClassId;
FbxClassHandle TestThumbnail::ClassId;
FbxClassHandle TestBindingTable::ClassId;

namespace {

const FbxClassRow kRows[] = {
    {2, &TestThumbnail::ClassId, "FbxThumbnail", &FbxObject::ClassId, TestThumbnail::Allocate, "Thumbnail",
     nullptr, "Thumbnail::"},
    {28, &TestAnimStack::ClassId, "FbxAnimStack", &FbxCollection::ClassId, TestAnimStack::Allocate,
     "AnimationStack", nullptr, "AnimStack::"},
    {29, &TestAnimLayer::ClassId, "FbxAnimLayer", &FbxCollection::ClassId, TestAnimLayer::Allocate,
     "AnimationLayer", nullptr, "AnimLayer::"},
    {87, &TestBindingTable::ClassId, "FbxBindingTable", &FbxObject::ClassId, TestBindingTable::Allocate,
     "BindingTable", nullptr, "BindingTable::"},
    {90, &TestFileTexture::ClassId, "FbxFileTexture", &FbxObject::ClassId, TestFileTexture::Allocate,
     "Texture", nullptr, "Texture::"},
};
const FbxClassRowSet kRowSet = {"scenegraph-document-test", kRows, {}};
const FbxClassRowRegistrar kRegistrar(kRowSet);

}  // namespace

}  // namespace vuvuvu::testing_support
