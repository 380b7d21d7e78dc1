/*
 * Checks how scene nodes deal with their animation: gathering the key span of a node on one layer,
 * passing the quaternion setting on to rotation curve nodes, and falling back to another stack
 * when the current one is destroyed. The fixture provides a scene with the stack mStack and its
 * base layer mBase, which is layer 0 in the span queries; layers added later follow it. The tests
 * attach curves or curve nodes to node properties on chosen layers and then ask the node or the
 * scene.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "tests/animation/AnimEvaluatorTestSupport.h"
#include "vuvuvu/scenegraph/FbxLight.h"

namespace vuvuvu::testing {
namespace {

using NodeAnimationTest = AnimEvaluatorTest;

class NodeKeySpanTest : public AnimEvaluatorTest {
protected:
    // A curve node for the property on the layer with one curve keyed at the times.
    void Key(FbxAnimLayer* layer, const FbxPropertyRef& property, std::initializer_list<double> seconds) {
        // The ASSERT macros return from this helper alone, so after a failure here the calling
        // test carries on.
        FbxAnimCurveNode* curveNode = layer->AddCurveNodeForProperty(property);
        ASSERT_NE(curveNode, nullptr);
        FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
        int32_t index = 0;
        // The key value is the same throughout, as the span depends on the times alone.
        for (double s : seconds) curve->SetKey(index++, Seconds(s), 1.0f, eKFInterpolationLinear);
        ASSERT_TRUE(curveNode->AttachCurve(curve, 0));
    }
};

TEST_F(NodeKeySpanTest, KeySpansGatherTheNodeItsAttributeAndItsChildrenOnOneLayer) {
    FbxAnimLayer* second = AddLayer("second");
    FbxNode* top = AddNode("top");
    FbxNode* child = AddNode("child", top);
    FbxNode* stranger = AddNode("stranger");
    FbxNode* still = AddNode("still");
    auto* light = FbxLight::CreateInContainer(mScene, "light");
    // The light's keys count for the child that carries it, and through the child for top as well.
    child->SetNodeAttribute(light);
    Key(mBase, top->LclTranslation, {1.0, 2.0});
    Key(mBase, light->Intensity, {0.5, 1.5});
    Key(second, child->LclRotation, {5.0, 6.0});
    Key(mBase, stranger->LclScaling, {10.0, 11.0});
    // One key makes no span.
    Key(mBase, still->LclRotation, {3.0});
    // A curve node without keys widens nothing.
    ASSERT_NE(mBase->AddCurveNodeForProperty(still->LclTranslation), nullptr);

    struct Case {
        const char* what;
        FbxNode* node;
        FbxObject* stack;
        int32_t layer;
        bool found;
        double start, stop;
    };
    // On the base layer top joins its own 1 to 2 s with the light's 0.5 to 1.5 s, which gives 0.5
    // to 2 s. On the second layer just the child's 5 to 6 s is found. The stranger is not below
    // top, so its 10 to 11 s must not widen top's span.
    const Case cases[] = {
        {"top, base layer", top, nullptr, 0, true, 0.5, 2.0},
        {"top, stack named", top, mStack, 0, true, 0.5, 2.0},
        {"top, second layer", top, nullptr, 1, true, 5.0, 6.0},
        {"child, base layer", child, nullptr, 0, true, 0.5, 1.5},
        {"stranger", stranger, nullptr, 0, true, 10.0, 11.0},
        {"no such layer", top, nullptr, 2, false, 0, 0},
        {"no keys", still, nullptr, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        FbxTimeSpan span;
        EXPECT_EQ(c.node->KeySpanOfLayer(span, c.stack, c.layer), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(span.start.Ticks(), Seconds(c.start).Ticks()) << c.what;
            EXPECT_EQ(span.stop.Ticks(), Seconds(c.stop).Ticks()) << c.what;
        } else {
            // Without a result the span is reversed, its start later than its stop, so the return
            // value has to be checked before the span is used.
            EXPECT_EQ(span.start.Ticks(), FbxTimeValue::kInfinite) << c.what;
            EXPECT_EQ(span.stop.Ticks(), FbxTimeValue::kMinusInfinite) << c.what;
        }
    }
    // Outside a scene there is no first stack to look at.
    FbxNode* outside = FbxNode::Create(mManager, "outside");
    FbxTimeSpan span;
    EXPECT_FALSE(outside->KeySpanOfLayer(span, nullptr, 0));
}

TEST_F(NodeAnimationTest, PivotSyncGivesTheRotationCurveNodesTheirInterpolation) {
    FbxAnimStack* other = FbxAnimStack::CreateInContainer(mScene, "other");
    FbxAnimLayer* otherBase = FbxAnimLayer::CreateInContainer(other, "otherBase");
    FbxAnimLayer* later = AddLayer("later");
    FbxNode* node = AddNode("n");
    // One property gets three curve nodes: on the base layer of either stack and on a further
    // layer of the first stack. They show how far the setting is carried.
    FbxAnimCurveNode* onFirst = mBase->AddCurveNodeForProperty(node->LclRotation);
    FbxAnimCurveNode* onOther = otherBase->AddCurveNodeForProperty(node->LclRotation);
    FbxAnimCurveNode* onLater = later->AddCurveNodeForProperty(node->LclRotation);
    ASSERT_TRUE(onFirst && onOther && onLater);

    // "OFF" leaves whatever the curve nodes hold.
    ASSERT_TRUE(onFirst->SetQuaternionInterpolation(2));
    node->SyncTransformDataFromProperties();
    EXPECT_EQ(onFirst->GetQuaternionInterpolation(), 2);
    EXPECT_EQ(onOther->GetQuaternionInterpolation(), 0);

    Set(node->QuaternionInterpolate, int32_t{3}, FbxValueType::Enum);
    node->SyncTransformDataFromProperties();
    // The base layers of both stacks take the setting, whether or not the stack is the current
    // one. The curve node on the later layer keeps its 0.
    EXPECT_EQ(onFirst->GetQuaternionInterpolation(), 3);
    EXPECT_EQ(onOther->GetQuaternionInterpolation(), 3);
    EXPECT_EQ(onLater->GetQuaternionInterpolation(), 0);
    EXPECT_EQ(node->PivotQuaternionInterpolation(FbxNodePivotSets::SourceSet), 3);
}

TEST_F(NodeAnimationTest, ADestroyedCurrentStackIsNoLongerTheScenes) {
    FbxAnimStack* other = FbxAnimStack::CreateInContainer(mScene, "other");
    FbxAnimLayer* otherBase = FbxAnimLayer::CreateInContainer(other, "otherBase");
    FbxNode* node = AddNode("n");
    Animate(otherBase, node->LclTranslation, {7.0, 0.0, 0.0});
    mScene->SetCurrentAnimationStack(other);
    // Evaluated once before the stack goes, so that the second call at the same time also shows
    // that no earlier result is reused.
    EXPECT_DOUBLE_EQ(node->EvaluateLocalTranslationAt(Seconds(0.5)).value()[0], 7.0);

    FbxObject::Destroy(other);
    // The scene must let go of the destroyed stack and return to mStack, where this node has no
    // translation keys and evaluates to 0. The pointer to the other stack must not be used from
    // here on.
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), mStack);
    EXPECT_DOUBLE_EQ(node->EvaluateLocalTranslationAt(Seconds(0.5)).value()[0], 0.0);
}

}  // namespace
}  // namespace vuvuvu::testing
