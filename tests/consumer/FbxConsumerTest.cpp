// A program as a new user writes it: it links vuvuvu::vuvuvu, asks for no C++
// standard (the target brings C++20) and names no class of the library, only the
// manager and class names. Every built-in class must still be registered, and a
// scene must still get its evaluator; nothing here may depend on which object
// files the linker keeps. This file stays the only one of its program.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOwnedManager.h"

namespace vuvuvu {
namespace {

// Names as users' code and files spell them, so that a rename shows here; whether
// every class is registered is the class-table walk's to check.
constexpr const char* kWellKnownClasses[] = {
    "FbxObject", "FbxCollection",
    // scene graph
    "FbxDocumentInfo", "FbxGlobalSettings", "FbxDocument", "FbxScene", "FbxMediaClip", "FbxNode",
    "FbxGenericNode", "FbxVideo", "FbxNodeAttribute", "FbxCachedEffect", "FbxLODGroup", "FbxNull",
    "FbxMarker", "FbxCamera", "FbxCameraStereo", "FbxCameraSwitcher", "FbxLight", "FbxSkeleton",
    "FbxOpticalReference",
    // animation
    "FbxAnimStack", "FbxAnimLayer", "FbxAnimCurveNode", "FbxAnimCurveBase", "FbxAnimCurve",
    "FbxAnimCurveKFCurve", "FbxAnimEvaluator", "FbxAnimEvalClassic",
    // geometry
    "FbxGeometryWeightedMap", "FbxDeformer", "FbxSubDeformer", "FbxSurfaceMaterial", "FbxSkin",
    "FbxBlendShape", "FbxVertexCacheDeformer", "FbxCluster", "FbxBlendShapeChannel", "FbxLayerContainer",
    "FbxGeometryBase", "FbxShape", "FbxGeometry", "FbxMesh", "FbxPatch", "FbxNurbs", "FbxNurbsSurface",
    "FbxNurbsCurve", "FbxLine", "FbxTrimNurbsSurface", "FbxBoundary", "FbxProceduralGeometry", "FbxSubDiv",
    "FbxImplementation", "FbxBindingTableBase", "FbxBindingTable", "FbxBindingOperator", "FbxTexture",
    "FbxFileTexture", "FbxLayeredTexture", "FbxProceduralTexture", "FbxSurfaceLambert", "FbxSurfacePhong",
    // characters, constraints and scene extras
    "FbxThumbnail", "FbxPose", "FbxCache", "FbxConstraint", "FbxConstraintAim", "FbxConstraintParent",
    "FbxConstraintPosition", "FbxConstraintRotation", "FbxConstraintScale", "FbxConstraintSingleChainIK",
    "FbxConstraintCustom",
    // import framework
    "FbxIOSettings", "FbxIOBase", "FbxImporter"};

TEST(LinkedAsAUserLinks, FindsWellKnownClassesByName) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    for (const char* name : kWellKnownClasses) {
        SCOPED_TRACE(name);
        const FbxClassHandle handle = FbxObjectManager::FindClassByName(name);
        ASSERT_TRUE(handle);
        EXPECT_STREQ(handle.Name(), name);
    }
}

// The rows as the subsystems handed them in, so a class added to a table is checked
// without being listed anywhere; each name finds the class's own static handle.
TEST(LinkedAsAUserLinks, FindsEveryClassOfTheTableByName) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    const FbxClassTable& table = FbxClassTable::Get();
    std::set<std::string> subsystems;
    for (int32_t set = 0; set < table.RowSetCount(); ++set) {
        subsystems.insert(table.RowSetAt(set).subsystem);
        for (const FbxClassRow& row : table.RowSetAt(set).rows) {
            SCOPED_TRACE(row.className);
            const FbxClassHandle handle = FbxObjectManager::FindClassByName(row.className);
            ASSERT_TRUE(handle);
            EXPECT_EQ(handle, *row.handle);
        }
    }
    // A subsystem the composition root left out would leave no row to walk.
    const std::set<std::string> withClasses = {"objects",  "scenegraph", "animation",
                                               "geometry", "rigging",    "fileio"};
    EXPECT_EQ(subsystems, withClasses);
}

TEST(LinkedAsAUserLinks, ASceneMadeByClassNameHasItsEvaluator) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxObject* scene = manager->CreateObjectOfClass(FbxObjectManager::FindClassByName("FbxScene"), "scene");
    ASSERT_NE(scene, nullptr);
    int32_t evaluators = 0;
    for (int32_t i = 0; i < scene->GetSourceObjectCount(); ++i) {
        const FbxObject* source = scene->GetSourceObject(i);
        if (source && source->IsA("FbxAnimEvalClassic")) ++evaluators;
    }
    EXPECT_EQ(evaluators, 1);
    // FbxAnimCurve has no allocator of its own: only the animation table's hook
    // makes a curve of it (the store-backed one).
    EXPECT_NE(manager->CreateObjectOfClass(FbxObjectManager::FindClassByName("FbxAnimCurve"), "c"), nullptr);
}

}  // namespace
}  // namespace vuvuvu
