#include "vuvuvu/fileio/internal/FbxTrimNurbsRepair.h"

#include <gtest/gtest.h>

#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::trim_repair_test {

// Regions come from the boundaries in connection order: the first is made outer,
// each later outer one opens a region, inner ones join the last region.
TEST(FbxTrimNurbsRepairTest, EverySurfaceOfTheSceneRebuildsItsRegions) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxScene* scene = FbxScene::Create(manager.get(), "Scene");
    FbxTrimNurbsSurface* surfaces[2] = {FbxTrimNurbsSurface::Create(manager.get(), "A"),
                                        FbxTrimNurbsSurface::Create(manager.get(), "B")};
    const bool outer[] = {false, false, true, false};
    for (FbxTrimNurbsSurface* surface : surfaces) {
        scene->AttachSourceObject(surface);
        for (bool isOuter : outer) {
            FbxBoundary* boundary = FbxBoundary::Create(manager.get(), "");
            boundary->OuterBoundary.SetValueTyped(&isOuter, FbxValueType::Bool, true);
            surface->AttachSourceObject(boundary);
        }
        EXPECT_EQ(surface->RegionCount(), 0);
    }
    FixTrimNurbsSurfaces(*scene);
    for (FbxTrimNurbsSurface* surface : surfaces) {
        ASSERT_EQ(surface->RegionCount(), 2);
        EXPECT_EQ(surface->RegionBoundaryCount(0), 2);
        EXPECT_EQ(surface->RegionBoundaryCount(1), 2);
    }
}

}  // namespace vuvuvu::trim_repair_test
