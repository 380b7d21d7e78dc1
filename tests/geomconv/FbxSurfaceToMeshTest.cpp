/*
 * Converts small patches and NURBS surfaces to triangle meshes and checks the results against
 * values worked out by hand or by the reference grid functions. Most tests take the same path: a
 * fixture builder creates a surface, fills its knots and control points and attaches it to a node,
 * then a conversion runs and its mesh, skin, blend shape or copy is read back. Transposing,
 * replacing node attributes and refusing unusable surfaces are covered too. The last two tests
 * compare the planned sizes with the grids really made. Control points come from GridPoint, so a
 * point that lands in the wrong place shows up as a wrong coordinate.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"
#include "FbxSurfaceTestSupport.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/internal/FbxSurfaceMeshing.h"
#include "vuvuvu/geomconv/internal/FbxSurfaceTessellator.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu::geomconv_test {
namespace {

// Builders and helpers on top of the shared conversion fixture. Each surface builder attaches its
// surface to a node of the same name, which lets a test find the result by that name after the
// surface has been replaced by a mesh.
class SurfaceToMeshTest : public ConversionTest {
protected:
    // A patch of GridPoint control points, attached to a node of that name.
    FbxPatch* Patch(const char* name, int32_t typeU, int32_t uCount, bool closedU, int32_t typeV,
                    int32_t vCount, bool closedV, int32_t steps) {
        FbxPatch* patch = FbxPatch::Create(mManager, name);
        // The dimensions go in before FillGrid, which writes uCount x vCount control points by
        // index and does no sizing of its own. The check is an EXPECT because an ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(patch->SetDimensions(uCount, typeU, vCount, typeV));
        patch->SetSteps(steps, steps);
        patch->SetClosedFlags(closedU, closedV);
        FillGrid(patch, uCount, vCount);
        Node(name)->AttachNodeAttribute(patch);
        return patch;
    }

    // Clamped uniform knots (open) or 0, 1, 2 ... (closed), weights 1.
    template <typename Surface>
    void Describe(Surface* surface, int32_t uOrder, int32_t uCount, int32_t uType, int32_t vOrder,
                  int32_t vCount, int32_t vType, int32_t steps) {
        // The order of these steps matters: orders and dimensions first, then the knots, because
        // FillKnots writes as many entries as the surface reports at that moment. Changing an
        // order later means setting the dimensions and filling the knots again, as the transpose
        // test does.
        surface->SetOrders(uOrder, vOrder);
        surface->SetSteps(steps, steps);
        EXPECT_TRUE(surface->SetDimensions(uCount, uType, vCount, vType));
        FillKnots(surface->KnotsU(), surface->KnotCountU(), uCount, uOrder, uType);
        FillKnots(surface->KnotsV(), surface->KnotCountV(), vCount, vOrder, vType);
        FillGrid(surface, uCount, vCount);
    }

    // Both directions are free to choose, including orders and counts that a conversion must
    // refuse. The builder itself rejects nothing beyond what SetDimensions reports.
    FbxNurbs* Nurbs(const char* name, int32_t uOrder, int32_t uCount, int32_t uType, int32_t vOrder,
                    int32_t vCount, int32_t vType, int32_t steps) {
        FbxNurbs* nurbs = FbxNurbs::Create(mManager, name);
        Describe(nurbs, uOrder, uCount, uType, vOrder, vCount, vType, steps);
        Node(name)->AttachNodeAttribute(nurbs);
        return nurbs;
    }

    // Order 2, open and one step per span, so the surface is linear in each direction and its
    // vertices fall on the control points. With 3 points the knots are 0 0 1 2 2, which gives two
    // spans and three vertices.
    FbxNurbsSurface* NurbsSurface(const char* name, int32_t uCount, int32_t vCount) {
        FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, name);
        Describe(surface, 2, uCount, FbxNurbsParameters::eOpen, 2, vCount, FbxNurbsParameters::eOpen, 1);
        Node(name)->AttachNodeAttribute(surface);
        return surface;
    }

    // U runs fastest: point (u, v) is entry v * uCount + u, so (1, 2) of a grid 4 wide is entry 9.
    // Weights are overwritten with 1, so a test that wants another weight sets it afterwards.
    static void FillGrid(FbxGeometryBase* geometry, int32_t uCount, int32_t vCount) {
        for (int32_t v = 0; v < vCount; ++v) {
            for (int32_t u = 0; u < uCount; ++u)
                geometry->ControlPointData()[v * uCount + u] = GridPoint(u, v);
        }
    }

    // Any type other than open gets uniform knots, periodic included. Open knots number count +
    // order, and knotCount must not exceed that or the copy reads past the end. For 4 points of
    // order 3 they are 0 0 0 1 2 2 2.
    static void FillKnots(double* knots, int32_t knotCount, int32_t count, int32_t order, int32_t type) {
        const std::vector<double> values =
            type == FbxNurbsParameters::eOpen ? ClampedKnots(count, order) : UniformKnots(knotCount);
        for (int32_t i = 0; i < knotCount; ++i) knots[i] = values[i];
    }

    // A skin of clusters on the geometry; each cluster's (index, weight) pairs.
    FbxSkin* Skin(FbxGeometry* geometry, int32_t linkMode,
                  const std::vector<std::vector<std::pair<int32_t, double>>>& clusters) {
        // Cluster c is linked to a node named "bone" plus c, which the skin test uses to check
        // that the links carry over. Indices are passed on unchecked, so a test can name points
        // the surface does not have.
        FbxSkin* skin = FbxSkin::Create(mManager, "skin");
        geometry->AttachDeformer(skin);
        for (size_t c = 0; c < clusters.size(); ++c) {
            FbxCluster* cluster = FbxCluster::Create(mManager, ("cluster" + std::to_string(c)).c_str());
            cluster->SetLinkModeCode(linkMode);
            cluster->AttachLinkNode(Node(("bone" + std::to_string(c)).c_str()));
            for (const auto& [index, weight] : clusters[c]) cluster->AppendInfluence(index, weight);
            skin->AttachSourceObject(cluster);
        }
        return skin;
    }

    // Gives null for a null attribute and for one of another class, so the callers' single null
    // check covers a missing result and a wrong type alike.
    static FbxMesh* AsMesh(FbxNodeAttribute* attribute) {
        return attribute && attribute->IsA(FbxMesh::ClassId) ? static_cast<FbxMesh*>(attribute) : nullptr;
    }
};

// The corners of a's x b's grid as the conversion makes them, wrapping where closed.
Polygons GridTriangles(int32_t a, int32_t b, bool closedU, bool closedV) {
    // Each quad gives two triangles that share the diagonal p01 to p10. The first quad of a grid 4
    // wide gives {0, 4, 1} and {1, 4, 5}. An open direction has one quad fewer than it has points,
    // a closed one as many as it has points.
    Polygons triangles;
    for (int32_t v = 0; v < (closedV ? b : b - 1); ++v) {
        for (int32_t u = 0; u < (closedU ? a : a - 1); ++u) {
            // The modulo closes the seam: in a grid 4 wide, column 3 has column 0 as its right
            // neighbour. In an open direction the loop stops before the modulo would wrap.
            const int32_t p00 = v * a + u, p10 = v * a + (u + 1) % a;
            const int32_t p01 = (v + 1) % b * a + u, p11 = (v + 1) % b * a + (u + 1) % a;
            triangles.push_back({p00, p01, p10});
            triangles.push_back({p10, p01, p11});
        }
    }
    return triangles;
}

TEST_F(SurfaceToMeshTest, GridPolygonsAndUVsOpenAndClosedInEachDirection) {
    // The counter serves as two flags, bit 0 for U and bit 1 for V, so the four passes cover every
    // combination of open and closed.
    for (int32_t closed = 0; closed < 4; ++closed) {
        const bool closedU = (closed & 1) != 0;
        const bool closedV = (closed & 2) != 0;
        SCOPED_TRACE(::testing::Message() << "closed U " << closedU << ", closed V " << closedV);
        // Linear, steps 1: the vertices are the control points, 4 x 3 of them.
        FbxPatch* patch = Patch("patch", FbxPatch::eLinear, 4, closedU, FbxPatch::eLinear, 3, closedV, 1);
        FbxGeometryConversion conversion(mManager);
        FbxMesh* mesh = conversion.PatchToMesh(patch);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->ControlPointCount(), 12);
        // X alone identifies a point here: it is u + 0.3 v, and no two of the twelve points share
        // a value.
        for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(mesh->ControlPointAt(i)[0], GridPoint(i % 4, i / 4)[0]);
        EXPECT_EQ(mesh->ControlPointAt(5)[3], 1.0);
        // The order of the triangles is compared as well as their corners. The UV loop below
        // depends on it, since it takes polygons 2q and 2q + 1 to be the halves of quad q.
        ASSERT_EQ(PolygonsOf(mesh), GridTriangles(4, 3, closedU, closedV));

        FbxLayerChannel* uvSet = mesh->UVChannelAt(0);
        ASSERT_NE(uvSet, nullptr);
        EXPECT_EQ(uvSet->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
        EXPECT_EQ(uvSet->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
        // Four UVs for each quad, which is two per triangle: 24 for the 12 triangles of the open
        // grid. Quads do not share entries, so a control point on a closed seam can have
        // coordinate 0 in one quad and 1 in another.
        EXPECT_EQ(uvSet->GetDirectArray().GetCount(), 2 * mesh->CountPolygons());
        // UVs are divided by the number of quads in the direction, so they run from 0 to 1 whether
        // it is open or closed.
        const double lengthU = closedU ? 4 : 3;
        const double lengthV = closedV ? 3 : 2;
        for (int32_t p = 0; p < mesh->CountPolygons(); ++p) {
            // The quad's own corner (u, v) and where each triangle corner sits in it.
            const int32_t quad = p / 2;
            const int32_t columns = closedU ? 4 : 3;
            const int32_t u = quad % columns;
            const int32_t v = quad / columns;
            // Offsets of the corners in the order GridTriangles lists them: p00, p01, p10 for even
            // polygons and p10, p01, p11 for odd ones. With U closed, polygon 7 is the second half
            // of quad 3, and its first corner has U (3 + 1) / 4 = 1, although that corner is
            // control point 0.
            const int32_t du[2][3] = {{0, 0, 1}, {1, 0, 1}};
            const int32_t dv[2][3] = {{0, 1, 0}, {0, 1, 1}};
            for (int32_t k = 0; k < 3; ++k) {
                FbxVec2d uv;
                ASSERT_TRUE(mesh->Vec2AtCorner(uvSet, p, k, uv, false));
                EXPECT_DOUBLE_EQ(uv[0], (u + du[p % 2][k]) / lengthU) << "polygon " << p << " corner " << k;
                EXPECT_DOUBLE_EQ(uv[1], (v + dv[p % 2][k]) / lengthV) << "polygon " << p << " corner " << k;
            }
        }
        FbxLayerChannel* normals = mesh->NormalChannelAt(0);
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
        EXPECT_EQ(normals->GetDirectArray().GetCount(), 12);
    }
}

// Unflipped, this 2 x 2 grid would give {0, 2, 1} and {1, 2, 3}. Flipping swaps the last two
// corners of each triangle, which reverses the winding but keeps the first corner and the
// diagonal.
TEST_F(SurfaceToMeshTest, FlippedGridTurnsTheTrianglesOver) {
    const std::vector<FbxVec4> points = GridPoints(2, 2);
    FbxOwned<FbxSurfaceTessellator> tessellator = FbxSurfaceTessellator::CreatePatchTessellator(4, 4);
    tessellator->SetControlPoints(points.data(), 2, 2);
    FbxMesh* mesh = Mesh(nullptr, 4, {});
    FbxSurfaceMeshing::BuildGridPolygons(*mesh, *tessellator, 2, 2, true);
    EXPECT_EQ(PolygonsOf(mesh), (Polygons{{0, 1, 2}, {1, 3, 2}}));
}

TEST_F(SurfaceToMeshTest, SkinIsResampledOntoTheGrid) {
    // Two clusters giving every control point 0.5 each, in normalize mode; the
    // first also names points outside the surface, which count for nothing.
    FbxPatch* patch = Patch("skinned", FbxPatch::eBSpline, 5, false, FbxPatch::eBSpline, 5, false, 2);
    // Equal weights make the result easy to predict: the basis functions sum to 1 at each vertex,
    // so resampling a constant 0.5 gives 0.5 everywhere.
    std::vector<std::pair<int32_t, double>> half;
    for (int32_t i = 0; i < 25; ++i) half.emplace_back(i, 0.5);
    std::vector<std::pair<int32_t, double>> first = half;
    // Index 25 is the first one past the 25 control points, and 100000 is far beyond them. Their
    // weight of 7 is large enough to show in the sums if it were counted.
    first.emplace_back(25, 7.0);
    first.emplace_back(100000, 7.0);
    FbxSkin* skin = Skin(patch, FbxCluster::eNormalize, {first, half});
    FbxAffineMatrix link;
    // One marked element is enough to show that the stored link matrix reaches the matching new
    // cluster.
    link.ElementAt(3, 0) = 1.0;
    skin->ClusterAt(0)->SetStoredBindMatrix(FbxClusterMatrix::eTransformLink, link);
    skin->ResizeBlendArrays(25);
    for (int32_t i = 0; i < 25; ++i) {
        skin->BlendIndexData()[i] = i;
        skin->BlendWeightData()[i] = 0.25;
    }

    FbxGeometryConversion conversion(mManager);
    FbxMesh* mesh = AsMesh(conversion.ConvertAttribute(patch, true, false));
    ASSERT_NE(mesh, nullptr);
    const int32_t points = mesh->ControlPointCount();
    // Five points of order 4 make two spans, and two steps each plus the end vertex make 5 per
    // direction, so 5 x 5. That this equals the number of control points is a coincidence; the
    // vertices are still blends of several of them.
    ASSERT_EQ(points, 25);
    auto* newSkin = static_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
    ASSERT_NE(newSkin, nullptr);
    ASSERT_EQ(newSkin->ClusterCount(), 2);
    std::vector<double> sums(points, 0.0);
    for (int32_t c = 0; c < 2; ++c) {
        const FbxCluster* cluster = newSkin->ClusterAt(c);
        // Normalize mode turns into total-one mode, because the resampled weights already add up
        // to 1 at each vertex.
        EXPECT_EQ(cluster->GetLinkModeCode(), FbxCluster::eTotalOne);
        EXPECT_EQ(cluster->GetLinkedNode(),
                  mScene->GetRootNode()->FindChildByName(("bone" + std::to_string(c)).c_str()));
        // Every control point has a positive weight in both clusters, so no vertex drops out of
        // either one. The indices are expected in rising order.
        ASSERT_EQ(cluster->GetControlPointIndexCount(), points);
        for (int32_t i = 0; i < points; ++i) {
            EXPECT_EQ(cluster->GetControlPointIndexData()[i], i);
            EXPECT_NEAR(cluster->GetControlPointWeightData()[i], 0.5, 1e-12);
            sums[i] += cluster->GetControlPointWeightData()[i];
        }
    }
    for (int32_t i = 0; i < points; ++i) EXPECT_NEAR(sums[i], 1.0, 1e-12) << "point " << i;
    EXPECT_EQ(newSkin->ClusterAt(0)->StoredBindMatrix(FbxClusterMatrix::eTransformLink).ElementAt(3, 0), 1.0);
    ASSERT_EQ(newSkin->BlendIndexCount(), points);
    for (int32_t i = 0; i < points; ++i) EXPECT_NEAR(newSkin->BlendWeightData()[i], 0.25, 1e-12);
}

TEST_F(SurfaceToMeshTest, AdditiveClustersKeepTheirWeightsUnnormalised) {
    // One cluster on control point 0 of a linear patch, weight 2: each grid
    // point gets 2 x its share of point 0.
    FbxPatch* patch = Patch("additive", FbxPatch::eLinear, 2, false, FbxPatch::eLinear, 2, false, 2);
    // Index 4 is past the patch's four control points but would be a valid vertex of the 3 x 3
    // grid. The test therefore also shows that influences are read as control points of the
    // surface and not as vertices of the mesh.
    Skin(patch, FbxCluster::eAdditive, {{{0, 2.0}, {4, 5.0}}});
    FbxGeometryConversion conversion(mManager);
    FbxMesh* mesh = conversion.PatchToMesh(patch);
    ASSERT_NE(mesh, nullptr);
    const FbxCluster* cluster =
        static_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin))->ClusterAt(0);
    EXPECT_EQ(cluster->GetLinkModeCode(), FbxCluster::eAdditive);
    // The points of the first row and column but the far ends: (1 - t)(1 - s) > 0.
    const std::vector<int32_t> expected = {0, 1, 3, 4};
    // Only four of the nine vertices remain, since those with a zero share of point 0 get no
    // influence. The centre vertex has t = s = 0.5, so its share is 0.25 and its weight 2 x 0.25 =
    // 0.5.
    ASSERT_EQ(cluster->GetControlPointIndexCount(), 4);
    const double shares[] = {1.0, 0.5, 0.5, 0.25};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cluster->GetControlPointIndexData()[i], expected[i]);
        EXPECT_NEAR(cluster->GetControlPointWeightData()[i], 2.0 * shares[i], 1e-12);
    }
}

TEST_F(SurfaceToMeshTest, BlendShapeTargetsAreTessellatedLikeTheSurface) {
    FbxPatch* patch = Patch("morphing", FbxPatch::eBSpline, 4, false, FbxPatch::eLinear, 2, false, 2);
    FbxBlendShape* blendShape = FbxBlendShape::Create(mManager, "morph");
    patch->AttachDeformer(blendShape);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mManager, "smile");
    blendShape->AttachSourceObject(channel);
    const double weights[] = {40.0, 100.0};
    for (int32_t t = 0; t < 2; ++t) {
        FbxShape* shape = FbxShape::Create(mManager, ("target" + std::to_string(t)).c_str());
        // The second target holds only its first three points: the rest are the surface's.
        const int32_t count = t == 0 ? 8 : 3;
        // Target 0 raises all eight points by 1 in z, target 1 raises its three by 2. The added
        // vector has w = 0, which leaves the points' own w as it was.
        shape->ResizeControlPoints(count);
        for (int32_t i = 0; i < count; ++i)
            shape->ControlPointData()[i] = patch->ControlPointAt(i).Sum(FbxVec4(0, 0, 1.0 + t, 0));
        // An index list on the source target, so that the check for an empty list on the new one
        // means something: the tessellated target holds every vertex and carries no indices over.
        shape->AppendPointIndex(5);
        channel->AppendTargetShape(shape, weights[t]);
    }

    FbxGeometryConversion conversion(mManager);
    FbxMesh* mesh = conversion.PatchToMesh(patch);
    ASSERT_NE(mesh, nullptr);
    auto* newBlendShape = static_cast<FbxBlendShape*>(mesh->DeformerOfType(0, FbxDeformer::eBlendShape));
    ASSERT_NE(newBlendShape, nullptr);
    EXPECT_STREQ(newBlendShape->GetName(), "morph");
    ASSERT_EQ(newBlendShape->ChannelCount(), 1);
    const FbxBlendShapeChannel* newChannel = newBlendShape->ChannelAt(0);
    EXPECT_STREQ(newChannel->GetName(), "smile");
    ASSERT_EQ(newChannel->TargetShapeCount(), 2);
    for (int32_t t = 0; t < 2; ++t) {
        const FbxShape* target = newChannel->TargetShapeAt(t);
        EXPECT_EQ(newChannel->TargetFullWeight(t), weights[t]);
        ASSERT_EQ(target->ControlPointCount(), mesh->ControlPointCount());
        EXPECT_EQ(target->PointIndexCount(), 0);
        ASSERT_NE(target->NormalChannelAt(0), nullptr);
        // The bases sum to 1, so a whole target moved by z shows moved by z.
        for (int32_t i = 0; i < mesh->ControlPointCount(); ++i) {
            const FbxVec4 base = mesh->ControlPointAt(i);
            const FbxVec4 moved = target->ControlPointAt(i);
            EXPECT_NEAR(moved[0], base[0], 1e-9);
            // Only the whole target has a single offset to compare with. In the second one a
            // vertex moves by 2 times the share of points 0 to 2, which differs from vertex to
            // vertex.
            if (t == 0) {
                EXPECT_NEAR(moved[2], base[2] + 1.0, 1e-9);
            }
        }
    }
    // The padded target moved only near its first three points: row 0's first vertex.
    EXPECT_NEAR(newChannel->TargetShapeAt(1)->ControlPointAt(0)[2], mesh->ControlPointAt(0)[2] + 2.0, 1e-9);
    // The first vertex weighs points 0 to 3 by 1/6, 4/6, 1/6 and 0, so the three held points carry
    // all of it and it rises by the full 2. The last vertex lies at the end of V, where only
    // points 4 to 7 count, and those come from the surface, so it stays put.
    const int32_t last = mesh->ControlPointCount() - 1;
    EXPECT_NEAR(newChannel->TargetShapeAt(1)->ControlPointAt(last)[2], mesh->ControlPointAt(last)[2], 1e-9);
}

TEST_F(SurfaceToMeshTest, TransposeExchangesDirectionsAndRenumbersClusters) {
    FbxNurbsSurface* surface = NurbsSurface("surface", 3, 2);
    // The builder made order 2 in both directions. Raising U to 3 changes the number of knots, so
    // dimensions, knots and points are all set again.
    surface->SetOrders(3, 2);
    ASSERT_TRUE(surface->SetDimensions(3, FbxNurbsParameters::eOpen, 2, FbxNurbsParameters::eOpen));
    FillKnots(surface->KnotsU(), surface->KnotCountU(), 3, 3, FbxNurbsParameters::eOpen);
    FillKnots(surface->KnotsV(), surface->KnotCountV(), 2, 2, FbxNurbsParameters::eOpen);
    FillGrid(surface, 3, 2);
    Skin(surface, FbxCluster::eAdditive, {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}});

    FbxGeometryConversion conversion(mManager);
    FbxNurbsSurface* copy = conversion.TransposeNurbsSurface(surface, true, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "surface");
    EXPECT_EQ(copy->GetUCount(), 2);
    EXPECT_EQ(copy->GetVCount(), 3);
    EXPECT_EQ(copy->GetUOrder(), 2);
    EXPECT_EQ(copy->GetVOrder(), 3);
    EXPECT_EQ(copy->KnotsV()[3], surface->KnotsU()[3]);
    // The copy is 2 points wide, so old point (u, v) sits at u * 2 + v. Y is v + 0.2 u squared,
    // which changes with both indices.
    for (int32_t v = 0; v < 2; ++v) {
        for (int32_t u = 0; u < 3; ++u) EXPECT_EQ(copy->ControlPointAt(u * 2 + v)[1], GridPoint(u, v)[1]);
    }
    // (c mod U) x V + c div U; 6 names no point and stays.
    const FbxCluster* cluster =
        static_cast<FbxSkin*>(copy->DeformerOfType(0, FbxDeformer::eSkin))->ClusterAt(0);
    const std::vector<int32_t> remapped(
        cluster->GetControlPointIndexData(),
        cluster->GetControlPointIndexData() + cluster->GetControlPointIndexCount());
    // Old index 4 is u = 1, v = 1 in the grid 3 wide, and becomes 1 x 2 + 1 = 3.
    EXPECT_EQ(remapped, (std::vector<int32_t>{0, 2, 4, 1, 3, 5, 6}));
    // The copy joins the surface's node as its second attribute; the original stays in place as
    // the first.
    EXPECT_EQ(surface->GetNode(0)->GetNodeAttributeIndex(copy), 1);

    // Without swap, only the clusters follow.
    FbxNurbs* nurbs = Nurbs("nurbs", 3, 3, FbxNurbsParameters::eOpen, 2, 2, FbxNurbsParameters::eOpen, 1);
    Skin(nurbs, FbxCluster::eAdditive, {{{1, 1}, {3, 1}}});
    // The indices are renumbered as if the grid had been transposed, 1 to 2 and 3 to 1, while the
    // points and counts stay as they were. A caller that passes false here has to exchange the
    // directions itself.
    FbxNurbs* renumbered = conversion.TransposeNurbs(nurbs, false, true);
    ASSERT_NE(renumbered, nullptr);
    EXPECT_STREQ(renumbered->GetName(), "");
    EXPECT_EQ(renumbered->GetUCount(), 3);
    const FbxCluster* nurbsCluster =
        static_cast<FbxSkin*>(renumbered->DeformerOfType(0, FbxDeformer::eSkin))->ClusterAt(0);
    EXPECT_EQ(nurbsCluster->GetControlPointIndexData()[0], 2);
    EXPECT_EQ(nurbsCluster->GetControlPointIndexData()[1], 1);

    EXPECT_EQ(conversion.TransposeNurbsSurface(FbxNurbsSurface::Create(mManager, "bare"), true, true),
              nullptr);
}

TEST_F(SurfaceToMeshTest, FlippedNormalsKeepUAndV) {
    for (bool flipped : {true, false}) {
        SCOPED_TRACE(flipped ? "flipped" : "not flipped");
        FbxNurbsSurface* surface = NurbsSurface("surface", 3, 2);
        surface->SetNormalsFlipped(flipped);
        // Entry 1 is point (1, 0). A weight other than 1 tells whether the fourth component
        // travels with the point.
        surface->ControlPointData()[1][3] = 2.5;
        FbxGeometryConversion conversion(mManager);
        FbxNurbs* nurbs = conversion.NurbsSurfaceToNurbs(surface);
        ASSERT_NE(nurbs, nullptr);
        EXPECT_STREQ(nurbs->GetName(), "surface");
        // The directions are exchanged when the flag is off and kept when it is on. Point (1, 0)
        // then lands at 1 x 2 + 0 = 2 when exchanged and stays at 1 when kept.
        EXPECT_EQ(nurbs->GetUCount(), flipped ? 3 : 2);
        EXPECT_EQ(nurbs->GetVCount(), flipped ? 2 : 3);
        // Point (1, 0) keeps its weight wherever it lands.
        const FbxVec4 moved = nurbs->ControlPointAt(flipped ? 1 : 2);
        EXPECT_EQ(moved[0], GridPoint(1, 0)[0]);
        EXPECT_EQ(moved[3], 2.5);
        // The result belongs to no node, and converting it to a mesh must work all the same.
        EXPECT_EQ(nurbs->GetNodeCount(), 0);
        EXPECT_NE(conversion.NurbsToMesh(nurbs), nullptr);
    }
}

TEST_F(SurfaceToMeshTest, ReplaceNodeAttributeOnOneNodeAndOnSeveral) {
    FbxGeometryConversion conversion(mManager);
    FbxNurbsSurface* alone = NurbsSurface("alone", 2, 2);
    // The node is fetched first because the replacement destroys the surface, after which it can
    // no longer be asked for its node.
    FbxNode* aloneNode = alone->GetNode(0);
    ASSERT_TRUE(conversion.ReplaceNodeNurbsSurface(aloneNode));
    EXPECT_FALSE(Alive(alone));
    ASSERT_NE(aloneNode->GetNodeAttribute(), nullptr);
    EXPECT_TRUE(aloneNode->GetNodeAttribute()->IsA(FbxNurbs::ClassId));
    EXPECT_FALSE(conversion.ReplaceNodeNurbsSurface(aloneNode)) << "no NURBS surface any more";

    FbxNurbsSurface* shared = NurbsSurface("shared", 2, 2);
    FbxNode* second = Node("second");
    second->AttachNodeAttribute(shared);
    FbxNode* first = shared->GetNode(0);
    FbxMesh* replacement = Mesh(nullptr, 3, {{0, 1, 2}}, "replacement");
    // Only one node is named, yet the replacement goes to both nodes that shared the old
    // attribute, since destroying it would otherwise leave the second node empty.
    conversion.ReplaceNodeAttribute(first, replacement);
    EXPECT_FALSE(Alive(shared));
    EXPECT_EQ(first->GetNodeAttribute(), replacement);
    EXPECT_EQ(second->GetNodeAttribute(), replacement);
    EXPECT_EQ(replacement->GetNodeCount(), 2);
    conversion.ReplaceNodeAttribute(first, replacement);
    EXPECT_TRUE(Alive(replacement)) << "an attribute never replaces itself";
}

TEST_F(SurfaceToMeshTest, SurfacesItCannotEvaluateAreRefusedAndKept) {
    FbxGeometryConversion conversion(mManager);
    struct Refusal {
        const char* what;
        FbxGeometry* surface;
    };
    // All the surfaces are built first and converted in one loop below, so every refusal meets the
    // same checks.
    std::vector<Refusal> refusals;
    // V stays linear with two points, so apart from the step count, which applies to both
    // directions, only U can be the cause of a refusal. The patch is returned so that a case can
    // damage it further.
    auto patch = [&](const char* what, int32_t typeU, int32_t uCount, bool closedU, int32_t steps) {
        refusals.push_back({what, Patch(what, typeU, uCount, closedU, FbxPatch::eLinear, 2, false, steps)});
        return static_cast<FbxPatch*>(refusals.back().surface);
    };
    // SetDimensions accepts the unknown type, so it is the conversion that has to turn it down.
    patch("patch type 7", 7, 4, false, 1);
    patch("patch type -1", -1, 4, false, 1);
    patch("fewer points than the order", FbxPatch::eBSpline, 3, false, 1);
    // A closed Bezier direction needs a multiple of 3 points, because each span uses three and
    // shares its end with the next. Seven leave one over.
    patch("closed Bezier of 7 points", FbxPatch::eBezier, 7, true, 1);
    // 4097 x 4097 is 16785409 vertices, just over 2^24 = 16777216. One step fewer would give
    // exactly 2^24.
    patch("grid above 2^24", FbxPatch::eLinear, 2, false, 4096);
    // One more vertex than steps is 2^31, which no longer fits in 32 signed bits, so the size has
    // to be worked out in a wider type before it is compared.
    patch("steps near 2^31", FbxPatch::eLinear, 2, false, 2147483647);
    patch("short control points", FbxPatch::eLinear, 4, false, 1)->ResizeControlPoints(7);
    auto nurbs = [&](const char* what, int32_t order, int32_t count, int32_t type) {
        refusals.push_back({what, Nurbs(what, order, count, type, 2, 2, FbxNurbsParameters::eOpen, 1)});
        return static_cast<FbxNurbs*>(refusals.back().surface);
    };
    // By the reference's rule a closed direction reads count + 2 x order - 1 knots, which is 15
    // here. The order 4 case with as many points reads 13 and does convert.
    nurbs("closed order 5: knots short of what is read", 5, 6, FbxNurbsParameters::eClosed);
    FbxNurbs* flat = nurbs("no span", 3, 4, FbxNurbsParameters::eOpen);
    // With all knots equal no interval has any length, so there is nowhere to place a vertex.
    for (int32_t i = 0; i < flat->KnotCountU(); ++i) flat->KnotsU()[i] = 1.0;
    FbxNurbs* weightless = nurbs("zero weights", 3, 4, FbxNurbsParameters::eOpen);
    // The surface point is a weighted sum divided by the sum of the weights, which is zero here.
    for (int32_t i = 0; i < weightless->ControlPointCount(); ++i) weightless->ControlPointData()[i][3] = 0.0;
    nurbs("order 0", 0, 4, FbxNurbsParameters::eOpen);
    nurbs("fewer points than the order", 4, 3, FbxNurbsParameters::eOpen);
    nurbs("short control points", 3, 4, FbxNurbsParameters::eOpen)->ResizeControlPoints(5);
    // 701 x 701 vertices of 24 x 24 weights each: more pairs than the bound.
    FbxNurbs* skinned = FbxNurbs::Create(mManager, "skinned order 24");
    // The 491401 vertices are far below 2^24, so the grid's size is no reason to refuse. At 576
    // weights each, the skin would need 283046976 pairs.
    Describe(skinned, 24, 24, FbxNurbsParameters::eOpen, 24, 24, FbxNurbsParameters::eOpen, 700);
    Node(skinned->GetName())->AttachNodeAttribute(skinned);
    Skin(skinned, FbxCluster::eTotalOne, {{{0, 1.0}}});
    refusals.push_back({"skinned order 24, weights above the bound", skinned});

    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        FbxNode* node = refusal.surface->GetNode(0);
        // Counted just before the call, so a mesh or skin that was begun and then abandoned would
        // show as a higher count afterwards.
        const int32_t objects = mManager->GetObjectCount();
        EXPECT_EQ(conversion.ConvertAttribute(refusal.surface, true, false), nullptr);
        EXPECT_EQ(mManager->GetObjectCount(), objects) << "nothing made, or nothing left";
        EXPECT_TRUE(Alive(refusal.surface));
        EXPECT_EQ(node->GetNodeAttribute(), refusal.surface);
    }
    EXPECT_EQ(conversion.NurbsToMesh(nullptr), nullptr);
    EXPECT_EQ(conversion.PatchToMesh(nullptr), nullptr);
}

TEST_F(SurfaceToMeshTest, ClosedShapesWithinTheirKnotsConvert) {
    // A closed order-4 NURBS reads two knots past its type's count: the spare
    // entries. A closed Bezier patch of 6 points has two whole spans.
    FbxGeometryConversion conversion(mManager);
    FbxNurbs* nurbs = Nurbs("closed", 4, 6, FbxNurbsParameters::eClosed, 2, 2, FbxNurbsParameters::eOpen, 2);
    FbxMesh* fromNurbs = conversion.NurbsToMesh(nurbs);
    ASSERT_NE(fromNurbs, nullptr);
    FbxPatch* patch = Patch("bezier", FbxPatch::eBezier, 6, true, FbxPatch::eLinear, 2, false, 2);
    FbxMesh* fromPatch = conversion.PatchToMesh(patch);
    ASSERT_NE(fromPatch, nullptr);
    // U has two spans of 3 x 2 samples and no end vertex, because it is closed: 12. V has one span
    // of 2 steps plus its end: 3.
    EXPECT_EQ(fromPatch->ControlPointCount(), 12 * 3);
}

TEST_F(SurfaceToMeshTest, TriangulateSceneTurnsEverySurfaceIntoATriangleMesh) {
    Nurbs("nurbs", 3, 4, FbxNurbsParameters::eOpen, 2, 3, FbxNurbsParameters::ePeriodic, 2);
    NurbsSurface("surface", 3, 3);
    Patch("patch", FbxPatch::eCardinal, 4, true, FbxPatch::eBezier, 4, false, 1);
    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.TriangulateScene(mScene, true, false));
    for (const char* name : {"nurbs", "surface", "patch"}) {
        SCOPED_TRACE(name);
        FbxNode* node = mScene->GetRootNode()->FindChildByName(name);
        ASSERT_NE(node, nullptr);
        // Still one attribute per node, so the mesh has taken the surface's place and was not
        // added beside it.
        ASSERT_EQ(node->GetNodeAttributeCount(), 1);
        FbxMesh* mesh = AsMesh(node->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->IsTriangleMesh());
        EXPECT_GT(mesh->CountPolygons(), 0);
        EXPECT_TRUE(mesh->CornersInRange());
    }
}

// The plan is what a caller weighs before any grid is made, so it must never
// count less than TriangulateScene then makes, whatever the steps.
TEST_F(SurfaceToMeshTest, PlanCountsEveryGridTriangulateSceneMakes) {
    Nurbs("nurbs", 3, 4, FbxNurbsParameters::eOpen, 2, 3, FbxNurbsParameters::ePeriodic, 3);
    // Different steps in U and V would expose a plan that mixes up the two directions.
    NurbsSurface("surface", 3, 4)->SetSteps(2, 5);
    NurbsSurface("flipped", 4, 2)->SetNormalsFlipped(true);
    Patch("bezier", FbxPatch::eBezier, 6, true, FbxPatch::eCardinal, 4, false, 3);
    // A doubled inner knot makes one span fewer than the plan counts.
    FbxNurbs* doubled = Nurbs("doubled", 2, 4, FbxNurbsParameters::eOpen, 2, 2, FbxNurbsParameters::eOpen, 2);
    // The U knots 0 0 1 2 3 3 become 0 0 0 2 3 3, which leaves two spans with length out of three.
    // The grid then has 5 x 3 = 15 vertices, where the plan counts 7 x 3 = 21.
    doubled->KnotsU()[2] = doubled->KnotsU()[1];
    // Two targets: a grid each. Skinned: weight pairs and resampled influences.
    FbxPatch* morphing = Patch("morphing", FbxPatch::eBSpline, 5, false, FbxPatch::eLinear, 2, false, 2);
    FbxBlendShape* blendShape = FbxBlendShape::Create(mManager, "morph");
    morphing->AttachDeformer(blendShape);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mManager, "smile");
    blendShape->AttachSourceObject(channel);
    for (const char* target : {"a", "b"})
        channel->AppendTargetShape(FbxShape::Create(mManager, target), 100.0);
    Skin(morphing, FbxCluster::eTotalOne, {{{0, 1.0}, {1, 0.5}}, {{9, 1.0}}});

    FbxGeometryConversion conversion(mManager);
    const int32_t objects = mManager->GetObjectCount();
    // The plan has to be taken before the scene is converted, because the conversion replaces the
    // surfaces it is read from.
    const FbxSurfaceTessellationPlan plan = conversion.PlanSurfaceTessellation(mScene);
    EXPECT_EQ(mManager->GetObjectCount(), objects) << "planning makes nothing";
    ASSERT_TRUE(conversion.TriangulateScene(mScene, true, false));

    int64_t made = 0;
    int64_t influences = 0;
    for (const char* name : {"nurbs", "surface", "flipped", "bezier", "doubled", "morphing"}) {
        const FbxMesh* mesh = AsMesh(mScene->GetRootNode()->FindChildByName(name)->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr) << name;
        made += mesh->ControlPointCount();
    }
    const FbxMesh* mesh = AsMesh(mScene->GetRootNode()->FindChildByName("morphing")->GetNodeAttribute());
    const auto* newChannel =
        static_cast<FbxBlendShape*>(mesh->DeformerOfType(0, FbxDeformer::eBlendShape))->ChannelAt(0);
    int64_t targetsMade = 0;
    for (int32_t t = 0; t < newChannel->TargetShapeCount(); ++t)
        targetsMade += newChannel->TargetShapeAt(t)->ControlPointCount();
    const auto* skin = static_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
    for (int32_t c = 0; c < skin->ClusterCount(); ++c)
        influences += skin->ClusterAt(c)->GetControlPointIndexCount();

    // One span fewer of 2 steps in U on 3 rows: 6 points the plan counts over.
    EXPECT_EQ(plan.gridPoints, made + 6);
    // The targets' grids apart, each the size of its surface's.
    EXPECT_EQ(plan.targetPoints, targetsMade);
    // The morphing patch gives 5 x 3 = 15 vertices, so its two targets come to 30 points. These
    // are kept out of gridPoints, which counts the surfaces' own grids.
    EXPECT_EQ(plan.targetPoints, 2 * mesh->ControlPointCount());
    EXPECT_GE(plan.skinInfluences, influences);
    // The upper limit is one influence per vertex in each of the two clusters. The real number can
    // be lower, since vertices with a zero share are left out.
    EXPECT_LE(plan.skinInfluences, 2 * mesh->ControlPointCount());
    // 4 x 2 weights per vertex of the B-spline by linear grid.
    EXPECT_EQ(plan.weightPairs, 8 * mesh->ControlPointCount());
}

TEST_F(SurfaceToMeshTest, PlanOfStepsPastAnyGridSaturatesAndMakesNothing) {
    constexpr int32_t kMostSteps = 2147483647;
    // Surfaces the conversion cannot evaluate count nothing, whatever their steps.
    Patch("type 7", 7, 2, false, FbxPatch::eLinear, 2, false, kMostSteps);
    Nurbs("order 0", 0, 4, FbxNurbsParameters::eOpen, 2, 2, FbxNurbsParameters::eOpen, kMostSteps);
    Patch("small", FbxPatch::eLinear, 2, false, FbxPatch::eLinear, 2, false, 1);
    FbxGeometryConversion conversion(mManager);
    // Only the small patch counts, with its 2 x 2 vertices. The two surfaces before it have
    // enormous step counts but add nothing.
    EXPECT_EQ(conversion.PlanSurfaceTessellation(mScene).gridPoints, 4);

    // 2^31 x 2^31 points; then a grid past any count.
    Patch("patch", FbxPatch::eLinear, 2, false, FbxPatch::eLinear, 2, false, kMostSteps);
    // Steps plus one is 2^31 in each direction. The product 2^62 still fits in 64 signed bits, so
    // this total has to be exact and not saturated.
    EXPECT_EQ(conversion.PlanSurfaceTessellation(mScene).gridPoints, (int64_t{1} << 62) + 4);
    FbxNurbs* nurbs =
        Nurbs("nurbs", 24, 24, FbxNurbsParameters::eClosed, 24, 24, FbxNurbsParameters::eClosed, kMostSteps);
    // The closed surface has 24 spans per direction, so its grid is far past 2^63 points. The skin
    // brings the weight pairs and influences into the count, so that all three totals reach the
    // limit.
    Skin(nurbs, FbxCluster::eTotalOne, {{{0, 1.0}}});
    const int32_t objects = mManager->GetObjectCount();
    const FbxSurfaceTessellationPlan plan = conversion.PlanSurfaceTessellation(mScene);
    EXPECT_EQ(plan.gridPoints, INT64_MAX);
    EXPECT_EQ(plan.weightPairs, INT64_MAX);
    EXPECT_EQ(plan.skinInfluences, INT64_MAX);
    EXPECT_EQ(mManager->GetObjectCount(), objects);

    const FbxSurfaceTessellationPlan none =
        conversion.PlanSurfaceTessellation(FbxScene::Create(mManager, "empty"));
    EXPECT_EQ(none.gridPoints + none.targetPoints + none.weightPairs + none.skinInfluences, 0);
    // A null scene gives an empty plan, just as a scene without surfaces does.
    EXPECT_EQ(conversion.PlanSurfaceTessellation(nullptr).gridPoints, 0);
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
