/*
 * Checks the patch tessellator's vertex positions, normals, control point weights and planned
 * vertex counts against values worked out separately. A PatchSetup holds one direction for U and
 * one for V plus a grid of control points, and Make turns it into a configured tessellator.
 * RunTessellator gives back the grid, which is compared with ReferencePatchGrid or with closed
 * formulas written out in the test. When a mapping table is passed along, the grid's positions
 * must also follow from the weights recorded in it.
 */
#include "vuvuvu/geomconv/internal/FbxSurfaceTessellator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FbxSurfaceTestSupport.h"

namespace vuvuvu::geomconv_test {
namespace {

// A patch of the directions' types, counts, closed flags and steps.
struct PatchSetup {
    // u and v must stay declared before points: members are initialised in declaration order, and
    // the constructor sizes points from u.count and v.count.
    ReferencePatchDirection u;
    ReferencePatchDirection v;
    std::vector<FbxVec4> points;

    PatchSetup(ReferencePatchDirection uDirection, ReferencePatchDirection vDirection)
        : u(uDirection), v(vDirection), points(GridPoints(u.count, v.count)) {}

    FbxOwned<FbxSurfaceTessellator> Make() const {
        FbxOwned<FbxSurfaceTessellator> tessellator =
            FbxSurfaceTessellator::CreatePatchTessellator(u.type, v.type);
        tessellator->SetClosedU(u.closed);
        tessellator->SetClosedV(v.closed);
        tessellator->SetStepsU(static_cast<uint32_t>(u.steps));
        tessellator->SetStepsV(static_cast<uint32_t>(v.steps));
        // Points lie row by row with U running fastest, so u.count is the length of a row.
        tessellator->SetControlPoints(points.data(), u.count, v.count);
        return tessellator;
    }
};

// Every vertex is the sum of the control points the mapping gives it, weighted.
void ExpectMappingRebuilds(const FbxWeightedMappingTable& mapping, const std::vector<FbxVec4>& points,
                           const TessellatedGrid& grid) {
    for (int32_t vertex = 0; vertex < static_cast<int32_t>(grid.positions.size()); ++vertex) {
        FbxVec4 sum;
        for (int32_t k = 0; k < mapping.PairCount(FbxWeightedMappingTable::eDestination, vertex); ++k) {
            const auto* pair = mapping.Pair(FbxWeightedMappingTable::eDestination, vertex, k);
            // An influence of weight zero must not be stored as a pair at all.
            EXPECT_NE(pair->weight, 0.0);
            sum.AddInPlace(points[pair->index].Scaled(pair->weight));
        }
        ExpectNearXYZ(sum, grid.positions[vertex], 1e-9, "mapped vertex", vertex);
    }
}

TEST(SurfaceTessellatorTest, EveryPatchBasisMatchesItsIndependentEvaluation) {
    // Per type: the counts of an open and of a closed direction with two spans
    // or more.
    const int32_t openCounts[] = {7, 5, 5, 5, 3};
    // Closed directions reuse their first points, so types 0 and 1 need one point fewer for the
    // same two spans: type 0 takes 7 points open, (7 - 1) / 3, but 6 closed, 6 / 3.
    const int32_t closedCounts[] = {6, 4, 5, 5, 3};
    for (int32_t typeU = 0; typeU <= 4; ++typeU) {
        for (int32_t typeV = 0; typeV <= 4; ++typeV) {
            // The two low bits pick the closed flags, bit 0 for U and bit 1 for V, so 0 to 3
            // covers all four combinations.
            for (int32_t closed = 0; closed < 4; ++closed) {
                const bool closedU = (closed & 1) != 0;
                const bool closedV = (closed & 2) != 0;
                SCOPED_TRACE(::testing::Message() << "types " << typeU << " x " << typeV << ", closed U "
                                                  << closedU << ", closed V " << closedV);
                // U takes 2 steps and V takes 1, so two directions of the same type and closedness
                // still differ in vertex count and a mix-up of the axes shows.
                const PatchSetup setup(
                    {typeU, closedU ? closedCounts[typeU] : openCounts[typeU], closedU, 2},
                    {typeV, closedV ? closedCounts[typeV] : openCounts[typeV], closedV, 1});
                FbxOwned<FbxSurfaceTessellator> tessellator = setup.Make();
                // Control points are the source side and vertices the destination side, which is
                // the side ExpectMappingRebuilds looks pairs up by.
                FbxWeightedMappingTable mapping(setup.u.count * setup.v.count,
                                                setup.u.Vertices() * setup.v.Vertices());
                const TessellatedGrid grid = RunTessellator(*tessellator, &mapping);
                // These have to stop the test on a mismatch, because the loop below indexes the
                // grid by the size of the expected one.
                ASSERT_EQ(grid.columns, setup.u.Vertices());
                ASSERT_EQ(grid.rows, setup.v.Vertices());
                const std::vector<ReferenceVertex> expected =
                    ReferencePatchGrid(setup.u, setup.v, setup.points);
                for (int32_t i = 0; i < static_cast<int32_t>(expected.size()); ++i) {
                    ExpectNearXYZ(grid.positions[i], expected[i].position, 1e-9, "position", i);
                    ExpectNearXYZ(grid.normals[i], expected[i].Normal(), 1e-7, "normal", i);
                }
                ExpectMappingRebuilds(mapping, setup.points, grid);
            }
        }
    }
}

TEST(SurfaceTessellatorTest, PatchCasesOfTheirOwn) {
    {
        // An open B-spline patch starts inside its first control points.
        const PatchSetup setup({3, 4, false, 4}, {3, 4, false, 4});
        const TessellatedGrid grid = RunTessellator(*setup.Make());
        // Four points make a single span, and its 4 steps give 4 + 1 vertices.
        EXPECT_EQ(grid.columns, 5);
        EXPECT_EQ(grid.rows, 5);
        // The uniform cubic B-spline weights at the start of a span. The fourth point's weight is
        // 0 there, so only the first 3 x 3 points count, and the weights sum to 1.
        const double w[3] = {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0};
        FbxVec4 first;
        for (int32_t l = 0; l < 3; ++l) {
            for (int32_t k = 0; k < 3; ++k) first.AddInPlace(GridPoint(k, l).Scaled(w[k] * w[l]));
        }
        ExpectNearXYZ(grid.positions[0], first, 1e-12, "first vertex", 0);
    }
    {
        // An open cubic Bezier patch runs from its first to its last control point.
        const PatchSetup setup({0, 4, false, 4}, {0, 4, false, 4});
        const TessellatedGrid grid = RunTessellator(*setup.Make());
        // A cubic Bezier span takes 3 samples per step: 3 * 4 + 1 = 13 vertices, so the last of
        // the 13 x 13 has index 168.
        EXPECT_EQ(grid.columns, 13);
        EXPECT_EQ(grid.rows, 13);
        // The tolerance is zero: the first vertex must equal the corner point exactly, while the
        // last one may be off by rounding.
        ExpectNearXYZ(grid.positions.front(), GridPoint(0, 0), 0.0, "first vertex", 0);
        ExpectNearXYZ(grid.positions.back(), GridPoint(3, 3), 1e-12, "last vertex", 168);
    }
    {
        // A closed B-spline direction repeats no vertex.
        const PatchSetup setup({3, 8, true, 4}, {4, 2, false, 1});
        // Each of the 8 points starts a span of 4 steps, giving 32 columns; an open direction
        // would add an end vertex.
        EXPECT_EQ(RunTessellator(*setup.Make()).columns, 32);
    }
    {
        // A linear parallelogram: uniform vertices, one normal (E_V x E_U) / 64.
        const FbxVec4 origin(1.0, 2.0, 3.0, 1.0);
        const FbxVec4 edgeU(4.0, 0.0, 1.0, 0.0);
        const FbxVec4 edgeV(1.0, 3.0, 0.0, 0.0);
        const std::vector<FbxVec4> points = {origin, origin.Sum(edgeU), origin.Sum(edgeV),
                                             origin.Sum(edgeU).Sum(edgeV)};
        FbxOwned<FbxSurfaceTessellator> tessellator = FbxSurfaceTessellator::CreatePatchTessellator(4, 4);
        tessellator->SetControlPoints(points.data(), 2, 2);
        // No steps are set here, so the 5 x 5 grid also pins the default of 4 steps for a single
        // linear span.
        const TessellatedGrid grid = RunTessellator(*tessellator);
        ASSERT_EQ(grid.columns, 5);
        ASSERT_EQ(grid.rows, 5);
        // V comes first in the product, which fixes the side the normal points to. The normal is
        // not of unit length: (3, -1, -12) / 64 is about 0.19 long.
        const FbxVec4 normal = Cross(edgeV, edgeU).Scaled(1.0 / 64.0);
        for (int32_t r = 0; r < 5; ++r) {
            for (int32_t c = 0; c < 5; ++c) {
                const FbxVec4 expected = origin.Sum(edgeU.Scaled(c / 4.0)).Sum(edgeV.Scaled(r / 4.0));
                ExpectNearXYZ(grid.positions[r * 5 + c], expected, 1e-12, "position", r * 5 + c);
                ExpectNearXYZ(grid.normals[r * 5 + c], normal, 1e-12, "normal", r * 5 + c);
            }
        }
    }
    FbxSurfaceTessellator tessellator;
    // Zero steps are raised to 1, and the setter returns the value it stored.
    EXPECT_EQ(tessellator.SetStepsU(0), 1u);
    EXPECT_EQ(tessellator.Steps(FbxSurfaceTessellator::eU), 1u);
}

TEST(SurfaceTessellatorTest, PatchVertexCountsHoldTheSpansTheirPointsMake) {
    struct Case {
        int32_t type;
        int32_t count;
        bool closed;
        int32_t steps;
        int64_t vertices;
    };
    const Case cases[] = {
        {0, 7, false, 4, 25},  // two Bezier spans of 12 samples and the end
        {0, 6, true, 4, 24},   // a closed Bezier direction: 6 / 3 spans
        {0, 7, true, 4, 0},    // 7 points make no whole closed Bezier spans
        {1, 4, true, 2, 8},    // a closed quadratic direction: 4 / 2 spans of 4
        {1, 5, true, 2, 0},    // ... and 5 points none
        {3, 3, false, 4, 0},   // fewer points than the order: no span
        {4, 1, true, 4, 0},
        {4, 2, false, 0, 2},  // steps 0 count as 1
        {4, 2, false, 2000000000, 2000000001},
    };
    for (const Case& c : cases) {
        FbxOwned<FbxSurfaceTessellator> tessellator =
            FbxSurfaceTessellator::CreatePatchTessellator(c.type, 4);
        tessellator->SetClosedU(c.closed);
        tessellator->SetStepsU(static_cast<uint32_t>(c.steps));
        // Only the counts matter for the planned number, so no points are given, and the case of
        // two billion steps is never tessellated.
        tessellator->SetControlPoints(nullptr, c.count, 2);
        EXPECT_EQ(tessellator->PlannedVertexCount(FbxSurfaceTessellator::eU), c.vertices)
            << "type " << c.type << ", " << c.count << " points, closed " << c.closed;
    }
    // A type outside the table leaves the direction as it was.
    FbxOwned<FbxSurfaceTessellator> tessellator = FbxSurfaceTessellator::CreatePatchTessellator(7, 4);
    EXPECT_EQ(tessellator->Order(FbxSurfaceTessellator::eU), 4);
    // 5 and -1 are the neighbours of the valid range 0 to 4.
    EXPECT_FALSE(FbxSurfaceTessellator::IsPatchType(5));
    EXPECT_FALSE(FbxSurfaceTessellator::IsPatchType(-1));
}

TEST(SurfaceTessellatorTest, PoleNormalsComeFromTheNeighboursInTheirOrder) {
    // A linear 3 x 3 patch whose first column and last row collapse onto one
    // point: poles at U start and V end, the shared corner taking V's.
    std::vector<FbxVec4> points = GridPoints(3, 3);
    const FbxVec4 apex(0.5, -1.0, 2.0, 1.0);
    // In the 3 x 3 grid, 0, 3 and 6 are the first column and 6, 7 and 8 the last row; point 6
    // belongs to both.
    for (int32_t i : {0, 3, 6, 7, 8}) points[i] = apex;
    const ReferencePatchDirection u{4, 3, false, 2};
    const ReferencePatchDirection v{4, 3, false, 2};
    FbxOwned<FbxSurfaceTessellator> tessellator = FbxSurfaceTessellator::CreatePatchTessellator(4, 4);
    tessellator->SetStepsU(2);
    tessellator->SetStepsV(2);
    tessellator->SetControlPoints(points.data(), 3, 3);
    EXPECT_TRUE(tessellator->IsPoleUStart());
    EXPECT_TRUE(tessellator->IsPoleVEnd());
    EXPECT_FALSE(tessellator->IsPoleUEnd());
    EXPECT_FALSE(tessellator->IsPoleVStart());
    const TessellatedGrid grid = RunTessellator(*tessellator);
    const std::vector<ReferenceVertex> reference = ReferencePatchGrid(u, v, points);
    const int32_t columns = grid.columns;
    const int32_t last = grid.rows - 1;
    ASSERT_EQ(columns, 5);
    auto at = [columns](int32_t row, int32_t column) { return row * columns + column; };
    // Along the collapsed column the V tangent vanishes, so it is taken from column 1, while the U
    // tangent at the pole itself still holds.
    const FbxVec4 uStart = Cross(reference[at(0, 1)].tangentV, reference[at(0, 0)].tangentU);
    // The last row is the mirror case: its U tangent vanishes and comes from the row before, and
    // its own V tangent is used.
    const FbxVec4 vEnd = Cross(reference[at(last, 0)].tangentV, reference[at(last - 1, 0)].tangentU);
    // If both normals were equal, the corner check below could not tell which pole won.
    ASSERT_GT(uStart.Difference(vEnd).Length3(), 1e-3) << "the two poles' normals must differ";
    // This loop stops before the last row, since the shared corner is checked with the V pole's
    // normal in the next one.
    for (int32_t r = 0; r < last; ++r) ExpectNearXYZ(grid.normals[at(r, 0)], uStart, 1e-7, "column 0 row", r);
    for (int32_t c = 0; c < columns; ++c)
        ExpectNearXYZ(grid.normals[at(last, c)], vEnd, 1e-7, "last row column", c);
    // Away from the poles the normals are the surface's own.
    ExpectNearXYZ(grid.normals[at(1, 2)], reference[at(1, 2)].Normal(), 1e-7, "inner vertex", at(1, 2));
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
