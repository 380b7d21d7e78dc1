/*
 * Checks what happens to morph targets when a mesh of two materials is separated into one mesh per
 * material. The fixture builds a box with two targets; each test adds layer values, point indexes
 * or weight animation to them, runs the separation, then reads the results from the new meshes.
 * Setup has to come before the separation, because the old channels are gone afterwards. Most
 * expectations concern the second piece, whose points are reordered, so a wrong remapping shows as
 * values out of place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"

namespace vuvuvu::geomconv_test {
namespace {

// The node outlives the separation, so tests reach the pieces through it and not through the old
// mesh.
class SeparationBlendShapeTest : public ConversionTest {
protected:
    // The box of two materials with its morph; target 0 is a full copy, target 1
    // holds only the first five points.
    void SetUp() override {
        // The base fixture goes first: the helpers below build on what it sets up.
        ConversionTest::SetUp();
        mNode = Node("Box", 2);
        mMesh = Mesh(mNode, 8, CubeFaces());
        // Polygons 0 to 2 go to material 0 and 3 to 5 to material 1; with four corners each,
        // material 1 starts at corner 12.
        MaterialIndexes(mMesh, {0, 0, 0, 1, 1, 1});
        mTargets = Morph(mMesh, 2);
        // Only points 0 to 4 remain, so the kept points 5, 6 and 7 have no position in this
        // target.
        mTargets[1]->ResizeControlPoints(5);
    }

    // The second new mesh's target shapes, channel by channel.
    std::vector<FbxShape*> TargetsOfMaterialOne() {
        // Relies on the pieces coming in material order: index 1 is material 1.
        const std::vector<FbxMesh*> meshes = MeshesOf(mNode);
        // ASSERT_EQ can't be used in a function that returns a value. A failure is recorded here
        // and an empty list returned, which the callers' size check turns into a stop.
        EXPECT_EQ(meshes.size(), 2u);
        std::vector<FbxShape*> targets;
        if (meshes.size() != 2) return targets;
        auto* blendShape =
            static_cast<FbxBlendShape*>(meshes[1]->DeformerOfType(0, FbxDeformer::eBlendShape));
        if (!blendShape) return targets;
        for (int32_t c = 0; c < blendShape->ChannelCount(); ++c) {
            FbxBlendShapeChannel* channel = blendShape->ChannelAt(c);
            EXPECT_EQ(channel->TargetShapeCount(), 1);
            targets.push_back(channel->TargetShapeAt(0));
        }
        return targets;
    }

    // One component of every vector. The tests store an element's old number in component 0, so
    // the result reads as a list of old numbers.
    static std::vector<double> Axis(FbxLayerChannelArray& array, int axis) {
        std::vector<double> values;
        for (const FbxVec4& value : Items<FbxVec4>(array)) values.push_back(value[axis]);
        return values;
    }

    FbxNode* mNode = nullptr;
    FbxMesh* mMesh = nullptr;
    // The old mesh's targets, one per channel; the pieces get shapes of their own.
    std::vector<FbxShape*> mTargets;
};

// Material 1 keeps the old points 2, 3, 7, 6, 0, 4, 5 and the old corners 12 to 23.
const std::vector<int32_t> kKeptPoints = {2, 3, 7, 6, 0, 4, 5};

TEST_F(SeparationBlendShapeTest, TargetsTakeTheKeptPointsAndReplayValuesByControlPoint) {
    FbxShape* full = mTargets[0];
    FbxLayerChannel* normals = full->LayerAt(full->AppendLayer())->CreateChannel(FbxLayerKind::eNormal);
    normals->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
    std::vector<FbxVec4> normalValues;
    // Value i carries the old point number i in x.
    for (int32_t i = 0; i < 8; ++i) normalValues.emplace_back(i, 0.0, 0.0, 0.0);
    Fill(normals->GetDirectArray(), normalValues);
    // In the kept order old point 7 becomes 2 and old point 4 becomes 5, which gives the {2, 5}
    // expected below.
    for (int32_t point : {7, 1, 4, 99, -2}) full->AppendPointIndex(point);

    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mMesh, true));
    const std::vector<FbxShape*> targets = TargetsOfMaterialOne();
    ASSERT_EQ(targets.size(), 2u);
    for (FbxShape* target : targets) EXPECT_NE(target, mTargets[0]);

    std::vector<double> z;
    for (int32_t i = 0; i < targets[0]->ControlPointCount(); ++i)
        z.push_back(targets[0]->ControlPointAt(i)[2]);
    std::vector<double> expected;
    // Target 0 has z = 100 * point + 1000, so old point 7 gives 1700 at new index 2.
    for (int32_t point : kKeptPoints) expected.push_back(100.0 * point + 1000.0);
    EXPECT_EQ(z, expected);
    EXPECT_EQ(Axis(targets[0]->LayerAt(0)->GetNormalChannel()->GetDirectArray(), 0),
              (std::vector<double>{2, 3, 7, 6, 0, 4, 5}));
    // Point 1 is not in this mesh; 99 and -2 are in none.
    EXPECT_EQ(std::vector<int32_t>(targets[0]->PointIndexData(),
                                   targets[0]->PointIndexData() + targets[0]->PointIndexCount()),
              (std::vector<int32_t>{2, 5}));

    // The short target has no point 7, 6 or 5: the base points stand in.
    z.clear();
    for (int32_t i = 0; i < targets[1]->ControlPointCount(); ++i)
        z.push_back(targets[1]->ControlPointAt(i)[2]);
    // Target 1 has z = 100 * point + 1001 and the base mesh 100 * point: old point 2 gives 1201
    // from the target, old point 7 gives 700 from the base.
    EXPECT_EQ(z, (std::vector<double>{1201, 1301, 700, 600, 1001, 1401, 500}));
}

TEST_F(SeparationBlendShapeTest, TargetsReplayValuesByPolygonVertexThroughIndexes) {
    FbxShape* full = mTargets[0];
    FbxLayerChannel* normals = full->LayerAt(full->AppendLayer())->CreateChannel(FbxLayerKind::eNormal);
    normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    normals->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    std::vector<FbxVec4> normalValues;
    std::vector<int32_t> normalIndexes;
    for (int32_t c = 0; c < 24; ++c) {
        normalValues.emplace_back(c, 0.0, 0.0, 0.0);
        // Reversed, so that reading the direct values by corner without the indexes would give 12
        // to 23 and fail.
        normalIndexes.push_back(23 - c);
    }
    Fill(normals->GetDirectArray(), normalValues);
    Fill(normals->GetIndexArray(), normalIndexes);

    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mMesh, true));
    const std::vector<FbxShape*> targets = TargetsOfMaterialOne();
    ASSERT_EQ(targets.size(), 2u);
    FbxLayerChannel* replayed = targets[0]->LayerAt(0)->GetNormalChannel();
    // Old corner 12 has index 11 and so value 11; old corner 23 has index 0 and value 0.
    EXPECT_EQ(Axis(replayed->GetDirectArray(), 0),
              (std::vector<double>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // The replayed channel holds one direct value per corner, so its indexes simply count up.
    EXPECT_EQ(Items<int32_t>(replayed->GetIndexArray()),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// A piece's targets are given their points and layer-0 values anew: making them
// copies none of the old target's first, whatever its size. Values of elements
// the pieces do not rewrite still come with the copy.
TEST_F(SeparationBlendShapeTest, PiecesCopyNoTargetValuesTheyRewrite) {
    constexpr int32_t kPoints = 200000;
    FbxShape* large = mTargets[0];
    // The mesh still has 8 points; only the target is large, so copying it whole would dominate
    // the bytes counted.
    large->ResizeControlPoints(kPoints);
    FbxLayerChannel* normals = large->LayerAt(large->AppendLayer())->CreateChannel(FbxLayerKind::eNormal);
    normals->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
    normals->GetDirectArray().ReallocItems(kPoints);
    FbxLayerChannel* colours =
        large->LayerAt(large->AppendLayer())->CreateChannel(FbxLayerKind::eVertexColor);
    colours->SetMappingMode(FbxLayerMappingMode::eAllSame);
    Fill(colours->GetDirectArray(), std::vector<FbxRgba>{FbxRgba(0.25, 0.5, 0.75, 1.0)});

    FbxGeometryConversion conversion(mManager);
    int64_t asked = 0;
    {
        // Counting starts once the large arrays exist, so their own allocation stays out of the
        // figure.
        const testing::FbxLiveBytes counted;
        ASSERT_TRUE(conversion.SeparateByMaterial(mMesh, true));
        asked = counted.Asked();
    }
    // The limit is the size of the old normals alone: a single copy of them, or of an equally long
    // array of points, would reach it.
    EXPECT_LT(asked, int64_t{kPoints} * int64_t{sizeof(FbxVec4)});
    const std::vector<FbxShape*> targets = TargetsOfMaterialOne();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0]->ControlPointCount(), int32_t(kKeptPoints.size()));
    EXPECT_EQ(targets[0]->LayerAt(0)->GetNormalChannel()->GetDirectArray().GetCount(),
              int32_t(kKeptPoints.size()));
    // Layer 1 holds the colours, which the separation doesn't rewrite; without this check the next
    // line could read a missing layer.
    ASSERT_GE(targets[0]->LayerCount(), 2);
    FbxLayerChannel* copied = targets[0]->LayerAt(1)->GetVertexColorChannel();
    ASSERT_NE(copied, nullptr);
    const std::vector<FbxRgba> colourItems = Items<FbxRgba>(copied->GetDirectArray());
    ASSERT_EQ(colourItems.size(), 1u);
    EXPECT_EQ(colourItems[0].Blue(), 0.75);
}

TEST_F(SeparationBlendShapeTest, ChannelsCopyTheCurveNodesAndShareTheCurves) {
    auto* blendShape = static_cast<FbxBlendShape*>(mMesh->DeformerOfType(0, FbxDeformer::eBlendShape));
    FbxBlendShapeChannel* oldChannel = blendShape->ChannelAt(0);
    FbxAnimCurve* curve = KeyedWeight(oldChannel, 40.0f);
    ASSERT_NE(curve, nullptr);
    // Taken before the separation, while the old channel still exists to be asked.
    FbxAnimCurveNode* oldNode = WeightNode(oldChannel, Layer());
    ASSERT_NE(oldNode, nullptr);

    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mMesh, true));
    EXPECT_FALSE(Alive(oldChannel));
    // The old curve node went with the old channel; the curve lives on in both pieces.
    EXPECT_FALSE(Alive(oldNode));
    ASSERT_TRUE(Alive(curve));
    for (FbxMesh* piece : MeshesOf(mNode)) {
        SCOPED_TRACE(piece->GetName());
        auto* newBlendShape = static_cast<FbxBlendShape*>(piece->DeformerOfType(0, FbxDeformer::eBlendShape));
        ASSERT_NE(newBlendShape, nullptr);
        FbxAnimCurveNode* node = WeightNode(newBlendShape->ChannelAt(0), Layer());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->CountChannelCurves(0, nullptr), 1);
        // The same curve object, not an equal one: an edit to its keys affects both pieces.
        EXPECT_EQ(node->ChannelCurve(0, 0, nullptr), curve);
        // Only channel 0 was keyed, so channel 1 must not gain a curve node.
        EXPECT_EQ(WeightNode(newBlendShape->ChannelAt(1), Layer()), nullptr);
    }
    // The old targets stay in the scene, unconnected.
    EXPECT_TRUE(Alive(mTargets[0]));
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
