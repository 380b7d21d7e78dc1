/*
 * Gives five small test classes their handles and describes each in a table row: handle address,
 * name, parent handle, allocator and further strings. The registrar object receives the whole
 * table during static initialization, so no test has to call anything.
 */
#include "FbxDocumentTestClasses.h"

#include "tests/support/FbxTestClasses.h"

namespace vuvuvu::testing_support {

FbxClassHandle TestAnimStack::ClassId;
FbxClassHandle TestAnimLayer::ClassId;
FbxClassHandle TestFileTexture::ClassId;
FbxClassHandle TestThumbnail::ClassId;
FbxClassHandle TestBindingTable::ClassId;

namespace {

const FbxClassRow kDocumentClassRows[] = {
    {kOwn, &TestThumbnail::ClassId, "TestThumbnail", &FbxObject::ClassId, TestThumbnail::Allocate,
     "Thumbnail", nullptr, "Thumbnail::"},
    {kOwn, &TestAnimStack::ClassId, "TestAnimStack", &FbxCollection::ClassId, TestAnimStack::Allocate,
     "AnimationStack", nullptr, "AnimStack::"},
    {kOwn, &TestAnimLayer::ClassId, "TestAnimLayer", &FbxCollection::ClassId, TestAnimLayer::Allocate,
     "AnimationLayer", nullptr, "AnimLayer::"},
    {kOwn, &TestBindingTable::ClassId, "TestBindingTable", &FbxObject::ClassId, TestBindingTable::Allocate,
     "BindingTable", nullptr, "BindingTable::"},
    {kOwn, &TestFileTexture::ClassId, "TestFileTexture", &FbxObject::ClassId, TestFileTexture::Allocate,
     "Texture", nullptr, "Texture::"},
};
const FbxClassRowSet kDocumentClassRowSet = {"scenegraph-document-test", kDocumentClassRows, {}};
// Comes last because objects in one file are initialized in order of definition, so the handles,
// rows and row set exist before it takes them.
const FbxTestClassRegistrar kDocumentClassRegistrar(kDocumentClassRowSet);

}  // namespace

}  // namespace vuvuvu::testing_support
