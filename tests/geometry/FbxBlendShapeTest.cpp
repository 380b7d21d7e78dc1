/*
 * Exercises the morphing chain in which a geometry holds blend shapes, a blend shape holds
 * channels, and a channel holds target shapes with a full weight for each. The links are object
 * connections that can be followed from either end, while the weights sit in an array in the
 * channel, so the two can differ in length. Many tests check that adding, removing, copying and
 * cloning keep both in step and leave the source tree alone. Others cover pivot baking, error
 * codes and the weighted map, which owns a copy of its mapping table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxDeformerTestSupport.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryWeightedMap.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxObjectCloner.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

// Builds the parts of a morph tree in the fixture's manager. The parts start unconnected, apart
// from those MorphedGeometry joins.
class BlendShapeTest : public DeformerTest {
protected:
    // Point i is placed at (i, 10 + i, 0), so its Y tells which point it is after a copy, and a Z
    // other than 0 shows that the point was moved.
    FbxShape* Shape(const char* name, int32_t pointCount = 0) {
        FbxShape* shape = FbxShape::Create(mManager, name);
        shape->ResizeControlPoints(pointCount);
        for (int32_t i = 0; i < pointCount; ++i)
            shape->ControlPointData()[i] = FbxVec4(i, 10.0 + i, 0.0, 1.0);
        return shape;
    }
    FbxBlendShapeChannel* Channel(const char* name) { return FbxBlendShapeChannel::Create(mManager, name); }
    FbxBlendShape* BlendShape(const char* name) { return FbxBlendShape::Create(mManager, name); }

    // A geometry with one blend shape of two channels, the first with targets
    // of full weights 50 and 100, the second with one target of 80.
    FbxGeometry* MorphedGeometry() {
        FbxGeometry* geometry = FbxGeometry::Create(mManager, "mesh");
        geometry->ResizeControlPoints(2);
        FbxBlendShape* blendShape = BlendShape("morph");
        geometry->AttachDeformer(blendShape);
        FbxBlendShapeChannel* channels[2] = {Channel("smile"), Channel("blink")};
        for (FbxBlendShapeChannel* channel : channels) blendShape->AttachSourceObject(channel);
        channels[0]->AppendTargetShape(Shape("half", 2), 50.0);
        channels[0]->AppendTargetShape(Shape("full", 2), 100.0);
        channels[1]->AppendTargetShape(Shape("closed", 2), 80.0);
        // Set on the first channel only, as a value clones can be checked for.
        FbxStoreDouble(channels[0]->DeformPercent, 25.0);
        return geometry;
    }

    // Counts objects of exactly this class in the whole manager, originals and clones alike, which
    // exposes a clone made twice.
    int32_t CountObjectsOf(FbxClassHandle handle) const {
        int32_t count = 0;
        for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
            if (mManager->GetObjectAt(i)->GetClassHandle() == handle) ++count;
        }
        return count;
    }
};

// Copies the weights into a vector so that one comparison checks their number, order and values.
std::vector<double> Weights(const FbxBlendShapeChannel& channel) {
    return std::vector<double>(channel.FullWeightData(),
                               channel.FullWeightData() + channel.FullWeightCount());
}

// Finds each class by its file type and subtype, checks its parent, and creates an object from the
// handle alone.
TEST_F(BlendShapeTest, ClassesAreRegisteredWithTheirKinds) {
    // A null subtype means the class is registered under its type only. A null flag means the type
    // flags are not compared.
    struct Row {
        const char* type;
        const char* subtype;
        FbxClassHandle handle;
        FbxClassHandle parent;
        const char* flag;
    };
    const Row rows[] = {
        {"Geometry", "Shape", FbxShape::ClassId, FbxGeometryBase::ClassId, "Shape"},
        {"Deformer", "BlendShape", FbxBlendShape::ClassId, FbxDeformer::ClassId, "Deformer"},
        {"Deformer", "BlendShapeChannel", FbxBlendShapeChannel::ClassId, FbxSubDeformer::ClassId,
         "SubDeformer"},
        {"GeometryWeightedMap", nullptr, FbxGeometryWeightedMap::ClassId, FbxObject::ClassId, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.subtype ? row.subtype : row.type);
        EXPECT_EQ(mManager->FindClassByTypeAndSubtype(row.type, row.subtype), row.handle);
        EXPECT_TRUE(row.handle.Inherits(row.parent));
        FbxObject* object = mManager->CreateObjectOfClass(row.handle, "made");
        ASSERT_NE(object, nullptr);
        FbxTextList flags;
        object->ListTypeFlags(flags);
        if (row.flag) {
            ASSERT_EQ(flags.Count(), 1);
            EXPECT_STREQ(flags.TextAt(0), row.flag);
        }
    }
    EXPECT_EQ(Shape("s")->GetAttributeType(), FbxNodeAttribute::eShape);
    EXPECT_EQ(BlendShape("b")->DeformerTypeCode(), FbxDeformer::eBlendShape);
    EXPECT_EQ(Channel("c")->SubDeformerTypeCode(), FbxSubDeformer::eBlendShapeChannel);
    // The prefix is the type name followed by two colons.
    EXPECT_STREQ(FbxGeometryWeightedMap::Create(mManager, "w")->GetNamePrefix().Text(),
                 "GeometryWeightedMap::");
}

// Absolute mode counts only once the shape stops being legacy style.
TEST_F(BlendShapeTest, LegacyStyleHidesAbsoluteMode) {
    // A new shape starts in legacy style, so absolute mode reads false before anything is stored.
    FbxShape* fresh = Shape("fresh");
    EXPECT_TRUE(fresh->IsLegacyStyle());
    EXPECT_FALSE(fresh->IsAbsoluteMode());
    // The two stored flags and the mode that must be reported for them.
    struct Case {
        bool legacy;
        bool absolute;
        bool expectAbsolute;
    };
    const Case cases[] = {
        {true, true, false}, {false, true, true}, {false, false, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "legacy " << c.legacy << ", absolute " << c.absolute);
        FbxShape* shape = Shape("shape");
        FbxStoreBool(shape->LegacyStyle, c.legacy);
        FbxStoreBool(shape->AbsoluteMode, c.absolute);
        EXPECT_EQ(shape->IsLegacyStyle(), c.legacy);
        // Storing absolute mode on a legacy shape is accepted but has no effect on the reported
        // mode; of the four combinations only non-legacy with absolute gives true.
        EXPECT_EQ(shape->IsAbsoluteMode(), c.expectAbsolute);
    }
}

// A negative index is dropped without an error, and the data pointer is null while the list is
// empty. Index 0 is valid and is kept.
TEST_F(BlendShapeTest, PointIndicesSkipNegativesAndResizeWithZeros) {
    FbxShape* shape = Shape("shape");
    EXPECT_EQ(shape->PointIndexData(), nullptr);
    shape->AppendPointIndex(-1);
    EXPECT_EQ(shape->PointIndexCount(), 0);
    shape->AppendPointIndex(7);
    shape->AppendPointIndex(0);
    shape->AppendPointIndex(3);
    EXPECT_FALSE(shape->ResizePointIndices(-2));
    // Shrinking 7, 0, 3 to two entries drops the 3, and growing to five adds zeros, so the old
    // value does not come back: 7, 0, 0, 0, 0.
    ASSERT_TRUE(shape->ResizePointIndices(2));
    ASSERT_TRUE(shape->ResizePointIndices(5));
    const std::vector<int32_t> expected = {7, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<int32_t>(shape->PointIndexData(), shape->PointIndexData() + 5), expected);
    shape->ShrinkToFit();
    EXPECT_EQ(shape->PointIndexCount(), 5);

    FbxBlendShapeChannel* channel = Channel("channel");
    channel->AppendTargetShape(shape, 100.0);
    // Reset clears more than the shape's own data: it also takes the shape out of its channel, so
    // the channel's target count falls to 0.
    shape->Reset();
    EXPECT_EQ(shape->PointIndexCount(), 0);
    EXPECT_EQ(shape->GetOwnerChannel(), nullptr);
    EXPECT_EQ(channel->TargetShapeCount(), 0);
}

// The weight at position i belongs to the target at position i, so both lists must change
// together. A null target is refused and adds no weight either.
TEST_F(BlendShapeTest, TargetsKeepOneFullWeightEach) {
    FbxBlendShapeChannel* channel = Channel("channel");
    FbxShape* shapes[3] = {Shape("a"), Shape("b"), Shape("c")};
    EXPECT_FALSE(channel->AppendTargetShape(nullptr, 10.0));
    EXPECT_EQ(channel->FullWeightCount(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(channel->AppendTargetShape(shapes[i], 50.0 + 25.0 * i));
    EXPECT_EQ(Weights(*channel), (std::vector<double>{50.0, 75.0, 100.0}));

    EXPECT_EQ(channel->TargetShapeIndex(shapes[2]), 2);
    // Taking out the middle target removes its 75 as well. Shape c moves from position 2 to 1 and
    // still has its 100.
    EXPECT_EQ(channel->RemoveTargetShape(shapes[1]), shapes[1]);
    EXPECT_EQ(Weights(*channel), (std::vector<double>{50.0, 100.0}));
    EXPECT_EQ(channel->TargetShapeAt(1), shapes[2]);
    EXPECT_EQ(channel->TargetShapeIndex(shapes[1]), -1);
    // A shape that is no longer a target, or a null one, gives null and must not cost another
    // target its weight.
    EXPECT_EQ(channel->RemoveTargetShape(shapes[1]), nullptr);
    EXPECT_EQ(channel->RemoveTargetShape(nullptr), nullptr);
    EXPECT_EQ(Weights(*channel), (std::vector<double>{50.0, 100.0}));

    FbxStoreDouble(channel->DeformPercent, 40.0);
    channel->AppendTargetShape(shapes[1], 30.0);
    // Resetting drops targets and weights and sets the percent back to 0. The shapes still exist,
    // so their link to the channel has to be gone too.
    channel->ResetChannel();
    EXPECT_EQ(channel->TargetShapeCount(), 0);
    EXPECT_EQ(channel->FullWeightCount(), 0);
    EXPECT_EQ(FbxAttributeDouble(channel->DeformPercent), 0.0);
    for (FbxShape* shape : shapes) EXPECT_EQ(shape->GetOwnerChannel(), nullptr);
}

// Targets joined without a weight read the default full weight, never past the array.
TEST_F(BlendShapeTest, TargetsBeyondTheWeightsReadTheDefault) {
    FbxBlendShapeChannel* channel = Channel("channel");
    FbxShape* weighted = Shape("weighted");
    FbxShape* joined = Shape("joined");
    channel->AppendTargetShape(weighted, 60.0);
    // Joining from the shape's side connects it without storing a weight, which leaves two targets
    // and one weight. This is the state the default is for.
    EXPECT_TRUE(joined->SetOwnerChannel(channel));
    ASSERT_EQ(channel->TargetShapeCount(), 2);
    EXPECT_EQ(channel->FullWeightCount(), 1);
    EXPECT_EQ(channel->TargetFullWeight(0), 60.0);
    EXPECT_EQ(channel->TargetFullWeight(1), FbxBlendShapeChannel::kDefaultFullWeight);
    // A negative index gets the default as well, so callers need no range check of their own.
    EXPECT_EQ(channel->TargetFullWeight(-1), FbxBlendShapeChannel::kDefaultFullWeight);
    // Removing the weightless target leaves the other weight alone.
    EXPECT_EQ(channel->RemoveTargetShape(joined), joined);
    EXPECT_EQ(Weights(*channel), (std::vector<double>{60.0}));

    // The reader sizes the weights itself; new ones are zero.
    ASSERT_TRUE(channel->ResizeFullWeights(3));
    EXPECT_EQ(Weights(*channel), (std::vector<double>{60.0, 0.0, 0.0}));
    EXPECT_FALSE(channel->ResizeFullWeights(-1));
}

// BaseGeometry follows the links from shape to channel to blend shape to geometry. It gives null
// after each partial step and finds the geometry once the last link is made, in whatever order the
// links were added.
TEST_F(BlendShapeTest, LinksFromShapeToGeometry) {
    FbxGeometry* geometry = FbxGeometry::Create(mManager, "mesh");
    FbxBlendShape* blendShape = BlendShape("morph");
    FbxBlendShapeChannel* first = Channel("first");
    FbxBlendShapeChannel* second = Channel("second");
    FbxShape* shape = Shape("shape");
    EXPECT_EQ(shape->BaseGeometry(), nullptr);
    EXPECT_TRUE(shape->SetOwnerChannel(first));
    EXPECT_EQ(shape->BaseGeometry(), nullptr);
    blendShape->AttachSourceObject(first);
    EXPECT_EQ(shape->BaseGeometry(), nullptr);
    // The result is the position of the new deformer, not a success flag, so 0 is the first one.
    EXPECT_EQ(geometry->AttachDeformer(blendShape), 0);
    EXPECT_EQ(blendShape->GetGeometry(), geometry);
    EXPECT_EQ(first->GetBlendShape(), blendShape);
    EXPECT_EQ(shape->BaseGeometry(), geometry);

    // Moving to another channel leaves the first; neither gains a weight.
    EXPECT_TRUE(shape->SetOwnerChannel(second));
    // Repeating the same owner is harmless: the channel still counts one target, not two.
    EXPECT_TRUE(shape->SetOwnerChannel(second));
    EXPECT_EQ(shape->GetOwnerChannel(), second);
    EXPECT_EQ(first->TargetShapeCount(), 0);
    EXPECT_EQ(second->TargetShapeCount(), 1);
    EXPECT_EQ(second->FullWeightCount(), 0);
    // The second channel was not attached to the blend shape, so the way up to the geometry ends
    // there.
    EXPECT_EQ(shape->BaseGeometry(), nullptr);
    EXPECT_TRUE(shape->SetOwnerChannel(nullptr));
    EXPECT_EQ(second->TargetShapeCount(), 0);

    FbxBlendShapeChannel* more[3] = {Channel("a"), Channel("b"), Channel("c")};
    for (FbxBlendShapeChannel* channel : more) blendShape->AttachSourceObject(channel);
    // The four are the first channel and the three just added. Indices on either side of the range
    // give null.
    ASSERT_EQ(blendShape->ChannelCount(), 4);
    EXPECT_EQ(blendShape->ChannelAt(3), more[2]);
    EXPECT_EQ(blendShape->ChannelAt(4), nullptr);
    EXPECT_EQ(blendShape->ChannelAt(-1), nullptr);
    blendShape->RemoveAllChannels();
    EXPECT_EQ(blendShape->ChannelCount(), 0);
    // Removing the channels cuts the links but leaves the channel objects alive, and they no
    // longer see a blend shape.
    EXPECT_EQ(first->GetBlendShape(), nullptr);
}

// A copy of a target joins its channel without a weight; a clone stays out.
TEST_F(BlendShapeTest, ShapeCopiesJoinTheChannelAndClonesDoNot) {
    // Copying and cloning treat the channel link differently: CopyFrom takes it over, while
    // Duplicate leaves the clone without a channel.
    FbxBlendShapeChannel* channel = Channel("channel");
    FbxShape* shape = Shape("shape", 3);
    shape->AppendPointIndex(4);
    shape->AppendPointIndex(9);
    channel->AppendTargetShape(shape, 70.0);

    FbxShape* copy = Shape("copy");
    copy->CopyFrom(*shape);
    EXPECT_EQ(copy->GetOwnerChannel(), channel);
    // The copy counts as a second target, but the channel still has one weight, so target 1 reads
    // the default and not the original's 70.
    EXPECT_EQ(channel->TargetShapeCount(), 2);
    EXPECT_EQ(channel->FullWeightCount(), 1);
    EXPECT_EQ(channel->TargetFullWeight(1), FbxBlendShapeChannel::kDefaultFullWeight);
    ASSERT_EQ(copy->ControlPointCount(), 3);
    // Y of point 2 is 10 + 2 = 12, which shows that the control points came along with the link.
    EXPECT_EQ(copy->ControlPointAt(2).Y(), 12.0);
    ASSERT_EQ(copy->PointIndexCount(), 2);
    EXPECT_EQ(copy->PointIndexData()[1], 9);

    FbxCloneMap map;
    auto* clone = static_cast<FbxShape*>(shape->Duplicate(FbxObject::CloneType::eSameClass, nullptr, &map));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetOwnerChannel(), nullptr);
    EXPECT_EQ(clone->PointIndexCount(), 2);
    EXPECT_EQ(clone->ControlPointCount(), 3);
    EXPECT_EQ(map.CloneOf(shape), clone);
    // The two targets are the original and the copy; cloning added none.
    EXPECT_EQ(channel->TargetShapeCount(), 2);
}

// Cloning and copying a channel both make new target shapes, unlike a shape's own CopyFrom, which
// joins the existing channel. If the new shapes joined the source channel, its target count would
// rise above 2.
TEST_F(BlendShapeTest, ChannelClonesAndCopiesKeepTheFullWeights) {
    FbxBlendShapeChannel* channel = Channel("smile");
    FbxShape* shapes[2] = {Shape("half", 2), Shape("full", 2)};
    channel->AppendTargetShape(shapes[0], 50.0);
    channel->AppendTargetShape(shapes[1], 100.0);
    FbxStoreDouble(channel->DeformPercent, 25.0);

    FbxCloneMap map;
    auto* clone = static_cast<FbxBlendShapeChannel*>(
        channel->Duplicate(FbxObject::CloneType::eSameClass, nullptr, &map));
    FbxBlendShapeChannel* copy = Channel("copy");
    copy->CopyFrom(*channel);
    ASSERT_NE(clone, nullptr);
    for (FbxBlendShapeChannel* made : {clone, copy}) {
        SCOPED_TRACE(made == clone ? "clone" : "copy");
        EXPECT_EQ(Weights(*made), (std::vector<double>{50.0, 100.0}));
        EXPECT_EQ(FbxAttributeDouble(made->DeformPercent), 25.0);
        ASSERT_EQ(made->TargetShapeCount(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NE(made->TargetShapeAt(i), shapes[i]);
            EXPECT_EQ(made->TargetShapeAt(i)->ControlPointCount(), 2);
            // The new shapes must belong to the new channel, with two targets against two weights.
            EXPECT_EQ(made->TargetShapeAt(i)->GetOwnerChannel(), made);
        }
    }
    // Only the clone was made with a map, so it alone can be looked up. The map links each source
    // shape to the clone at the same position.
    EXPECT_EQ(map.CloneOf(shapes[0]), clone->TargetShapeAt(0));
    EXPECT_EQ(map.CloneOf(shapes[1]), clone->TargetShapeAt(1));
    // The source channel keeps exactly its own targets.
    EXPECT_EQ(channel->TargetShapeCount(), 2);
    EXPECT_EQ(Weights(*channel), (std::vector<double>{50.0, 100.0}));
}

// The whole tree is cloned with the geometry, and each part must be made once although it could be
// reached by more than one connection. The map records every level.
TEST_F(BlendShapeTest, GeometryClonesCarryBlendShapesOnce) {
    FbxGeometry* geometry = MorphedGeometry();
    const auto* blendShape =
        static_cast<FbxBlendShape*>(geometry->DeformerOfType(0, FbxDeformer::eBlendShape));
    EXPECT_EQ(geometry->TotalShapeCount(), 3);

    FbxCloneMap map;
    auto* clone = static_cast<FbxGeometry*>(FbxObjectCloner::CloneObject(geometry, &map, nullptr));
    ASSERT_NE(clone, geometry);
    ASSERT_EQ(clone->DeformerCountOfType(FbxDeformer::eBlendShape), 1);
    const auto* blendClone = static_cast<FbxBlendShape*>(clone->DeformerOfType(0, FbxDeformer::eBlendShape));
    EXPECT_NE(blendClone, blendShape);
    EXPECT_EQ(map.CloneOf(blendShape), blendClone);
    ASSERT_EQ(blendClone->ChannelCount(), 2);
    EXPECT_EQ(clone->TotalShapeCount(), 3);
    EXPECT_EQ(Weights(*blendClone->ChannelAt(0)), (std::vector<double>{50.0, 100.0}));
    EXPECT_EQ(Weights(*blendClone->ChannelAt(1)), (std::vector<double>{80.0}));
    EXPECT_EQ(FbxAttributeDouble(blendClone->ChannelAt(0)->DeformPercent), 25.0);
    for (int32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(map.CloneOf(blendShape->ChannelAt(c)), blendClone->ChannelAt(c));
        // A cloned channel has one destination, its own blend shape. A second one would mean it
        // was connected twice or still tied to the source tree.
        EXPECT_EQ(blendClone->ChannelAt(c)->GetDestinationObjectCount(), 1);
    }
    EXPECT_EQ(blendClone->ChannelAt(0)->TargetShapeAt(0)->BaseGeometry(), clone);
    // Three shapes and two channels in the source, and as many in the clone: 6 and 4 in the
    // manager.
    EXPECT_EQ(CountObjectsOf(FbxShape::ClassId), 6);
    EXPECT_EQ(CountObjectsOf(FbxBlendShapeChannel::ClassId), 4);
    EXPECT_EQ(geometry->TotalShapeCount(), 3);
    EXPECT_EQ(blendShape->ChannelAt(0)->TargetShapeAt(0)->BaseGeometry(), geometry);

    // A copy of the geometry gets its own copies of the whole tree.
    FbxGeometry* copy = FbxGeometry::Create(mManager, "copy");
    copy->CopyFrom(*geometry);
    EXPECT_EQ(copy->TotalShapeCount(), 3);
    EXPECT_NE(copy->DeformerAt(0), blendShape);
    EXPECT_EQ(geometry->TotalShapeCount(), 3);
    EXPECT_EQ(blendShape->ChannelAt(0)->TargetShapeCount(), 2);
}

TEST_F(BlendShapeTest, AppendShapeToChannelReportsWhatIsMissing) {
    FbxGeometry* geometry = MorphedGeometry();
    // The skin is a second deformer, but blend shape indices count blend shapes alone, so index 1
    // is still out of range.
    geometry->AttachDeformer(Skin("skin"));
    // The indices to try, whether a shape is passed, and the result and status code expected.
    struct Case {
        int32_t blendShape;
        int32_t channel;
        bool withShape;
        bool expected;
        int32_t code;
    };
    // A valid place without a shape is an invalid parameter; an index that is negative or past the
    // end is out of range, for blend shapes and channels alike.
    const Case cases[] = {
        {0, 1, true, true, eFbxSuccess},          {0, 0, false, false, eFbxInvalidParameter},
        {1, 0, true, false, eFbxIndexOutOfRange}, {-1, 0, true, false, eFbxIndexOutOfRange},
        {0, 2, true, false, eFbxIndexOutOfRange}, {0, -1, true, false, eFbxIndexOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "blend shape " << c.blendShape << ", channel " << c.channel);
        FbxErrorState status;
        // Starts with an unrelated error, so the success case passes only if the call itself sets
        // the status to success.
        status.SetCodeDefault(eFbxInvalidFile);
        FbxShape* shape = c.withShape ? Shape("added", 2) : nullptr;
        EXPECT_EQ(geometry->AppendShapeToChannel(c.blendShape, c.channel, shape, 90.0, &status), c.expected);
        EXPECT_EQ(status.Code(), c.code);
        // The status may be null, and a call without a shape adds nothing, so the totals below
        // count the one successful case.
        EXPECT_EQ(geometry->AppendShapeToChannel(c.blendShape, c.channel, nullptr, 90.0, nullptr), false);
    }
    const auto* blendShape =
        static_cast<FbxBlendShape*>(geometry->DeformerOfType(0, FbxDeformer::eBlendShape));
    // The new weight follows the existing 80, and the total goes from 3 shapes to 4.
    EXPECT_EQ(Weights(*blendShape->ChannelAt(1)), (std::vector<double>{80.0, 90.0}));
    EXPECT_EQ(geometry->TotalShapeCount(), 4);
}

// Only targets with as many points as the geometry move with its pivot.
TEST_F(BlendShapeTest, BakePivotMovesEqualCountTargets) {
    // The geometry has two points, as do its three original targets, while the extra target has
    // one and must stay where it is.
    FbxGeometry* geometry = MorphedGeometry();
    const auto* blendShape =
        static_cast<FbxBlendShape*>(geometry->DeformerOfType(0, FbxDeformer::eBlendShape));
    FbxShape* partial = Shape("partial", 1);
    blendShape->ChannelAt(1)->AppendTargetShape(partial, 100.0);
    // A pure translation by 3 along Z, so moved points go from Z 0 to 3 and keep X and Y.
    geometry->SetPivot(FbxAffineMatrix::FromTRS(FbxVec4(0, 0, 3, 0), FbxVec4(), FbxVec4(1, 1, 1, 0)));
    geometry->BakePivot();
    for (int32_t c = 0; c < 2; ++c) {
        FbxBlendShapeChannel* channel = blendShape->ChannelAt(c);
        for (int32_t s = 0; s < channel->TargetShapeCount(); ++s) {
            const FbxShape* shape = channel->TargetShapeAt(s);
            const double z = shape == partial ? 0.0 : 3.0;
            for (int32_t i = 0; i < shape->ControlPointCount(); ++i) {
                EXPECT_EQ(shape->ControlPointAt(i).Z(), z) << shape->GetName() << " point " << i;
                EXPECT_EQ(shape->ControlPointAt(i).Y(), 10.0 + i);
            }
        }
    }
    // The geometry's own points are moved by the same bake, so base and full targets stay aligned.
    EXPECT_EQ(geometry->ControlPointAt(1).Z(), 3.0);
}

// The map copies the table it is given, so pairs added to the caller's table later do not show up
// in it.
TEST_F(BlendShapeTest, WeightedMapKeepsItsOwnCopy) {
    FbxGeometryWeightedMap* map = FbxGeometryWeightedMap::Create(mManager, "map");
    EXPECT_EQ(map->MappingTable(), nullptr);
    FbxWeightedMappingTable table(2, 3);
    // Links source 1 to destination 2 with weight 0.5. The table can be read from both sides:
    // source 1 lists index 2, and destination 2 lists the same pair.
    table.Add(1, 2, 0.5);
    map->SetMappingTable(&table);
    table.Add(0, 0, 1.0);
    const FbxWeightedMappingTable* held = map->MappingTable();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->ListCount(FbxWeightedMappingTable::eSource), 2);
    EXPECT_EQ(held->ListCount(FbxWeightedMappingTable::eDestination), 3);
    // The pair (0, 0) was added after the table was handed over, so source 0 has no pairs in the
    // held copy.
    EXPECT_EQ(held->PairCount(FbxWeightedMappingTable::eSource, 0), 0);
    ASSERT_EQ(held->PairCount(FbxWeightedMappingTable::eSource, 1), 1);
    EXPECT_EQ(held->Pair(FbxWeightedMappingTable::eSource, 1, 0)->index, 2);

    // Handing the map its own table keeps it.
    map->SetMappingTable(map->MappingTable());
    // The argument was the very table the map owns, so it must not be freed before its content is
    // kept.
    ASSERT_NE(map->MappingTable(), nullptr);
    EXPECT_EQ(map->MappingTable()->PairCount(FbxWeightedMappingTable::eDestination, 2), 1);

    FbxGeometryWeightedMap* copy = FbxGeometryWeightedMap::Create(mManager, "copy");
    copy->CopyFrom(*map);
    ASSERT_NE(copy->MappingTable(), nullptr);
    // Each map has a table of its own, which is why the copy is unaffected when the first map's
    // table is cleared.
    EXPECT_NE(copy->MappingTable(), map->MappingTable());
    EXPECT_EQ(copy->MappingTable()->Pair(FbxWeightedMappingTable::eDestination, 2, 0)->weight, 0.5);
    map->SetMappingTable(nullptr);
    EXPECT_EQ(map->MappingTable(), nullptr);
    // Copying from a map without a table removes the table the copy had, instead of leaving the
    // old one in place.
    copy->CopyFrom(*map);
    EXPECT_EQ(copy->MappingTable(), nullptr);
}

}  // namespace
}  // namespace vuvuvu
