/*
 * Presents a trimmed surface as a FbxNurbsSurface plus boundaries, all connected as sources of the
 * root property. Control point calls are passed on to the connected surface, so without one there
 * are none. Boundaries form consecutive runs called regions, and mRegionEnds holds the index of
 * each run's last boundary. RebuildRegions derives those ends from the boundaries' outer flags,
 * and the region lookups and ClearBoundaries depend on them.
 */
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxTrimNurbsSurface::ClassId;

namespace {

constexpr int32_t kNoSurfaceStatus = 1;

}  // namespace

FbxObject* FbxTrimNurbsSurface::Allocate(FbxObjectManager* manager, const char* name,
                                         const FbxObject* source) {
    return AllocateAs<FbxTrimNurbsSurface>(manager, name, source);
}

FbxTrimNurbsSurface* FbxTrimNurbsSurface::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxTrimNurbsSurface*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxTrimNurbsSurface::BuildPropertyTable(const FbxObject* source) {
    FbxGeometry::BuildPropertyTable(source);
    mNormalsFlipped = false;
    // Starts without regions; the ends stay empty until RebuildRegions or CopyFrom fills them.
    mRegionEnds.Free();
}

// --- The surface's control points ---

int32_t FbxTrimNurbsSurface::ControlPointCount() const {
    const FbxNurbsSurface* surface = NurbsSurface();
    return surface ? surface->ControlPointCount() : 0;
}

FbxVec4* FbxTrimNurbsSurface::ControlPointData(FbxErrorState* status) {
    // Cleared first, so an error left from an earlier call is not taken for this one's.
    if (status) status->Clear();
    FbxNurbsSurface* surface = NurbsSurface();
    // The pointer leads into the connected surface's points, so writing through it changes that
    // surface.
    if (surface) return surface->ControlPointData();
    if (status) status->SetCodeDefault(kNoSurfaceStatus);
    return nullptr;
}

void FbxTrimNurbsSurface::PutControlPointAndNormal(const FbxVec4& point, const FbxVec4& normal, int32_t index,
                                                   bool) {
    FbxNurbsSurface* surface = NurbsSurface();
    // The last parameter is ignored and false is always passed on. Without a surface the call does
    // nothing.
    if (surface) surface->PutControlPointAndNormal(point, normal, index, false);
}

// --- Sources ---

FbxNurbsSurface* FbxTrimNurbsSurface::NurbsSurface() const {
    // Looks up the first connected surface on each call instead of caching it, so a changed
    // connection shows at once. Callers must handle null.
    return static_cast<FbxNurbsSurface*>(
        RootProperty().GetSourceObject(FbxObjectFilter::ForClass(FbxNurbsSurface::ClassId), 0));
}

int32_t FbxTrimNurbsSurface::BoundarySourceCount() const {
    return RootProperty().GetSourceObjectCount(FbxObjectFilter::ForClass(FbxBoundary::ClassId));
}

FbxBoundary* FbxTrimNurbsSurface::BoundarySourceAt(int32_t index) const {
    if (index < 0) return nullptr;
    return static_cast<FbxBoundary*>(
        RootProperty().GetSourceObject(FbxObjectFilter::ForClass(FbxBoundary::ClassId), index));
}

// --- Regions ---

int32_t FbxTrimNurbsSurface::RegionBoundaryCount(int32_t region) const {
    // -1 marks a region that does not exist, as distinct from a count.
    if (!HasRegion(region)) return -1;
    // Ends are inclusive, hence the + 1: a region from 2 to 4 has three boundaries.
    return mRegionEnds[region] - RegionStart(region) + 1;
}

FbxBoundary* FbxTrimNurbsSurface::BoundaryInRegion(int32_t index, int32_t region) const {
    if (!HasRegion(region) || index < 0 || index >= RegionBoundaryCount(region)) return nullptr;
    // Turns a position within the region into one among all boundary sources.
    return BoundarySourceAt(RegionStart(region) + index);
}

// Outer flags true, false, true, false, false give the ends 0, then 1, then 1 and 2, and finally 1
// and 4: two regions of two and three boundaries. The ends are not updated by the lookups, so call
// this after the boundaries or their flags change.
void FbxTrimNurbsSurface::RebuildRegions() {
    mRegionEnds.Free();
    const int32_t boundaryCount = BoundarySourceCount();
    for (int32_t i = 0; i < boundaryCount; ++i) {
        const FbxBoundary* boundary = BoundarySourceAt(i);
        if (!boundary) continue;
        const FbxPropertyRef outer =
            boundary->RootProperty().FindChildByName(FbxBoundary::kOuterBoundaryName, FbxNameMatch::eExact);
        if (!outer.IsValid()) continue;
        if (mRegionEnds.IsEmpty()) {
            // The first boundary met opens region 0, whatever its flag says;
            // boundaries skipped before it belong to that region too.
            if (!FbxAttributeBool(outer)) FbxStoreBool(outer, true);
            mRegionEnds.Append(i);
        } else if (FbxAttributeBool(outer)) {
            // An outer boundary opens a new region of one, ending just after the previous region.
            mRegionEnds.Append(mRegionEnds[mRegionEnds.Count() - 1] + 1);
        } else {
            ++mRegionEnds[mRegionEnds.Count() - 1];
        }
    }
}

void FbxTrimNurbsSurface::ClearBoundaries() {
    // Both loops run backwards, so if destroying a boundary closes up the source list, the lower
    // indexes still to be visited keep their meaning. The ends are needed for these lookups and
    // are freed only afterwards.
    for (int32_t region = RegionCount() - 1; region >= 0; --region) {
        for (int32_t i = RegionBoundaryCount(region) - 1; i >= 0; --i) {
            FbxObject::Destroy(BoundaryInRegion(i, region));
        }
    }
    mRegionEnds.Free();
}

void FbxTrimNurbsSurface::ResetContent() {
    mNormalsFlipped = false;
    ClearBoundaries();
}

FbxObject& FbxTrimNurbsSurface::CopyFrom(const FbxObject& other) {
    // Must come before ClearBoundaries: copying an object to itself would otherwise destroy its
    // own boundaries.
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxTrimNurbsSurface&>(other);
    ClearBoundaries();
    FbxGeometry::CopyFrom(other);
    mNormalsFlipped = source.mNormalsFlipped;
    mRegionEnds.Assign(source.mRegionEnds);
    return *this;
}

}  // namespace vuvuvu
