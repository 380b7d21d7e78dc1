/*
 * Rebuilds the regions of each trimmed NURBS surface found among the sources of the scene's root
 * property, with the count taken once before the first rebuild.
 */
#include "vuvuvu/fileio/internal/FbxTrimNurbsRepair.h"

#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

void FixTrimNurbsSurfaces(FbxScene& scene) {
    const FbxPropertyRef root = scene.RootProperty();
    const auto surfaces = FbxObjectFilter::ForClass(FbxTrimNurbsSurface::ClassId);
    const int32_t count = root.GetSourceObjectCount(surfaces);
    for (int32_t i = 0; i < count; ++i)
        static_cast<FbxTrimNurbsSurface*>(root.GetSourceObject(surfaces, i))->RebuildRegions();
}

}  // namespace vuvuvu
