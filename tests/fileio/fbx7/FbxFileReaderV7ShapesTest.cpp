/*
 * Tests how version 7 shapes are read and then completed against the geometry they deform. The
 * reading tests open a sample file in each of its forms, run one reader call at a named record or
 * the whole object dispatch, and check indices, points, normals and status. The completion tests
 * open no file: they build base, blend shape, channel and shape by hand and run the pass over the
 * scene. Between the two stages a shape changes meaning, from a short list of indexed offsets to a
 * full set of points as long as its base.
 */
#include <gtest/gtest.h>

#include <string>

#include "FbxObjectRecordTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::fbx7_shapes_test {

using testing::kSceneForms;

// Valid point indices are 0 to 7, so the count itself is the first index out of range.
constexpr int32_t kBaseCount = 8;

// Each axis has its own scale, so a value tells both its point and its axis: point 5 is (5, 50,
// 500).
FbxVec4 BasePoint(int32_t i) {
    return FbxVec4(i, 10.0 * i, 100.0 * i, 1.0);
}

class FbxFileReaderV7ShapesTest : public testing::FbxObjectRecordTest {
protected:
    FbxGeometry* MakeBase(const char* name) {
        FbxGeometry* base = FbxGeometry::Create(mManager, name);
        base->ResetControlPoints(kBaseCount);
        for (int32_t i = 0; i < kBaseCount; ++i) base->PutControlPoint(BasePoint(i), i);
        mScene->AttachSourceObject(base);
        return base;
    }
    // The status is cleared first, so a code seen afterwards comes from this record. `result` is
    // written only if the callback runs; otherwise it keeps the caller's earlier value, and the
    // expectation on AtRecord reports that. The shape is returned even when its reading failed.
    FbxShape* ReadShapeRecord(const char* name, bool& result) {
        FbxShape* shape = FbxShape::Create(mManager, name);
        Status().Clear();
        EXPECT_TRUE(AtRecord("Geometry", name, [&] { result = mReader->ReadShape(*shape); }));
        return shape;
    }
    // A shape of the base through a channel and blend shape, as the connections make it.
    FbxShape* Attach(FbxGeometry& base, FbxShape* shape) {
        FbxBlendShape* blendShape = FbxBlendShape::Create(mManager, "");
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mManager, "");
        EXPECT_TRUE(channel->AppendTargetShape(shape, 100.0));
        blendShape->AttachSourceObject(channel);
        base.AttachDeformer(blendShape);
        mScene->AttachSourceObject(shape);
        return shape;
    }
    // Renew comes before each form so that nothing read from one form is met in the next. A failed
    // ASSERT inside `test` leaves only that lambda, and the next form still runs; a section that
    // doesn't open ends the whole loop.
    template <typename Test>
    void ForEachForm(Test test) {
        for (const char* form : kSceneForms) {
            SCOPED_TRACE(form);
            Renew();
            ASSERT_TRUE(OpenSection(std::string("shapes7") + form));
            test();
        }
    }
};

// Goes through layer 0 and its normal channel without checks, so the shape must already have
// normals.
FbxLayerChannelArray& NormalsOf(FbxShape& shape) {
    return shape.LayerAt(0)->GetNormalChannel()->GetDirectArray();
}

FbxVec4 NormalAt(FbxShape& shape, int32_t i) {
    FbxVec4 normal;
    NormalsOf(shape).GetAt(i, normal);
    return normal;
}

// The fourth component is not compared.
void ExpectPoint(const FbxVec4& actual, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(actual[0], x);
    EXPECT_DOUBLE_EQ(actual[1], y);
    EXPECT_DOUBLE_EQ(actual[2], z);
}

TEST_F(FbxFileReaderV7ShapesTest, ShapeObjectsReadIndicesTinyOffsetsAndNormals) {
    ForEachForm([&] {
        bool result = false;
        FbxShape* shape = ReadShapeRecord("Relative", result);
        EXPECT_TRUE(result);
        // Counts are asserted rather than expected because the lines after them index into the
        // arrays.
        ASSERT_EQ(shape->PointIndexCount(), 2);
        EXPECT_EQ(shape->PointIndexData()[1], 5);
        ASSERT_EQ(shape->ControlPointCount(), 2);
        // 0.0000005 reads as exactly 0, 0.5 as it is.
        EXPECT_EQ(shape->ControlPointAt(0)[0], 0.0);
        EXPECT_DOUBLE_EQ(shape->ControlPointAt(0)[1], 0.5);
        ASSERT_EQ(NormalsOf(*shape).GetCount(), 2);
        EXPECT_EQ(NormalAt(*shape, 1)[1], 0.0);
        EXPECT_DOUBLE_EQ(NormalAt(*shape, 1)[2], 1.0);

        // More points than indices: code 3, kept for its normals.
        ReadShapeRecord("TooManyKept", result);
        // Success and an error code occur together here: the surplus is reported, but the shape is
        // still usable.
        EXPECT_TRUE(result);
        EXPECT_EQ(Status().Code(), eFbxInvalidParameter);
        EXPECT_STREQ(Status().Message().Text(), "Invalid parameter while reading shape vertices");
        // `result` is still true from the record before, so false here shows that this read wrote
        // it.
        ReadShapeRecord("TooManyDropped", result);
        EXPECT_FALSE(result);
    });
}

TEST_F(FbxFileReaderV7ShapesTest, LegacyShapeRecordsBecomeChannelsOfOneBlendShape) {
    ForEachForm([&] {
        // The base needs its points before the read, because its count decides which shape indices
        // are in range.
        FbxGeometry* base = MakeBase("LegacyHost");
        ASSERT_TRUE(
            AtRecord("Geometry", "LegacyHost", [&] { EXPECT_TRUE(mReader->ReadGeometryShapes(*base)); }));
        // Both records share the part before the dot, so "Smile.Left" gives blend shape "Smile"
        // and channel "Left", while the shape keeps the full name.
        ASSERT_EQ(base->DeformerCountOfType(FbxDeformer::eBlendShape), 1);
        auto* blendShape = static_cast<FbxBlendShape*>(base->DeformerOfType(0, FbxDeformer::eBlendShape));
        EXPECT_STREQ(blendShape->GetName(), "Smile");
        ASSERT_EQ(blendShape->ChannelCount(), 2);
        FbxBlendShapeChannel* left = blendShape->ChannelAt(0);
        EXPECT_STREQ(left->GetName(), "Left");
        ASSERT_EQ(left->TargetShapeCount(), 1);
        EXPECT_DOUBLE_EQ(left->TargetFullWeight(0), 100.0);
        FbxShape* leftShape = left->TargetShapeAt(0);
        EXPECT_STREQ(leftShape->GetName(), "Smile.Left");
        ExpectPoint(leftShape->ControlPointAt(1), 0, 2, 0);
        // Three normal triples for two indices: the surplus one is ignored.
        ASSERT_EQ(NormalsOf(*leftShape).GetCount(), 2);
        ExpectPoint(NormalAt(*leftShape, 1), 0, 1, 0);

        // Indices -1, the base count and 2^31-1 are dropped with their points: the
        // point array never grows past what the file kept.
        FbxShape* right = blendShape->ChannelAt(1)->TargetShapeAt(0);
        ASSERT_EQ(right->PointIndexCount(), 1);
        // The surviving point must stay paired with its own index: index 1 goes with (0, 0, 3).
        EXPECT_EQ(right->PointIndexData()[0], 1);
        ASSERT_EQ(right->ControlPointCount(), 1);
        ExpectPoint(right->ControlPointAt(0), 0, 0, 3);
        EXPECT_EQ(Status().Code(), eFbxIndexOutOfRange);
        EXPECT_STREQ(Status().Message().Text(),
                     "Bad value in array (Shape) would cause an out of bounds access");

        // A name without "." names the channel; the blend shape stays unnamed.
        FbxGeometry* other = MakeBase("NoDotHost");
        ASSERT_TRUE(AtRecord("Geometry", "NoDotHost", [&] { mReader->ReadGeometryShapes(*other); }));
        auto* whole = static_cast<FbxBlendShape*>(other->DeformerOfType(0, FbxDeformer::eBlendShape));
        EXPECT_STREQ(whole->GetName(), "");
        EXPECT_STREQ(whole->ChannelAt(0)->GetName(), "Whole");
    });
}

TEST_F(FbxFileReaderV7ShapesTest, CompletionAppliesShapesToTheirBase) {
    FbxGeometry* base = MakeBase("Base");
    FbxShape* relative = Attach(*base, FbxShape::Create(mManager, "Relative"));
    relative->ResizePointIndices(2);
    relative->PointIndexData()[0] = 2;
    relative->PointIndexData()[1] = 5;
    relative->ResetControlPoints(2);
    relative->PutControlPoint(FbxVec4(0.5, 0, 0, 0), 0);
    relative->PutControlPoint(FbxVec4(0, -1, 0, 0), 1);

    // Hostile indices are skipped: the array keeps the base's size.
    FbxShape* hostile = Attach(*base, FbxShape::Create(mManager, "Hostile"));
    // Only 3 lies within 0 to 7. The third value is the largest int32_t, where adding one would
    // overflow.
    const int32_t indices[] = {-1, kBaseCount, 2147483647, 3};
    hostile->ResizePointIndices(4);
    std::copy_n(indices, 4, hostile->PointIndexData());
    hostile->ResetControlPoints(4);
    // All four offsets are alike, so an index wrongly clamped to 0 or 7 would show as a moved
    // point there.
    for (int32_t i = 0; i < 4; ++i) hostile->PutControlPoint(FbxVec4(1, 1, 1, 0), i);

    // The single point that moves nothing leaves the base as it is.
    FbxShape* single = Attach(*base, FbxShape::Create(mManager, "Single"));
    single->ResizePointIndices(1);
    single->PointIndexData()[0] = 0;
    single->ResetControlPoints(1);

    // Despite its name, this call also turns offsets into full points: the shapes enter with 2, 4
    // and 1 points and leave with 8 each. It is given only the scene, so everything must be
    // attached beforehand.
    mReader->ComputeShapeNormals(*mScene);
    for (FbxShape* shape : {relative, hostile, single}) {
        SCOPED_TRACE(shape->GetName());
        ASSERT_EQ(shape->ControlPointCount(), kBaseCount);
        for (int32_t i = 0; i < kBaseCount; ++i) {
            FbxVec4 expected = BasePoint(i);
            // Point 2 goes from x 2 to 2.5 and point 5 from y 50 to 49; points without an index
            // equal the base.
            if (shape == relative && i == 2) expected[0] += 0.5;
            if (shape == relative && i == 5) expected[1] -= 1.0;
            // Base point 3 is (3, 30, 300), and the offset adds 1 on each axis.
            if (shape == hostile && i == 3) expected = FbxVec4(4, 31, 301, 1);
            ExpectPoint(shape->ControlPointAt(i), expected[0], expected[1], expected[2]);
        }
    }
    EXPECT_EQ(Status().Code(), eFbxIndexOutOfRange);
}

// Older files animate a shape through a property of its base named after it: value
// and curves move to the channel's "DeformPercent" and the property goes.
TEST_F(FbxFileReaderV7ShapesTest, LegacyShapeAnimationMovesToTheChannel) {
    FbxAnimLayer* layer =
        FbxAnimLayer::CreateInContainer(FbxAnimStack::CreateInContainer(mScene, "stack"), "base");
    FbxGeometry* base = MakeBase("Base");
    // The shape's name must equal that of the property made below, since the name is what links
    // them.
    FbxShape* shape = Attach(*base, FbxShape::Create(mManager, "Smile"));
    shape->ResizePointIndices(1);
    shape->ResetControlPoints(1);
    const FbxPropertyRef legacy = FbxPropertyRef::CreateDynamic(
        base, FbxDataTypeRegistry::FindDataTypeByName("Number"), "Smile", "", false, nullptr);
    ASSERT_TRUE(legacy.SetFlag(eFbxPropertyAnimatable, true));
    const double value = 25.0;
    ASSERT_TRUE(legacy.SetValueTyped(&value, FbxValueType::Number, true));
    // Passing true makes the node, as the new property has none yet. The lookup after the pass
    // uses false, so it finds only a node that the pass put there.
    auto* node = static_cast<FbxAnimCurveNode*>(legacy.FindCurveNode(layer, true));
    ASSERT_NE(node, nullptr);
    FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
    ASSERT_TRUE(node->AttachCurve(curve, 0));

    mReader->ComputeShapeNormals(*mScene);
    FbxBlendShapeChannel* channel = shape->GetOwnerChannel();
    // The value moves over unscaled.
    EXPECT_DOUBLE_EQ(channel->DeformPercent.GetDouble(), 25.0);
    auto* moved = static_cast<FbxAnimCurveNode*>(channel->DeformPercent.FindCurveNode(layer, false));
    ASSERT_NE(moved, nullptr);
    // Pointers are compared: the curve itself has moved, not a copy of it.
    EXPECT_EQ(moved->ChannelCurve(0, 0, nullptr), curve);
    EXPECT_FALSE(base->RootProperty().FindChildByName("Smile", FbxNameMatch::eExact).IsValid());
}

// Through the dispatch: a shape whose reading fails is not kept.
TEST_F(FbxFileReaderV7ShapesTest, FailedShapeObjectsAreNotKept) {
    ForEachForm([&] {
        // One failed shape does not fail the whole read: the call returns true although object 22
        // is absent afterwards.
        EXPECT_TRUE(ReadObjects());
        ASSERT_NE(mReader->FindObjectById(20), nullptr);
        EXPECT_TRUE(mReader->FindObjectById(20)->IsA(FbxShape::ClassId));
        EXPECT_NE(mReader->FindObjectById(21), nullptr);
        EXPECT_EQ(mReader->FindObjectById(22), nullptr);
    });
}

}  // namespace vuvuvu::fbx7_shapes_test
