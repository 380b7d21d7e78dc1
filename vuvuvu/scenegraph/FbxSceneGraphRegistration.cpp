/*
 * Enters the scene graph's classes in the library's class table and binds the handles of four of
 * them for use through FbxUpper. A constant array holds one row per class, with its place, its
 * handle, its name, its parent's handle, an allocator and up to three strings. The rows store the
 * addresses of the handles, so building the array does not read the handles themselves. One call
 * to the register function passes the whole array on as a single set.
 */
#include "vuvuvu/scenegraph/internal/FbxSceneGraphRegistration.h"

#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxCachedEffect.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraStereo.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxLODGroup.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxMediaClip.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxOpticalReference.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

// Each row's place in the library's class table; a parent's place comes first.
const FbxClassRow kRows[] = {
    {3, &FbxDocumentInfo::ClassId, "FbxDocumentInfo", &FbxObject::ClassId, FbxDocumentInfo::Allocate,
     "SceneInfo", nullptr, nullptr},
    {10, &FbxGlobalSettings::ClassId, "FbxGlobalSettings", &FbxObject::ClassId, FbxGlobalSettings::Allocate,
     "GlobalSettings", nullptr, nullptr},
    {16, &FbxDocument::ClassId, "FbxDocument", &FbxCollection::ClassId, FbxDocument::Allocate, "Document",
     nullptr, "Document::"},
    {17, &FbxScene::ClassId, "FbxScene", &FbxDocument::ClassId, FbxScene::Allocate, "Scene", nullptr,
     "Scene::"},
    {25, &FbxMediaClip::ClassId, "FbxMediaClip", &FbxObject::ClassId, nullptr, nullptr, nullptr, nullptr},
    {40, &FbxNode::ClassId, "FbxNode", &FbxObject::ClassId, FbxNode::Allocate, "Model", nullptr, "Model::"},
    {41, &FbxGenericNode::ClassId, "FbxGenericNode", &FbxObject::ClassId, FbxGenericNode::Allocate,
     "GenericNode", "GenericNode", ""},
    {45, &FbxVideo::ClassId, "FbxVideo", &FbxMediaClip::ClassId, FbxVideo::Allocate, "Video", "Clip",
     "Video::"},
    {47, &FbxNodeAttribute::ClassId, "FbxNodeAttribute", &FbxObject::ClassId, FbxNodeAttribute::Allocate,
     "NodeAttribute", "NodeAttribute", "NodeAttribute::"},
    {61, &FbxCachedEffect::ClassId, "FbxCachedEffect", &FbxNodeAttribute::ClassId, FbxCachedEffect::Allocate,
     nullptr, nullptr, nullptr},
    {62, &FbxLODGroup::ClassId, "FbxLODGroup", &FbxNodeAttribute::ClassId, FbxLODGroup::Allocate,
     "NodeAttribute", "LodGroup", nullptr},
    {63, &FbxNull::ClassId, "FbxNull", &FbxNodeAttribute::ClassId, FbxNull::Allocate, "NodeAttribute", "Null",
     nullptr},
    {64, &FbxMarker::ClassId, "FbxMarker", &FbxNodeAttribute::ClassId, FbxMarker::Allocate, nullptr, nullptr,
     nullptr},
    {65, &FbxCamera::ClassId, "FbxCamera", &FbxNodeAttribute::ClassId, FbxCamera::Allocate, "NodeAttribute",
     "Camera", nullptr},
    {66, &FbxCameraStereo::ClassId, "FbxCameraStereo", &FbxCamera::ClassId, FbxCameraStereo::Allocate,
     "NodeAttribute", "CameraStereo", nullptr},
    {67, &FbxCameraSwitcher::ClassId, "FbxCameraSwitcher", &FbxNodeAttribute::ClassId,
     FbxCameraSwitcher::Allocate, "NodeAttribute", "CameraSwitcher", nullptr},
    {68, &FbxLight::ClassId, "FbxLight", &FbxNodeAttribute::ClassId, FbxLight::Allocate, "NodeAttribute",
     "Light", nullptr},
    {69, &FbxSkeleton::ClassId, "FbxSkeleton", &FbxNodeAttribute::ClassId, FbxSkeleton::Allocate, nullptr,
     nullptr, nullptr},
    {70, &FbxOpticalReference::ClassId, "FbxOpticalReference", &FbxNodeAttribute::ClassId,
     FbxOpticalReference::Allocate, "NodeAttribute", "Optical", nullptr},
};
// The order of the rows matters when one is added: FbxNodeAttribute at 47 comes before the
// attributes at 61 to 70, FbxCamera at 65 before FbxCameraStereo at 66, and FbxMediaClip at 25
// before FbxVideo at 45. FbxMediaClip has a null allocator. Several attributes share the string
// "NodeAttribute" and differ in the one after it, such as "Camera" or "Light".
const FbxClassRowSet kClasses = {"scenegraph", kRows, {}};

}  // namespace

void FbxRegisterSceneGraph() {
    // Code that asks FbxUpper for one of these four gets its class handle without naming the
    // class. The other classes are entered only in the table below.
    FbxUpper().document.Bind(FbxDocument::ClassId);
    FbxUpper().scene.Bind(FbxScene::ClassId);
    FbxUpper().node.Bind(FbxNode::ClassId);
    FbxUpper().nodeAttribute.Bind(FbxNodeAttribute::ClassId);
    // The set and its rows are constants at namespace scope, so they last for the whole run and
    // may be referred to after this function returns.
    FbxClassTable::Get().AddRowSet(kClasses);
}

}  // namespace vuvuvu
