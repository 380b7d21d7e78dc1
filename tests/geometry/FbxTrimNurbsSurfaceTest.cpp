/*
 * Checks how a trimmed NURBS surface groups its connected boundaries into regions and passes
 * control point access on to the surface connected to it. Boundaries are attached as sources, and
 * RebuildRegions then turns their order and outer flags into a table that the region queries read.
 * The table does not follow later changes by itself, so a rebuild is needed after connecting
 * boundaries or changing flags. Clearing and copying are checked by counting the manager's
 * objects, which shows exactly how many boundaries were destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FbxGeometryTestSupport.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

// Builds trimmed surfaces from lists of flags and remembers their boundaries, so that tests can
// compare results by pointer.
class TrimNurbsSurfaceTest : public GeometryTest {
protected:
    // A trimmed surface with one boundary per flag, connected in that order.
    FbxTrimNurbsSurface* Trimmed(const std::vector<bool>& outerFlags) {
        FbxTrimNurbsSurface* trimmed = FbxTrimNurbsSurface::Create(mManager, "trimmed");
        // Only the list is emptied; boundaries from an earlier call stay connected to their own
        // surface.
        mBoundaries.clear();
        for (const bool outer : outerFlags) {
            FbxBoundary* boundary = FbxBoundary::Create(mManager, "boundary");
            FbxStoreBool(boundary->OuterBoundary, outer);
            trimmed->AttachSourceObject(boundary);
            mBoundaries.push_back(boundary);
        }
        return trimmed;
    }

    // Sizes in region order; the result is empty while no regions have been built.
    static std::vector<int32_t> RegionSizes(const FbxTrimNurbsSurface& trimmed) {
        std::vector<int32_t> sizes;
        for (int32_t r = 0; r < trimmed.RegionCount(); ++r) sizes.push_back(trimmed.RegionBoundaryCount(r));
        return sizes;
    }

    // Belongs to the latest Trimmed call only. A test that builds two surfaces has to reach the
    // first one's boundaries through that surface.
    std::vector<FbxBoundary*> mBoundaries;
};

TEST_F(TrimNurbsSurfaceTest, RegionsFromOuterFlags) {
    // An outer boundary opens a new region and inner ones join the current region. The first
    // boundary opens region 0 whatever its flag, so {false, false, true, false} gives two regions
    // of 2.
    const struct {
        std::vector<bool> flags;
        std::vector<int32_t> sizes;
    } kCases[] = {
        {{false, false, true, false}, {2, 2}}, {{true}, {1}}, {{false}, {1}}, {{true, true, true}, {1, 1, 1}},
        {{true, false, false, true}, {3, 1}},  {{}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.flags.size() << " boundaries, " << c.sizes.size() << " regions");
        FbxTrimNurbsSurface* trimmed = Trimmed(c.flags);
        trimmed->RebuildRegions();
        EXPECT_EQ(RegionSizes(*trimmed), c.sizes);
        // A region number outside the table gives -1, which cannot be confused with a real count.
        EXPECT_EQ(trimmed->RegionBoundaryCount(-1), -1);
        EXPECT_EQ(trimmed->RegionBoundaryCount(trimmed->RegionCount()), -1);
        // Walking the regions meets every boundary once, in connection order,
        // each region opened by an outer one.
        std::vector<FbxBoundary*> walked;
        for (int32_t r = 0; r < trimmed->RegionCount(); ++r) {
            for (int32_t i = 0; i < trimmed->RegionBoundaryCount(r); ++i) {
                FbxBoundary* boundary = trimmed->BoundaryInRegion(i, r);
                // The flag is read after the rebuild. For {false} the only boundary was stored as
                // inner and must now read as outer, so RebuildRegions also corrects the flag of
                // the leading boundary.
                EXPECT_EQ(FbxAttributeBool(boundary->OuterBoundary), i == 0)
                    << "region " << r << " boundary " << i;
                walked.push_back(boundary);
            }
        }
        EXPECT_EQ(walked, mBoundaries);
    }
}

TEST_F(TrimNurbsSurfaceTest, BoundaryInRegionStaysInsideTheRegion) {
    FbxTrimNurbsSurface* trimmed = Trimmed({false, false, true, false});
    EXPECT_EQ(trimmed->BoundaryInRegion(0, 0), nullptr);  // no table before the rebuild
    trimmed->RebuildRegions();
    const struct {
        // The index counts within the region, while the boundary is a position in mBoundaries.
        // Region 1 starts at position 2, so index 1 in region 1 is boundary 3.
        int32_t index, region, boundary;  // -1: none
    } kCases[] = {
        {0, 0, 0},  {1, 0, 1},   {0, 1, 2},  {1, 1, 3},   {2, 0, -1},  // would be region 1's first boundary
        {2, 1, -1}, {-1, 1, -1}, {0, 2, -1}, {0, -1, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << ", region " << c.region);
        EXPECT_EQ(trimmed->BoundaryInRegion(c.index, c.region),
                  c.boundary < 0 ? nullptr : mBoundaries[c.boundary]);
    }
}

TEST_F(TrimNurbsSurfaceTest, RebuildStartsOver) {
    FbxTrimNurbsSurface* trimmed = Trimmed({true, false, true});
    trimmed->RebuildRegions();
    EXPECT_EQ(RegionSizes(*trimmed), (std::vector<int32_t>{2, 1}));
    // The third boundary had opened region 1. As an inner one it joins region 0, so the sizes go
    // from {2, 1} to {3}; entries kept from the first build would show up here.
    FbxStoreBool(mBoundaries[2]->OuterBoundary, false);
    trimmed->RebuildRegions();
    EXPECT_EQ(RegionSizes(*trimmed), (std::vector<int32_t>{3}));
}

TEST_F(TrimNurbsSurfaceTest, ClearingDestroysTheBoundariesOfTheRegions) {
    FbxTrimNurbsSurface* trimmed = Trimmed({true, false, true});
    trimmed->RebuildRegions();
    // A boundary shared with another surface goes too.
    FbxTrimNurbsSurface* other = FbxTrimNurbsSurface::Create(mManager, "other");
    other->AttachSourceObject(mBoundaries[1]);
    trimmed->SetNormalsFlipped(true);
    // Counted after the second surface exists, so the drop of 3 below is the boundaries alone.
    const int32_t objects = mManager->GetObjectCount();

    trimmed->ResetContent();
    EXPECT_EQ(mManager->GetObjectCount(), objects - 3);
    EXPECT_EQ(trimmed->BoundarySourceCount(), 0);
    // The shared boundary was destroyed, not just disconnected, so the other surface loses its
    // only one.
    EXPECT_EQ(other->BoundarySourceCount(), 0);
    EXPECT_EQ(trimmed->RegionCount(), 0);
    EXPECT_EQ(trimmed->RegionBoundaryCount(0), -1);
    EXPECT_FALSE(trimmed->NormalsFlipped());

    // Without regions there is nothing to destroy.
    FbxTrimNurbsSurface* unbuilt = Trimmed({true, false});
    // ClearBoundaries works from the region table, not from the connections, so RebuildRegions
    // must come first if the boundaries are to be destroyed.
    unbuilt->ClearBoundaries();
    EXPECT_EQ(unbuilt->BoundarySourceCount(), 2);
}

TEST_F(TrimNurbsSurfaceTest, CopyTakesFlagAndTableButNotBoundaries) {
    FbxTrimNurbsSurface* source = Trimmed({true, true});
    source->RebuildRegions();
    source->SetNormalsFlipped(true);
    FbxTrimNurbsSurface* target = Trimmed({true, false, false});
    target->RebuildRegions();
    const int32_t objects = mManager->GetObjectCount();

    target->CopyFrom(*source);
    // The target's own three boundaries are destroyed and none are created, so the source's two
    // were not cloned.
    EXPECT_EQ(mManager->GetObjectCount(), objects - 3);
    EXPECT_EQ(target->BoundarySourceCount(), 0);
    EXPECT_EQ(source->BoundarySourceCount(), 2);
    EXPECT_TRUE(target->NormalsFlipped());
    EXPECT_EQ(RegionSizes(*target), (std::vector<int32_t>{1, 1}));
    // The copied table says that region 1 has one boundary, yet none is connected. After a copy,
    // an index within the count can still give null.
    EXPECT_EQ(target->BoundaryInRegion(0, 1), nullptr);

    FbxTrimNurbsSurface* bare = FbxTrimNurbsSurface::Create(mManager, "bare");
    target->CopyFrom(*bare);
    EXPECT_EQ(target->RegionCount(), 0);
    EXPECT_FALSE(target->NormalsFlipped());

    // Set as a marker: copying from an object of another class must leave it in place.
    target->SetNormalsFlipped(true);
    target->CopyFrom(*FbxBoundary::Create(mManager, "another class"));
    EXPECT_TRUE(target->NormalsFlipped());
}

TEST_F(TrimNurbsSurfaceTest, ControlPointsAreTheSurfaces) {
    FbxTrimNurbsSurface* trimmed = FbxTrimNurbsSurface::Create(mManager, "trimmed");
    FbxErrorState status;
    EXPECT_EQ(trimmed->ControlPointCount(), 0);
    // With no surface connected there is no data, and the status reports code 1. The status
    // argument may be left out, as the next call does.
    EXPECT_EQ(trimmed->ControlPointData(&status), nullptr);
    EXPECT_EQ(status.Code(), 1);
    EXPECT_EQ(trimmed->ControlPointData(), nullptr);
    // Without a surface the point is dropped, and it must not land in the trimmed surface's own
    // array either.
    trimmed->PutControlPointAndNormal(FbxVec4(1.0, 2.0, 3.0, 1.0), FbxVec4(), 0, true);
    EXPECT_EQ(trimmed->ControlPoints(), nullptr);

    FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
    surface->SetOrders(2, 2);
    // 2 by 3 control points give the count of 6 expected below.
    ASSERT_TRUE(surface->SetDimensions(2, FbxNurbsParameters::eOpen, 3, FbxNurbsParameters::eOpen));
    // The boundary comes first to show that the surface lookup skips sources of other kinds. Of
    // the two surfaces attached after it, the first one is used.
    trimmed->AttachSourceObject(FbxBoundary::Create(mManager, "boundary"));
    trimmed->AttachSourceObject(surface);
    trimmed->AttachSourceObject(FbxNurbsSurface::Create(mManager, "second surface"));
    EXPECT_EQ(trimmed->NurbsSurface(), surface);
    EXPECT_EQ(trimmed->ControlPointCount(), 6);
    // The same pointer, so callers work on the surface's own points and not on a copy. Reusing the
    // status shows that success sets the earlier code 1 back to 0.
    EXPECT_EQ(trimmed->ControlPointData(&status), surface->ControlPointData());
    EXPECT_EQ(status.Code(), 0);

    surface->AppendLayer();  // points and normals go in only with a layer 0
    // Index 4 lies within the six points, and the write must arrive in the connected surface.
    trimmed->PutControlPointAndNormal(FbxVec4(1.0, 2.0, 3.0, 1.0), FbxVec4(0.0, 0.0, 1.0, 0.0), 4, true);
    EXPECT_EQ(surface->ControlPointAt(4).Z(), 3.0);
    EXPECT_EQ(trimmed->ControlPoints(), nullptr);  // its own array stays untouched
}

}  // namespace
}  // namespace vuvuvu
