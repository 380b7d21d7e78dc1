// Expected frames were worked out apart from the library, by hand (the axis-aligned
// cases) and by a short script following the same construction (the tilted ones).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "FbxGeometryTestSupport.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"

namespace vuvuvu {
namespace {

using Vectors = std::vector<FbxVec4>;
// Normalise3 scales x, y and z. GroupPairwise below reads the sign of w after the same call, so
// both depend on w coming through the normalising.
FbxVec4 Unit(double x, double y, double z) {
    FbxVec4 v{x, y, z, 1};
    v.Normalise3();
    return v;
}

// Compares all four components, so w, which carries the handedness of a tangent, is held to the
// same 1e-12 as the direction. The size check must come first because the loop indexes both lists.
// When it fails, ASSERT_EQ leaves this helper but not the calling test, which goes on to its next
// statement.
void ExpectVectors(const Vectors& actual, const Vectors& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[i][c], expected[i][c], 1e-12) << "item " << i << " [" << c << "]";
    }
}

// The tangent follows the direction in which u grows. With edges e1 = (2, 0, 1) and e2 = (0, 3, 0)
// and UV steps (0.8, 0.1) and (0.1, 0.6), it is 0.6 * e1 - 0.1 * e2 = (1.2, -0.3, 0.6) before
// scaling. Taking out the part along the first normal leaves about (1.2, -0.110, -0.033), which
// normalises to the first expected tangent.
TEST(TriangleTangentFrame, MatchesIndependentlyComputedFrames) {
    const FbxVec4 positions[3] = {{0, 0, 0, 1}, {2, 0, 1, 1}, {0, 3, 0, 1}};
    const FbxVec4 normals[3] = {Unit(0, -0.3, 1), Unit(-0.4, 0, 1), Unit(0.1, 0.2, 1)};
    // One list serves both cases. A binormal is the cross product of normal and tangent times the
    // tangent's w, and mirroring u negates the tangent and w together, so the two signs cancel.
    const Vectors binormals = {{0.095346258924559155, 0.95346258924559235, 0.28603877677367773, 1},
                               {0.20327890704543536, 0.97573875381809005, 0.08131156281817413, 1},
                               {0.3374718874813265, 0.91599512316360088, -0.21694621338085282, 1}};
    struct Case {
        const char* name;
        FbxVec2d uvs[3];
        Vectors tangents;
    };
    // The sign of w is that of the UV determinant: 0.8 * 0.6 - 0.1 * 0.1 = 0.47 for the first set,
    // and -0.47 once each u is negated.
    const Case cases[] = {
        {"right-handed",
         {{0.1, 0.2}, {0.9, 0.3}, {0.2, 0.8}},
         {{0.99544416765034638, -0.091325152995444581, -0.027397545898633233, 1},
          {0.90595068931352685, -0.21893808325076891, 0.36238027572541076, 1},
          {0.93626327260871522, -0.35051062215753398, -0.023524202829364668, 1}}},
        // u mirrored: the tangents turn round, the handedness flips, and the negated
        // binormals come out as before.
        {"mirrored",
         {{-0.1, 0.2}, {-0.9, 0.3}, {-0.2, 0.8}},
         {{-0.99544416765034638, 0.091325152995444581, 0.027397545898633233, -1},
          {-0.90595068931352685, 0.21893808325076891, -0.36238027572541076, -1},
          {-0.93626327260871522, 0.35051062215753398, 0.023524202829364668, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxVec4 tangents[3];
        FbxVec4 outBinormals[3];
        ComputeTriangleTangentFrame(tangents, outBinormals, positions, normals, c.uvs);
        ExpectVectors({tangents[0], tangents[1], tangents[2]}, c.tangents);
        ExpectVectors({outBinormals[0], outBinormals[1], outBinormals[2]}, binormals);
        // Each corner has its own normal, so the one direction of the triangle must have been made
        // perpendicular three separate times.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(tangents[i].Dot3(normals[i]), 0.0, 1e-12);
    }
}

// Builds small meshes whose normals and UVs are set item by item, so each expected frame can be
// derived from the numbers in the test. The helpers have an order: Build first, since the polygons
// bring layer 0 into being and fix the corner count, then normals and UVs, then the tangents.
class MeshTangentsTest : public GeometryTest {
protected:
    // Point indexes go in as given, without a check against the number of points. The refusal
    // tests rely on this to make a corner of -1 and one past the last control point.
    FbxMesh* Build(const Vectors& points, const std::vector<std::vector<int32_t>>& polygons) {
        FbxMesh* mesh = FbxMesh::Create(mManager, "mesh");
        mesh->ResetControlPoints(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) mesh->PutControlPoint(points[i], static_cast<int32_t>(i));
        for (const auto& polygon : polygons) {
            mesh->StartPolygon();
            for (int32_t point : polygon) mesh->AppendPolygonVertex(point);
        }
        return mesh;
    }

    // Needs layer 0, so the mesh must already have a polygon. The items go into the direct array
    // and the reference mode is left as created; a test that wants indexed UVs sets the mode and
    // fills the index array afterwards.
    static FbxLayerChannelUV* AddUVs(FbxMesh& mesh, const char* name, FbxLayerMappingMode mapping,
                                     const std::vector<FbxVec2d>& uvs) {
        auto* uvSet = static_cast<FbxLayerChannelUV*>(mesh.LayerAt(0)->CreateChannel(kDiffuse, true));
        uvSet->SetName(name);
        uvSet->SetMappingMode(mapping);
        for (const FbxVec2d& uv : uvs) uvSet->GetDirectArray().Add(&uv);
        return uvSet;
    }

    // Call this after the last polygon, because the channel is set up from the current corner
    // count. The initialiser serves for its mapping and layout; the array is then emptied so that
    // it ends up holding exactly the given normals, one per corner in polygon order.
    static void SetCornerNormals(FbxMesh& mesh, const Vectors& normals) {
        mesh.InitNormalChannel(mesh.PolygonVertexCount(), false, FbxNormalLayout::eByPolygonVertex);
        FbxLayerChannelArray& array = mesh.NormalChannelAt(0)->GetDirectArray();
        array.Clear();
        for (const FbxVec4& normal : normals) array.Add(&normal);
    }

    // Copies the direct array in storage order. For the per-corner channels tested here, item i is
    // therefore corner i counted through all polygons.
    static Vectors Items(FbxLayerChannel& element) {
        Vectors items;
        FbxLayerChannelArray& array = element.GetDirectArray();
        for (int32_t i = 0; i < array.GetCount(); ++i) {
            FbxVec4 item;
            array.GetAt(i, item);
            items.push_back(item);
        }
        return items;
    }
};

TEST_F(MeshTangentsTest, AQuadTakesItsCornersFramesFromItsFanTriangles) {
    // Non-planar, so the fan triangles (0, 1, 2) and (0, 2, 3) give different frames;
    // every corner is on its own control point, so nothing is averaged.
    FbxMesh* mesh = Build({{0, 0, 0, 1}, {1, 0, 0, 1}, {1.2, 1, 0.5, 1}, {0, 1, -0.3, 1}}, {{0, 1, 2, 3}});
    SetCornerNormals(*mesh, {Unit(0, 0, 1), Unit(0.1, 0, 1), Unit(0, 0.2, 1), Unit(-0.1, -0.1, 1)});
    // Corners 0 and 2 lie in both fan triangles and keep the frame of the first. In the second
    // triangle the raw tangent is 1.5 * (1.2, 1, 0.5) - (0, 1, -0.3) = (1.8, 0.5, 1.05), which
    // would give corner 0 about (0.964, 0.268, 0) instead of the expected (1, 0, 0). Corner 3 is
    // in the second triangle alone and takes its tangent from there.
    FbxLayerChannelUV* uvSet =
        AddUVs(*mesh, "map1", FbxLayerMappingMode::eByPolygonVertex, {{0, 0}, {1, 0}, {1, 1}, {0, 1.5}});
    ASSERT_TRUE(mesh->GenerateTangentsForUVSet(uvSet, 0, true, false));

    FbxGeometryLayer* layer = mesh->LayerAt(0);
    FbxLayerChannel* tangents = layer->GetTangentChannel();
    FbxLayerChannel* binormals = layer->GetBinormalChannel();
    ASSERT_NE(tangents, nullptr);
    ASSERT_NE(binormals, nullptr);
    // As many corners as control points, and still per corner.
    EXPECT_EQ(tangents->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
    EXPECT_EQ(binormals->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
    // The generated channels take the name of the UV set they were made from.
    EXPECT_STREQ(tangents->GetName().Text(), "map1");
    EXPECT_STREQ(binormals->GetName().Text(), "map1");
    ExpectVectors(Items(*tangents), {{1, 0, 0, 1},
                                     {0.99503719020998915, 0, -0.099503719020998943, 1},
                                     {1, 0, 0, 1},
                                     {0.94813627136520551, 0.2926468574808142, 0.12407831288460196, 1}});
    ExpectVectors(Items(*binormals), {{0, 1, 0, 1},
                                      {0, 1, 0, 1},
                                      {0, 0.98058067569092022, -0.19611613513818404, 1},
                                      {-0.30204915055841114, 0.95108038316326171, 0.064903123260485057, 1}});
}

// Both triangles wind the same way, so all normals are (0, 0, 1) and the difference lies in the
// UVs alone. Their determinant is 1 * 1 - 0 * 0 = 1 for the first triangle and 0 * 0 - 1 * 1 = -1
// for the second, which gives the tangents (1, 0, 0, 1) and (-1, 0, 0, -1).
TEST_F(MeshTangentsTest, OppositeHandednessStaysApartUnlessMerged) {
    // Triangles (0, 1, 2) and (0, 2, 3) in the plane z = 0, the UVs mirrored across
    // x = 0: corners 0 and 3 (point 0), 2 and 4 (point 2) share a normal and a UV
    // index but not their handedness.
    struct Case {
        bool merge;
        Vectors tangents;
    };
    const FbxVec4 right{1, 0, 0, 1};
    const FbxVec4 left{-1, 0, 0, -1};
    // Merged, the opposite tangents cancel; the sum's w of 0 counts as 1.
    const FbxVec4 cancelled{0, 0, 0, 1};
    // Corners 1 and 5 sit on points that no other corner uses, so they keep their own tangent in
    // both cases.
    const Case cases[] = {
        {false, {right, right, right, left, left, left}},
        {true, {cancelled, right, cancelled, cancelled, cancelled, left}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merge);
        FbxMesh* mesh =
            Build({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {-1, 0, 0, 1}}, {{0, 1, 2}, {0, 2, 3}});
        ASSERT_TRUE(mesh->GenerateNormals(true, true, false));
        AddUVs(*mesh, "uv", FbxLayerMappingMode::eByControlPoint, {{0, 0}, {1, 0}, {0, 1}, {1, 0}});
        ASSERT_TRUE(mesh->GenerateTangents(true, c.merge));
        ExpectVectors(Items(*mesh->LayerAt(0)->GetTangentChannel()), c.tangents);
        // Merging leaves the binormals alone: both triangles have (0, 1, 0, 1), and two of these
        // sum to (0, 2, 0, 2), which normalises back to the same vector.
        ExpectVectors(Items(*mesh->LayerAt(0)->GetBinormalChannel()), Vectors(6, FbxVec4{0, 1, 0, 1}));
    }
}

// The grouping and averaging taken literally, record by record and pair by pair.
void GroupPairwise(const std::vector<int32_t>& pointOfCorner, const Vectors& normals,
                   const std::vector<int32_t>& uvIndexes, Vectors& tangents, Vectors& binormals, bool merge) {
    const int32_t corners = static_cast<int32_t>(pointOfCorner.size());
    // There must be at least one corner, since max_element of an empty range has nothing to
    // dereference. Points that no corner names get an empty list and pass through the loop without
    // effect.
    const int32_t points = *std::max_element(pointOfCorner.begin(), pointOfCorner.end()) + 1;
    // Comparisons and sums read these copies while the results go to the output lists, so an
    // averaged frame never enters another average.
    const Vectors inTangents = tangents;
    const Vectors inBinormals = binormals;
    for (int32_t point = 0; point < points; ++point) {
        std::vector<int32_t> list;
        for (int32_t i = 0; i < corners; ++i) {
            if (pointOfCorner[i] == point) list.push_back(i);
        }
        std::vector<int32_t> group(list.size(), -1);
        int32_t next = 0;
        // Two corners of a point match on equal UV index, on equal handedness unless merging, and
        // on normals within 1e-6 per component. Because of the tolerance this is not transitive:
        // normals with x of 0, 0.8e-6 and 1.5e-6 match as neighbours, but the outer two do not.
        auto matches = [&](int32_t a, int32_t b) {
            if (uvIndexes[a] != uvIndexes[b]) return false;
            if (!merge && inTangents[a][3] != inTangents[b][3]) return false;
            for (int c = 0; c < 4; ++c) {
                if (std::fabs(normals[a][c] - normals[b][c]) > 1e-6) return false;
            }
            return true;
        };
        // The order of records decides the outcome. A later match takes the group of r even when
        // it already has one, and every record still without a group then gets a number of its
        // own. With A at x = 0, B at 1.5e-6 and C at 0.8e-6, the first round gives A and C group 0
        // and B group 1; the second round moves C to group 1, leaving A alone.
        for (size_t r = 0; r < list.size(); ++r) {
            if (group[r] < 0) group[r] = next++;
            for (size_t q = r + 1; q < list.size(); ++q) {
                if (matches(list[r], list[q])) group[q] = group[r];
            }
            for (size_t q = r + 1; q < list.size(); ++q) {
                if (group[q] < 0) group[q] = next++;
            }
        }
        // Marks records whose group has not been averaged yet. The first pending record is the
        // earliest member of its group, so the inner search can start at r without losing anyone.
        std::vector<bool> pending(list.size(), true);
        for (size_t r = 0; r < list.size(); ++r) {
            if (!pending[r]) continue;
            FbxVec4 tangent;
            FbxVec4 binormal;
            std::vector<size_t> members;
            for (size_t q = r; q < list.size(); ++q) {
                if (group[q] != group[r]) continue;
                tangent.AddInPlace(inTangents[list[q]]);
                binormal.AddInPlace(inBinormals[list[q]]);
                pending[q] = false;
                members.push_back(q);
            }
            tangent.Normalise3();
            binormal.Normalise3();
            // The sum's w counts right-handed against left-handed members, and its sign becomes
            // the handedness of the group: two against one gives 1, one against two gives -1, and
            // a tie of 0 gives 1.
            tangent[3] = tangent[3] >= 0 ? 1 : -1;
            binormal[3] = binormal[3] >= 0 ? 1 : -1;
            for (size_t q : members) {
                tangents[list[q]] = tangent;
                binormals[list[q]] = binormal;
            }
        }
    }
}

// Compares the mesh with GroupPairwise on 7200 corners. The triangle frames of both sides come
// from ComputeTriangleTangentFrame, which has its own test above, so a difference here points to
// the grouping or averaging.
TEST_F(MeshTangentsTest, GroupingAtAPointOfThousandsOfCornersFollowsThePairwiseRule) {
    // A fan around point 0 on a wavy rim, so every triangle has its own frame. Every
    // third triangle has mirrored UVs (the other handedness), every fourth a normal
    // at point 0 within the tolerance of the others, every tenth its own UV item at
    // point 0: the groups there are many and large.
    const int32_t triangles = 2400;
    FbxMesh* mesh = FbxMesh::Create(mManager, "fan");
    mesh->ResetControlPoints(triangles + 2);
    FbxLayerChannelUV* uvSet = nullptr;
    std::vector<int32_t> pointOfCorner;
    std::vector<int32_t> uvIndexes;
    Vectors normals;
    // Point 0 owns items 0 and 1 with equal values, because grouping goes by UV index and not by
    // the UV itself. Rim point j owns items 2j, plain, and 2j + 1, mirrored, which makes 2 + 2 *
    // 2401 = 4804 items in all.
    std::vector<FbxVec2d> uvItems = {{0, 0}, {0, 0}};
    for (int32_t j = 1; j <= triangles + 1; ++j) {
        const double angle = 0.002 * j;
        const double radius = 1 + 0.3 * std::sin(7 * angle);
        mesh->PutControlPoint(
            {radius * std::cos(angle), radius * std::sin(angle), 0.1 * std::cos(5 * angle), 1}, j);
        uvItems.push_back({std::cos(angle), std::sin(angle)});
        uvItems.push_back({-std::cos(angle), std::sin(angle)});
    }
    for (int32_t t = 0; t < triangles; ++t) {
        mesh->StartPolygon();
        const bool mirrored = t % 3 == 0;
        for (int32_t point : {0, t + 1, t + 2}) {
            mesh->AppendPolygonVertex(point);
            pointOfCorner.push_back(point);
            // On the rim the index already tells the handedness, so merging can change groups at
            // point 0 alone. There the four kinds of corner number 80, 160, 720 and 1440; merged
            // by UV index they become 240 and 2160.
            uvIndexes.push_back(point == 0 ? (t % 10 == 0 ? 1 : 0) : 2 * point + (mirrored ? 1 : 0));
            normals.push_back(point == 0 && t % 4 == 1 ? FbxVec4{0, 4e-7, 1, 1} : FbxVec4{0, 0, 1, 1});
        }
    }
    SetCornerNormals(*mesh, normals);
    uvSet = AddUVs(*mesh, "uv", FbxLayerMappingMode::eByPolygonVertex, uvItems);
    uvSet->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    for (int32_t index : uvIndexes) uvSet->GetIndexArray().Add(&index);

    // Per-triangle frames, then the literal grouping.
    Vectors tangents;
    Vectors binormals;
    for (int32_t t = 0; t < triangles; ++t) {
        FbxVec4 positions[3];
        FbxVec4 cornerNormals[3];
        FbxVec2d uvs[3];
        for (int k = 0; k < 3; ++k) {
            positions[k] = mesh->ControlPointAt(pointOfCorner[3 * t + k]);
            cornerNormals[k] = normals[3 * t + k];
            uvs[k] = uvItems[uvIndexes[3 * t + k]];
        }
        FbxVec4 frameTangents[3];
        FbxVec4 frameBinormals[3];
        ComputeTriangleTangentFrame(frameTangents, frameBinormals, positions, cornerNormals, uvs);
        for (int k = 0; k < 3; ++k) {
            tangents.push_back(frameTangents[k]);
            binormals.push_back(frameBinormals[k]);
        }
    }
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        // GroupPairwise writes in place, so each pass starts from fresh copies of the triangle
        // frames. The mesh is reused, and the overwrite argument lets the second pass replace the
        // channels of the first.
        Vectors expectedTangents = tangents;
        Vectors expectedBinormals = binormals;
        GroupPairwise(pointOfCorner, normals, uvIndexes, expectedTangents, expectedBinormals, merge);
        // The case is only worth its size when averaging changed frames at point 0
        // and left it several groups (UV item and handedness; UV item alone merged).
        std::set<std::vector<double>> pointZeroFrames;
        int32_t averaged = 0;
        // Each triangle starts with its corner at point 0, so a step of 3 visits exactly the
        // corners there.
        for (size_t i = 0; i < tangents.size(); i += 3) {
            const FbxVec4& frame = expectedTangents[i];
            pointZeroFrames.insert({frame[0], frame[1], frame[2], frame[3]});
            averaged += frame.Compare3(tangents[i], 1e-9) != 0 ? 1 : 0;
        }
        ASSERT_GT(averaged, 1000);
        ASSERT_GE(pointZeroFrames.size(), merge ? 2u : 4u);
        ASSERT_TRUE(mesh->GenerateTangentsForUVSet(uvSet, 0, true, merge));
        ExpectVectors(Items(*mesh->LayerAt(0)->GetTangentChannel()), expectedTangents);
        ExpectVectors(Items(*mesh->LayerAt(0)->GetBinormalChannel()), expectedBinormals);
    }
}

TEST_F(MeshTangentsTest, WhatIsRefusedAndWhatIsKept) {
    const Vectors points = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    {
        SCOPED_TRACE("no normals");
        FbxMesh* mesh = Build(points, {{0, 1, 2}});
        FbxLayerChannelUV* uvSet =
            AddUVs(*mesh, "uv", FbxLayerMappingMode::eByControlPoint, {{0, 0}, {1, 0}, {0, 1}});
        EXPECT_FALSE(mesh->GenerateTangentsForUVSet(uvSet, 0, true, false));
        EXPECT_FALSE(mesh->GenerateTangents(true, false));
        EXPECT_EQ(mesh->TangentChannelCount(), 0);
    }
    {
        SCOPED_TRACE("a negative control point");
        // This mesh does have a normal channel, so the refusal cannot be put down to the lack of
        // one. The valid first triangle does not help either: one negative corner refuses the
        // whole mesh, and no channel is left behind.
        FbxMesh* mesh = Build(points, {{0, 1, 2}, {0, 2, -1}});
        mesh->InitNormalChannel(0);
        FbxLayerChannelUV* uvSet =
            AddUVs(*mesh, "uv", FbxLayerMappingMode::eByControlPoint, {{0, 0}, {1, 0}, {0, 1}});
        EXPECT_FALSE(mesh->GenerateTangentsForUVSet(uvSet, 0, true, false));
        EXPECT_EQ(mesh->TangentChannelCount(), 0);
        EXPECT_EQ(mesh->BinormalChannelCount(), 0);
    }
    {
        SCOPED_TRACE("existing tangents without overwrite");
        FbxMesh* mesh = Build(points, {{0, 1, 2}});
        ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
        FbxLayerChannelUV* uvSet =
            AddUVs(*mesh, "uv", FbxLayerMappingMode::eByControlPoint, {{0, 0}, {1, 0}, {0, 1}});
        mesh->InitTangentChannel(1, 0, "old");
        // Without overwrite, existing tangents count as success. Nothing is generated, not even
        // the binormals that the layer lacks.
        EXPECT_TRUE(mesh->GenerateTangentsForUVSet(uvSet, 0, false, false));
        EXPECT_STREQ(mesh->LayerAt(0)->GetTangentChannel()->GetName().Text(), "old");
        EXPECT_EQ(mesh->LayerAt(0)->GetBinormalChannel(), nullptr);
    }
    {
        SCOPED_TRACE("a layer that does not exist yet");
        FbxMesh* mesh = Build(points, {{0, 1, 2}});
        ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
        FbxLayerChannelUV* uvSet =
            AddUVs(*mesh, "uv", FbxLayerMappingMode::eByControlPoint, {{0, 0}, {1, 0}, {0, 1}});
        // Normals and UVs stay on layer 0 while the result goes elsewhere. Asking for layer 5
        // appends a single layer, which becomes layer 1, and does not fill up to index 5.
        ASSERT_TRUE(mesh->GenerateTangentsForUVSet(uvSet, 5, true, false));
        // One layer appended, holding both.
        ASSERT_EQ(mesh->LayerCount(), 2);
        ASSERT_NE(mesh->LayerAt(1)->GetTangentChannel(), nullptr);
        ASSERT_NE(mesh->LayerAt(1)->GetBinormalChannel(), nullptr);
        ExpectVectors(Items(*mesh->LayerAt(1)->GetTangentChannel()), Vectors(3, FbxVec4{1, 0, 0, 1}));
    }
    {
        SCOPED_TRACE("a corner past the control points gets no frame");
        // Point 3 is one past the last control point. Unlike a negative index this does not refuse
        // the mesh: the item of that corner stays all zeros, w included, so it holds no
        // handedness.
        FbxMesh* mesh = Build(points, {{0, 1, 2}, {0, 2, 3}});
        SetCornerNormals(*mesh, Vectors(6, FbxVec4{0, 0, 1, 1}));
        FbxLayerChannelUV* uvSet =
            AddUVs(*mesh, "uv", FbxLayerMappingMode::eByControlPoint, {{0, 0}, {1, 0}, {0, 1}});
        ASSERT_TRUE(mesh->GenerateTangentsForUVSet(uvSet, 0, true, false));
        const Vectors tangents = Items(*mesh->LayerAt(0)->GetTangentChannel());
        ASSERT_EQ(tangents.size(), 6u);
        ExpectVectors({tangents[5]}, {FbxVec4{0, 0, 0, 0}});
    }
}

}  // namespace
}  // namespace vuvuvu
