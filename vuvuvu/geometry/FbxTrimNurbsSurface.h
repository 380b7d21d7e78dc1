#pragma once
// A NURBS surface with its trimming boundaries: the surface is its first
// FbxNurbsSurface source, the boundaries its FbxBoundary sources in connection
// order, grouped into regions that each start with an outer boundary. Its
// control points are those of the surface.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxGeometry.h"

namespace vuvuvu {

class FbxBoundary;
class FbxNurbsSurface;

class FbxTrimNurbsSurface : public FbxGeometry {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxTrimNurbsSurface* Create(FbxObjectManager* manager, const char* name);

    using FbxGeometry::FbxGeometry;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: clears this surface's boundaries, copies the geometry,
    // the normals flag and the region table (not the boundaries it refers to).
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    int32_t GetAttributeType() const override { return eTrimNurbsSurface; }

    // --- The surface's control points ---
    // 0 without a surface.
    int32_t ControlPointCount() const override;
    // The surface's points; without a surface null, with status code 1.
    FbxVec4* ControlPointData(FbxErrorState* status = nullptr) override;
    // Into the surface, never reusing a normal; nothing without a surface.
    void PutControlPointAndNormal(const FbxVec4& point, const FbxVec4& normal, int32_t index,
                                  bool reuse) override;

    FbxNurbsSurface* NurbsSurface() const;
    int32_t BoundarySourceCount() const;
    // Null outside the boundary sources.
    FbxBoundary* BoundarySourceAt(int32_t index) const;

    // --- Regions ---
    int32_t RegionCount() const { return mRegionEnds.Count(); }
    // -1 for a region outside the table or without one.
    int32_t RegionBoundaryCount(int32_t region) const;
    // The index-th boundary of the region; null outside the table or the region.
    FbxBoundary* BoundaryInRegion(int32_t index, int32_t region) const;
    // Derives the regions from the boundaries' "OuterBoundary" flags, after a
    // read: each outer boundary starts a region, and the first boundary met is
    // made outer.
    void RebuildRegions();
    // Destroys every boundary of every region, last first (the boundary objects
    // themselves, also those another surface shares), then drops the table.
    void ClearBoundaries();
    // Normals not flipped, no boundaries.
    void ResetContent();

    // The file's "FlipNormals".
    bool NormalsFlipped() const { return mNormalsFlipped; }
    void SetNormalsFlipped(bool flipped) { mNormalsFlipped = flipped; }

private:
    // Index among the boundary sources of the region's first boundary.
    int32_t RegionStart(int32_t region) const { return region > 0 ? mRegionEnds[region - 1] + 1 : 0; }
    bool HasRegion(int32_t region) const { return region >= 0 && region < mRegionEnds.Count(); }

    bool mNormalsFlipped = false;
    // Per region, the index among the boundary sources of its last boundary.
    FbxDynArray<int32_t> mRegionEnds;
};

}  // namespace vuvuvu
