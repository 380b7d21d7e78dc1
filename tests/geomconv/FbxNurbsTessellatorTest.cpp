/*
 * Compares the tessellator's vertices, normals and control-point mapping with reference values
 * computed from the same directions, points and weights. A direction bundles point count, order,
 * closedness, steps and knots; one helper feeds two of them to the tessellator and another checks
 * the resulting grid vertex by vertex. Vertices are stored row by row, with U running along the
 * columns. Further cases check a Bezier patch, empty knot intervals, periodic directions, the pull
 * of a weight, and the static span and knot counts.
 */
#include "vuvuvu/geomconv/internal/FbxNurbsTessellator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FbxSurfaceTestSupport.h"

namespace vuvuvu::geomconv_test {
namespace {

// A NURBS of the two directions over the points and weights, tessellated; the
// mapping, when given, is sized control points x vertices.
TessellatedGrid TessellateNurbs(const ReferenceNurbsDirection& u, const ReferenceNurbsDirection& v,
                                const std::vector<FbxVec4>& points, const std::vector<double>& weights,
                                FbxWeightedMappingTable* mapping = nullptr) {
    FbxNurbsTessellator tessellator(u.order, v.order);
    tessellator.SetClosedU(u.closed);
    tessellator.SetClosedV(v.closed);
    tessellator.SetStepsU(static_cast<uint32_t>(u.steps));
    tessellator.SetStepsV(static_cast<uint32_t>(v.steps));
    tessellator.SetControlPoints(points.data(), u.count, v.count);
    // The vectors are handed over at their exact length, so a read past the end leaves the
    // allocation instead of landing in spare elements.
    tessellator.SetKnotsU(u.knots.data(), static_cast<int64_t>(u.knots.size()));
    tessellator.SetKnotsV(v.knots.data(), static_cast<int64_t>(v.knots.size()));
    // No length goes with the weights: the caller must supply at least u.count x v.count of them.
    tessellator.SetWeights(weights.data());
    // The mapping can be sized only now, because the vertex counts depend on the closed flags,
    // steps and knots set above. For 6 x 2 points giving 9 x 2 vertices it becomes 12 by 18.
    if (mapping) mapping->Init(u.count * v.count, tessellator.VertexCountU() * tessellator.VertexCountV());
    return RunTessellator(tessellator, mapping);
}

void ExpectMatchesReference(const ReferenceNurbsDirection& u, const ReferenceNurbsDirection& v,
                            const std::vector<FbxVec4>& points, const std::vector<double>& weights) {
    FbxWeightedMappingTable mapping(0, 0);
    const TessellatedGrid run = TessellateNurbs(u, v, points, weights, &mapping);
    const std::vector<ReferenceVertex> expected = ReferenceNurbsGrid(u, v, points, weights);
    // The sizes are asserted first because the loop indexes the run's arrays by the reference's
    // length.
    ASSERT_EQ(run.columns, static_cast<int32_t>(u.Parameters().size()));
    ASSERT_EQ(run.rows, static_cast<int32_t>(v.Parameters().size()));
    for (int32_t i = 0; i < static_cast<int32_t>(expected.size()); ++i) {
        ExpectNearXYZ(run.positions[i], expected[i].position, 1e-9, "position", i);
        ExpectNearXYZ(run.normals[i], expected[i].Normal(), 1e-7, "normal", i);
        // The mapping holds the numerator's coefficients: divided by their sum
        // they give the vertex back.
        FbxVec4 sum;
        const double total = mapping.WeightSum(FbxWeightedMappingTable::eDestination, i, false);
        // Vertices are the destination side, so pair->index names a control point. Raw weights 0.5
        // and 1.5, for example, have the total 2 and count as 0.25 and 0.75.
        for (int32_t k = 0; k < mapping.PairCount(FbxWeightedMappingTable::eDestination, i); ++k) {
            const auto* pair = mapping.Pair(FbxWeightedMappingTable::eDestination, i, k);
            sum.AddInPlace(points[pair->index].Scaled(pair->weight / total));
        }
        ExpectNearXYZ(sum, run.positions[i], 1e-9, "mapped vertex", i);
    }
}

ReferenceNurbsDirection Open(int32_t count, int32_t order, int32_t steps) {
    return {count, order, false, steps, ClampedKnots(count, order)};
}

TEST(NurbsTessellatorTest, OrdersOneToFiveMatchTheRecursion) {
    // Every order's own count of functions: order 5 is not cut to four, orders
    // below 4 read no knot past their vectors (ASan watches the exact vectors).
    for (int32_t orderU : {1, 2, 3, 4, 5}) {
        for (int32_t orderV : {1, 3, 5}) {
            SCOPED_TRACE(::testing::Message() << "orders " << orderU << " x " << orderV);
            // A clamped direction has count - order + 1 knot intervals in its range: 3 in U here
            // and 2 in V, so every order also meets interior knots.
            const ReferenceNurbsDirection u = Open(orderU + 2, orderU, 3);
            const ReferenceNurbsDirection v = Open(orderV + 1, orderV, 2);
            const std::vector<FbxVec4> points = GridPoints(u.count, v.count);
            std::vector<double> weights(points.size());
            // Weights cycle through 0.5, 0.75 and 1. If all were equal they would cancel out, and
            // a tessellator ignoring them would still pass.
            for (size_t i = 0; i < weights.size(); ++i) weights[i] = 0.5 + 0.25 * static_cast<double>(i % 3);
            ExpectMatchesReference(u, v, points, weights);
        }
    }
}

TEST(NurbsTessellatorTest, KnotVectorsOfTheirOwn) {
    // 64 covers the largest grid used below, 5 x 5 = 25 points.
    const std::vector<double> ones(64, 1.0);
    {
        // Clamped bicubic 4 x 4: the Bezier surface of the same points.
        const ReferenceNurbsDirection u = Open(4, 4, 4);
        const std::vector<FbxVec4> points = GridPoints(4, 4);
        const TessellatedGrid run = TessellateNurbs(u, u, points, ones);
        // One span of 4 steps gives 4 + 1 = 5 vertices, both ends included.
        ASSERT_EQ(run.columns, 5);
        ASSERT_EQ(run.rows, 5);
        for (int32_t r = 0; r < 5; ++r) {
            for (int32_t c = 0; c < 5; ++c) {
                // The divisor slightly above 4 ends the parameter about 2.5e-9 short of 1, as in
                // the grid being compared. Plain quarters could miss the 1e-9 tolerance at the far
                // edge.
                const double s = r / (4 + 1e-8);
                const double t = c / (4 + 1e-8);
                FbxVec4 bezier;
                for (int32_t l = 0; l < 4; ++l) {
                    for (int32_t k = 0; k < 4; ++k) {
                        // Product of two cubic Bernstein polynomials, t along the columns with k
                        // and s along the rows with l; the 16 weights add up to 1.
                        const double w = Binomial(3, k) * std::pow(t, k) * std::pow(1 - t, 3 - k) *
                                         Binomial(3, l) * std::pow(s, l) * std::pow(1 - s, 3 - l);
                        bezier.AddInPlace(GridPoint(k, l).Scaled(w));
                    }
                }
                ExpectNearXYZ(run.positions[r * 5 + c], bezier, 1e-9, "Bezier vertex", r * 5 + c);
            }
        }
    }
    {
        // A double interior knot makes an empty interval: two spans remain.
        const ReferenceNurbsDirection u{6, 4, false, 4, {0, 0, 0, 0, 1, 1, 2, 2, 2, 2}};
        const ReferenceNurbsDirection v = Open(2, 2, 1);
        // Two spans of 4 steps and the closing vertex make 9; counting the empty interval would
        // give 13.
        EXPECT_EQ(TessellateNurbs(u, v, GridPoints(6, 2), ones).columns, 9);
        ExpectMatchesReference(u, v, GridPoints(6, 2), ones);
    }
    {
        // Periodic, 6 points, order 4, steps 2: 12 vertices wrapping to the first points.
        const ReferenceNurbsDirection u{6, 4, true, 2, UniformKnots(13)};
        const ReferenceNurbsDirection v = Open(3, 3, 2);
        // A closed direction has one span per point and no closing vertex: 6 x 2 = 12. Its 13
        // knots are 6 + 2 x (4 - 1) + 1.
        EXPECT_EQ(TessellateNurbs(u, v, GridPoints(6, 3), ones).columns, 12);
        ExpectMatchesReference(u, v, GridPoints(6, 3), ones);
        // The smallest order by the same rule: 5 + 2 x 0 + 1 = 6 knots.
        const ReferenceNurbsDirection order1{5, 1, true, 3, UniformKnots(6)};
        ExpectMatchesReference(order1, v, GridPoints(5, 3), ones);
    }
    {
        // A raised weight pulls the surface towards its point; weights of 1
        // give the polynomial surface.
        const ReferenceNurbsDirection u = Open(5, 3, 4);
        const std::vector<FbxVec4> points = GridPoints(5, 5);
        std::vector<double> raised(25, 1.0);
        // Index 12 is 2 x 5 + 2, the centre of the 5 x 5 points.
        raised[12] = 6.0;
        const TessellatedGrid plain = TessellateNurbs(u, u, points, ones);
        const TessellatedGrid pulled = TessellateNurbs(u, u, points, raised);
        ExpectMatchesReference(u, u, points, raised);
        // With 13 rows and columns this is 6 x 13 + 6 = 84, the vertex nearest the raised point's
        // centre of influence.
        const int32_t middle = (plain.rows / 2) * plain.columns + plain.columns / 2;
        const double before = plain.positions[middle].Difference(points[12]).Length3();
        const double after = pulled.positions[middle].Difference(points[12]).Length3();
        // Raising one weight from 1 to 6 divides the distance to its point by 1 + 5N, where N is
        // that point's basis value at the vertex. Any N above 0.2 brings it below half.
        EXPECT_LT(after, 0.5 * before);
    }
}

TEST(NurbsTessellatorTest, SpansAndKnotsRead) {
    const double knots[] = {0, 0, 0, 1, 1, 1 + 1e-9, 2, 2, 2};
    // Intervals shorter than 1e-8 make no span; the order bounds the range.
    EXPECT_EQ(FbxNurbsTessellator::CountSpans(knots, 9, 3), 2);
    // Order 3 looks at knots 2 to 6, order 1 at all nine; the extra intervals are empty, so the
    // count stays 2.
    EXPECT_EQ(FbxNurbsTessellator::CountSpans(knots, 9, 1), 2);
    // Order 4 leaves knots 3 to 5, which are 1, 1 and 1 + 1e-9: no interval is long enough.
    EXPECT_EQ(FbxNurbsTessellator::CountSpans(knots, 9, 4), 0);
    const double flat[] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(FbxNurbsTessellator::CountSpans(flat, 6, 3), 0);
    // An open direction reads count + order knots, 6 + 4; a closed one reads count + 2 x (order -
    // 1) + 1, 6 + 6 + 1.
    EXPECT_EQ(FbxNurbsTessellator::KnotsRead(6, 4, false), 10);
    EXPECT_EQ(FbxNurbsTessellator::KnotsRead(6, 4, true), 13);
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
