/*
 * Exercises how a geometry names legacy shape properties, finds or makes the curve that animates a
 * blend shape channel, and moves curves from legacy shape properties to the current ones. The
 * fixture makes a scene with a current animation stack and keeps that stack's first layer, which
 * the tests hand to the geometry. Morph supplies the target names and a node that uses the
 * geometry, and Animated then adds properties whose names match, or fail to match, those targets.
 * After the move, Curves shows where the curves ended up and Alive shows which curve nodes were
 * destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxDeformerTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

class ShapeAnimationTest : public DeformerTest {
protected:
    // The base set-up has to run first, because the scene is created from mManager.
    void SetUp() override {
        DeformerTest::SetUp();
        mScene = FbxScene::Create(mManager, "scene");
        ASSERT_TRUE(mScene->CreateAnimStack("take", nullptr));
        // The stack is read back from the scene, so this also relies on CreateAnimStack making the
        // new stack current and giving it a layer at index 0.
        auto* stack = dynamic_cast<FbxAnimStack*>(mScene->GetCurrentAnimationStack());
        ASSERT_NE(stack, nullptr);
        mLayer = stack->GetLayer(0);
        ASSERT_NE(mLayer, nullptr);
    }

    // The geometry, used by a node of the scene, with one blend shape whose
    // channels hold the named targets (one channel per entry).
    void Morph(FbxGeometry* geometry, const std::vector<std::vector<const char*>>& channels) {
        // The node matters as much as the shapes: the move leaves a geometry that no node uses
        // untouched, as the last test shows.
        FbxNode* node = Node("model");
        mScene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(geometry);
        FbxBlendShape* blendShape = FbxBlendShape::Create(mManager, "morph");
        geometry->AttachDeformer(blendShape);
        // Entries are channels and the names inside an entry are its targets: {{"a"}, {"b"}} gives
        // two channels with one target each, {{"Blink", "Smile"}} one channel with two.
        for (const auto& targets : channels) {
            FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mManager, "channel");
            blendShape->AttachSourceObject(channel);
            for (const char* name : targets)
                channel->AppendTargetShape(FbxShape::Create(mManager, name), 100.0);
        }
    }

    // An animatable property of the geometry with a curve node on the layer
    // and one curve on each channel.
    FbxAnimCurveNode* Animated(FbxGeometry* geometry, const char* name, const char* valueType) {
        const FbxPropertyRef property = FbxPropertyRef::CreateDynamic(
            geometry, FbxDataTypeRegistry::FindDataTypeByName(valueType), name, "", false, nullptr);
        property.SetFlag(eFbxPropertyAnimatable, true);
        FbxAnimCurveNode* node = mLayer->AddCurveNodeForProperty(property);
        // A null node goes back to the caller, since the loop below would dereference it; callers
        // that use the node assert on it first.
        if (!node) return nullptr;
        // The value type decides how many curves are made: a "Vector" property has three channels
        // and a "Vector2" property two.
        for (int32_t k = 0; k < node->CountChannels(); ++k) {
            FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "curve");
            node->AttachCurve(curve, k);
        }
        return node;
    }

    // The curves keep their order on the channel, so a comparison of two results also checks which
    // curve comes first.
    static std::vector<FbxAnimCurve*> Curves(const FbxAnimCurveNode& node, int32_t channel) {
        std::vector<FbxAnimCurve*> curves;
        for (int32_t c = 0; c < node.CountChannelCurves(channel, nullptr); ++c) {
            curves.push_back(node.ChannelCurve(channel, c, nullptr));
        }
        return curves;
    }

    // Only compares addresses with the manager's current objects and does not dereference the
    // pointer, so it may be asked about an object that has already been destroyed. Creating
    // objects between the destruction and the question could mislead it, because an address can be
    // reused.
    bool Alive(const FbxObject* object) const {
        for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
            if (mManager->GetObjectAt(i) == object) return true;
        }
        return false;
    }

    FbxScene* mScene = nullptr;
    // Layer 0 of the current stack; the curve nodes made by Animated and the calls under test must
    // use the same layer to meet.
    FbxAnimLayer* mLayer = nullptr;
};

TEST(LegacyShapeNames, SuffixedAndNumbered) {
    // Trailing white space is cut first, then " (Shape)" is added unless the name already ends
    // with it. "Smile(Shape)" lacks the blank before the bracket, so it still gets the suffix, and
    // an empty name becomes the suffix alone.
    const struct {
        const char* name;
        const char* expected;
    } suffixed[] = {
        {"Smile  ", "Smile (Shape)"},
        {"Smile\t\n", "Smile (Shape)"},
        {"Smile (Shape)", "Smile (Shape)"},
        {"Smile (Shape) ", "Smile (Shape)"},
        {"Smile(Shape)", "Smile(Shape) (Shape)"},
        {"", " (Shape)"},
    };
    for (const auto& c : suffixed) {
        EXPECT_STREQ(FbxGeometry::SuffixedLegacyShapeName(c.name).Text(), c.expected) << '"' << c.name << '"';
    }
    // The index counts from zero and the number in the name from one, padded to two digits: 0
    // gives 01, 11 gives 12, and 99 simply grows to 100. A negative index gives an empty name.
    EXPECT_STREQ(FbxGeometry::NumberedLegacyShapeName(0).Text(), "Shape 01 (Shape)");
    EXPECT_STREQ(FbxGeometry::NumberedLegacyShapeName(11).Text(), "Shape 12 (Shape)");
    EXPECT_STREQ(FbxGeometry::NumberedLegacyShapeName(99).Text(), "Shape 100 (Shape)");
    EXPECT_STREQ(FbxGeometry::NumberedLegacyShapeName(-1).Text(), "");
}

TEST_F(ShapeAnimationTest, ChannelCurveIsFoundOrMadeOnTheLayer) {
    FbxGeometry* geometry = FbxGeometry::Create(mManager, "geometry");
    Morph(geometry, {{"a"}, {"b"}});
    FbxErrorState status;

    // Not finding a curve when none may be made is a normal answer: null, with the status still
    // clear.
    EXPECT_EQ(geometry->FindShapeChannelCurve(0, 1, mLayer, false, &status), nullptr);
    EXPECT_EQ(status.Code(), 0);
    FbxAnimCurve* curve = geometry->FindShapeChannelCurve(0, 1, mLayer, true, &status);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(status.Code(), 0);
    // Once the curve exists the create flag makes no difference, so asking again must not add a
    // second curve.
    EXPECT_EQ(geometry->FindShapeChannelCurve(0, 1, mLayer, false, nullptr), curve);
    EXPECT_EQ(geometry->FindShapeChannelCurve(0, 1, mLayer, true, nullptr), curve);
    // The curve belongs to the DeformPercent property of blend shape channel 1 and sits on channel
    // 0 of that property's curve node. The cast relies on Morph having attached the blend shape as
    // the first deformer.
    const auto* blendShape = static_cast<const FbxBlendShape*>(geometry->DeformerAt(0));
    const auto* node = FbxAnimCurveNode::FindOnLayer(blendShape->ChannelAt(1)->DeformPercent, *mLayer);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ChannelCurve(0, 0, nullptr), curve);
    // The other channel's weight has a curve node of its own.
    FbxAnimCurve* other = geometry->FindShapeChannelCurve(0, 0, mLayer, true, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, curve);

    // Morph made one blend shape with two channels, so channel 2 and blend shape 1 are the first
    // indices past the end. A null layer is refused with a different code even though both indices
    // are valid.
    const struct {
        int32_t blendShape;
        int32_t channel;
        FbxAnimLayer* layer;
        int32_t code;
    } refused[] = {
        {0, 0, nullptr, eFbxUnknownError},    {0, 2, mLayer, eFbxIndexOutOfRange},
        {0, -1, mLayer, eFbxIndexOutOfRange}, {1, 0, mLayer, eFbxIndexOutOfRange},
        {-1, 0, mLayer, eFbxIndexOutOfRange},
    };
    for (const auto& c : refused) {
        // Cleared for each row so that the code read below cannot be left over from the row
        // before.
        status.Clear();
        EXPECT_EQ(geometry->FindShapeChannelCurve(c.blendShape, c.channel, c.layer, true, &status), nullptr);
        EXPECT_EQ(status.Code(), c.code) << c.blendShape << "/" << c.channel;
    }
}

TEST_F(ShapeAnimationTest, LegacyCurvesMoveBehindTheShapePropertysCurves) {
    FbxGeometry* geometry = FbxGeometry::Create(mManager, "geometry");
    Morph(geometry, {{"Blink"}, {"Smile"}});
    FbxAnimCurveNode* current = Animated(geometry, "Smile", "Vector");
    FbxAnimCurveNode* legacy = Animated(geometry, "Smile (Shape)", "Vector");
    // Shape index 0 is Blink; its numbered legacy property stays where it is
    // because Blink has no property of its own.
    FbxAnimCurveNode* numbered = Animated(geometry, "Shape 01 (Shape)", "Vector");
    ASSERT_TRUE(current && legacy && numbered);
    ASSERT_EQ(current->CountChannels(), 3);
    // The expected lists are gathered before the move because the legacy node is destroyed by it
    // and could not be read afterwards.
    std::vector<std::vector<FbxAnimCurve*>> expected;
    for (int32_t k = 0; k < 3; ++k) {
        std::vector<FbxAnimCurve*> curves = Curves(*current, k);
        const std::vector<FbxAnimCurve*> moved = Curves(*legacy, k);
        // Per channel the property's own curve stays in front and the legacy curve follows, which
        // makes one plus one, two curves.
        curves.insert(curves.end(), moved.begin(), moved.end());
        ASSERT_EQ(curves.size(), 2u) << "channel " << k;
        expected.push_back(curves);
    }

    geometry->MoveAllLegacyShapeCurves(mLayer);

    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(Curves(*current, k), expected[k]) << "channel " << k;
        for (FbxAnimCurve* curve : expected[k]) EXPECT_TRUE(Alive(curve));
    }
    // Only the emptied curve node goes; the loop above has shown that its curves live on under the
    // current node.
    EXPECT_FALSE(Alive(legacy));
    EXPECT_TRUE(Alive(numbered));
}

TEST_F(ShapeAnimationTest, NumberedLegacyNameAndMismatchedChannels) {
    FbxGeometry* geometry = FbxGeometry::Create(mManager, "geometry");
    // Shape numbers follow the targets, not the channels: Blink is index 0 and answers to "Shape
    // 01 (Shape)", Smile is index 1 and answers to "Shape 02 (Shape)".
    Morph(geometry, {{"Blink", "Smile"}});
    FbxAnimCurveNode* blink = Animated(geometry, "Blink", "Vector");
    FbxAnimCurveNode* blinkLegacy = Animated(geometry, "Shape 01 (Shape)", "Vector");
    FbxAnimCurveNode* smile = Animated(geometry, "Smile", "Vector");
    FbxAnimCurveNode* smileLegacy = Animated(geometry, "Shape 02 (Shape)", "Vector2");
    ASSERT_TRUE(blink && blinkLegacy && smile && smileLegacy);
    ASSERT_EQ(smileLegacy->CountChannels(), 2);
    // Saved now, since blinkLegacy no longer exists after the move.
    const std::vector<FbxAnimCurve*> moved = Curves(*blinkLegacy, 1);

    geometry->MoveAllLegacyShapeCurves(mLayer);

    EXPECT_EQ(Curves(*blink, 1).size(), 2u);
    EXPECT_EQ(Curves(*blink, 1).back(), moved[0]);
    EXPECT_FALSE(Alive(blinkLegacy));
    // Two channels against three: nothing moves, the legacy node goes all the same.
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(Curves(*smile, k).size(), 1u);
    EXPECT_FALSE(Alive(smileLegacy));
}

TEST_F(ShapeAnimationTest, FixUpLeavesUnusedGeometriesAndMeshesAlone) {
    // Built by hand instead of through Morph, which would put the geometry on a node. The names
    // match as in the moving tests, so having no node is what holds the curves back.
    FbxGeometry* unused = FbxGeometry::Create(mManager, "unused");
    FbxBlendShape* blendShape = FbxBlendShape::Create(mManager, "morph");
    unused->AttachDeformer(blendShape);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mManager, "channel");
    blendShape->AttachSourceObject(channel);
    channel->AppendTargetShape(FbxShape::Create(mManager, "Smile"), 100.0);
    Animated(unused, "Smile", "Vector");
    FbxAnimCurveNode* unusedLegacy = Animated(unused, "Smile (Shape)", "Vector");

    FbxMesh* mesh = FbxMesh::Create(mManager, "mesh");
    Morph(mesh, {{"Smile"}});
    Animated(mesh, "Smile", "Vector");
    FbxAnimCurveNode* meshLegacy = Animated(mesh, "Smile (Shape)", "Vector");
    ASSERT_TRUE(unusedLegacy && meshLegacy);

    // The mesh is tried both for all shapes and for shape 0 alone, and the single-shape call also
    // has to accept a null layer.
    unused->MoveAllLegacyShapeCurves(mLayer);
    mesh->MoveAllLegacyShapeCurves(mLayer);
    mesh->MoveLegacyShapeCurves(mLayer, 0);
    unused->MoveLegacyShapeCurves(nullptr, 0);

    EXPECT_TRUE(Alive(unusedLegacy));
    EXPECT_TRUE(Alive(meshLegacy));
    EXPECT_EQ(Curves(*meshLegacy, 0).size(), 1u);
}

}  // namespace
}  // namespace vuvuvu
