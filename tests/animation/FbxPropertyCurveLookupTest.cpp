/*
 * Checks how a property handle finds, and on request makes, the curve nodes and curves that
 * animate it. The fixture builds two one-layer stacks and a node whose translation is (4, 5, 6),
 * and every test starts from a fresh copy of that scene. The boolean ending a lookup chooses
 * between only searching and creating what is absent, so a test can search, create, then search
 * again and expect the same object. Creating connects a curve node to the property, so counting
 * those sources shows whether a call left something behind. The current stack is shared state of
 * the scene, and changing it redirects the lookups that depend on it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimEvaluator.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

// A scene with two stacks of one layer each and a node under the root.
class PropertyCurveLookupTest : public KFCurveTest {
protected:
    void SetUp() override {
        KFCurveTest::SetUp();
        mScene = FbxScene::Create(mManager, "scene");
        // Creation order matters: the loop below reads the stacks back by index, and the tests
        // rely on the one made first being mStacks[0].
        ASSERT_TRUE(mScene->CreateAnimStack("first", nullptr));
        ASSERT_TRUE(mScene->CreateAnimStack("second", nullptr));
        const FbxFilterHandle stacks = FbxObjectFilter::ForClass(FbxAnimStack::ClassId);
        for (int32_t i = 0; i < 2; ++i) {
            mStacks[i] = dynamic_cast<FbxAnimStack*>(mScene->RootProperty().GetSourceObject(stacks, i));
            ASSERT_NE(mStacks[i], nullptr);
            mLayers[i] = mStacks[i]->GetLayer(0);
            ASSERT_NE(mLayers[i], nullptr);
        }
        mNode = FbxNode::Create(mManager, "n");
        mScene->GetRootNode()->AddChild(mNode);
        // Three different values let a later test tell the channels apart: a curve made for Y must
        // start at 5, not at 4 or 6.
        const double t[3] = {4.0, 5.0, 6.0};
        mNode->LclTranslation.SetValueTyped(t, FbxValueType::Vector, false);
    }

    // Counts only the connected sources of the curve node class. A count of 0 shows that a lookup
    // created nothing, and a count that stays at 1 shows that a repeated creating lookup reused
    // the node.
    int32_t CurveNodeCount(const FbxPropertyRef& property) const {
        return property.GetSourceObjectCount(FbxObjectFilter::ForClass(FbxAnimCurveNode::ClassId));
    }

    FbxScene* mScene = nullptr;
    FbxAnimStack* mStacks[2] = {};
    FbxAnimLayer* mLayers[2] = {};
    FbxNode* mNode = nullptr;
};

TEST_F(PropertyCurveLookupTest, CurveNodesByLayerAndByStack) {
    const FbxPropertyRef& t = mNode->LclTranslation;
    EXPECT_EQ(t.FindCurveNode(mLayers[0], false), nullptr);
    EXPECT_EQ(CurveNodeCount(t), 0);
    FbxObject* first = t.FindCurveNode(mLayers[0], true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(mLayers[0]->HasMember(first));
    EXPECT_EQ(t.FindCurveNode(mLayers[0], true), first);
    EXPECT_EQ(CurveNodeCount(t), 1);

    // A null stack is the scene's first one; the second has none yet.
    EXPECT_EQ(t.FindCurveNodeOnStack(nullptr, false), first);
    EXPECT_EQ(t.FindCurveNodeOnStack(mStacks[1], false), nullptr);
    // Creating on the other stack gives the property a second curve node, held by that stack's own
    // layer; the first node is neither moved nor shared.
    FbxObject* second = t.FindCurveNodeOnStack(mStacks[1], true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(mLayers[1]->HasMember(second));

    EXPECT_EQ(t.FindCurveNodeOnCurrentStack(false), first);
    mScene->SetCurrentAnimationStack(mStacks[1]);
    EXPECT_EQ(t.FindCurveNodeOnCurrentStack(false), second);
    // The first stack stays the first whatever the current one is.
    EXPECT_EQ(t.FindCurveNodeOnStack(nullptr, false), first);

    // Disconnected from the property, the node is no longer its answer, though
    // the evaluator had found it before.
    ASSERT_TRUE(t.DisconnectSourceObject(first));
    EXPECT_EQ(t.FindCurveNode(mLayers[0], false), nullptr);
}

TEST_F(PropertyCurveLookupTest, LookupsThatFindNothing) {
    // Made by the manager but never added under the scene's root, which is all that sets it apart
    // from mNode.
    FbxNode* outside = FbxNode::Create(mManager, "outside");
    FbxObject* notALayer = FbxObject::Create(mManager, "plain");
    struct Case {
        const char* what;
        FbxPropertyRef property;
        FbxObject* layer;
    };
    const Case cases[] = {
        {"invalid handle", FbxPropertyRef(), mLayers[0]},
        {"null layer", mNode->LclTranslation, nullptr},
        {"object that is no layer", mNode->LclTranslation, notALayer},
        {"property that cannot be animated", mNode->RootProperty(), mLayers[0]},
    };
    // Creation is requested in both lookups, so a bad input has to be refused outright instead of
    // being answered with a new object.
    for (const Case& c : cases) {
        EXPECT_EQ(c.property.FindCurveNode(c.layer, true), nullptr) << c.what;
        EXPECT_EQ(c.property.FindChannelCurve(c.layer, "X", true), nullptr) << c.what;
        EXPECT_FALSE(c.property.IsAnimated(c.layer)) << c.what;
    }
    // Stacks are looked for in the owner's scene: a node outside has none.
    EXPECT_EQ(outside->LclTranslation.FindCurveNodeOnStack(nullptr, true), nullptr);
    EXPECT_EQ(outside->LclTranslation.FindCurveNodeOnCurrentStack(true), nullptr);
    EXPECT_EQ(CurveNodeCount(outside->LclTranslation), 0);
    EXPECT_EQ(mNode->LclTranslation.FindAnimCurve(mLayers[0], "", "X", true), nullptr);
    // Counted after all the creating calls above, so a refused lookup that had still connected a
    // curve node to this property would show here.
    EXPECT_EQ(CurveNodeCount(mNode->LclTranslation), 0);
}

TEST_F(PropertyCurveLookupTest, ChannelCurvesAndAnimatedProperties) {
    const FbxPropertyRef& t = mNode->LclTranslation;
    EXPECT_EQ(t.FindChannelCurve(mLayers[0], "Y", false), nullptr);
    EXPECT_EQ(CurveNodeCount(t), 0);

    struct Case {
        const char* channel;
        int32_t index;
        float staticValue;
    };
    // Each row holds a channel name, the index it must resolve to and the static value expected
    // there. "Y" is channel 1, so its curve starts at 5, the second of (4, 5, 6); a null name
    // resolves to channel 0 and 4.
    const Case cases[] = {{"Y", 1, 5.0f}, {nullptr, 0, 4.0f}, {"", 0, 4.0f}, {"Z", 2, 6.0f}};
    for (const Case& c : cases) {
        auto* curve = dynamic_cast<FbxAnimCurve*>(t.FindChannelCurve(mLayers[0], c.channel, true));
        ASSERT_NE(curve, nullptr) << c.index;
        // Searching without creating succeeds here only because making the channel's curve also
        // made the property's curve node. Later rows add their curves to that same node, hence the
        // count of 1 after the loop.
        auto* node = dynamic_cast<FbxAnimCurveNode*>(t.FindCurveNode(mLayers[0], false));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ChannelCurve(c.index, 0, "Lcl Translation"), curve) << c.index;
        EXPECT_EQ(curve->GetKFCurve()->StaticValue(), c.staticValue) << c.index;
        EXPECT_EQ(t.FindAnimCurve(mLayers[0], "Lcl Translation", c.channel, false), curve) << c.index;
    }
    EXPECT_EQ(CurveNodeCount(t), 1);
    // A name no channel has ends the lookup without making anything.
    EXPECT_EQ(t.FindChannelCurve(mLayers[0], "W", true), nullptr);

    // Curves without keys do not animate the property; one key does.
    EXPECT_FALSE(t.IsAnimated(mLayers[0]));
    EXPECT_FALSE(t.IsAnimated(nullptr));
    auto* y = dynamic_cast<FbxAnimCurve*>(t.FindChannelCurve(mLayers[0], "Y", false));
    ASSERT_NE(y, nullptr);
    y->SetKey(0, FbxTimeValue(0), 2.0f, eKFInterpolationCubic, eKFTangentUser, 1.0f, 1.0f);
    EXPECT_TRUE(t.IsAnimated(mLayers[0]));
    EXPECT_TRUE(t.IsAnimated(nullptr));
    EXPECT_FALSE(t.IsAnimated(mLayers[1]));
    // The null layer follows the scene's current stack.
    mScene->SetCurrentAnimationStack(mStacks[1]);
    // The answer turns from true to false although no key was touched: the only key lies on the
    // first stack's layer.
    EXPECT_FALSE(t.IsAnimated(nullptr));
}

TEST_F(PropertyCurveLookupTest, EvaluatorsAndLayerProperties) {
    // A property in the scene answers with the scene's evaluator, one outside it with the
    // manager's default, and an invalid handle with null.
    EXPECT_EQ(mNode->LclTranslation.GetAnimationEvaluator(), mScene->GetAnimationEvaluator());
    FbxNode* outside = FbxNode::Create(mManager, "outside");
    EXPECT_EQ(outside->LclTranslation.GetAnimationEvaluator(), mManager->GetDefaultEvaluator());
    EXPECT_NE(FbxAnimEvaluator::AsEvaluator(mManager->GetDefaultEvaluator()), nullptr);
    EXPECT_EQ(FbxPropertyRef().GetAnimationEvaluator(), nullptr);

    // A layer's own property is animated on that layer, whichever stack is named.
    FbxObject* weightNode = mLayers[1]->Weight.FindCurveNodeOnStack(mStacks[0], true);
    ASSERT_NE(weightNode, nullptr);
    EXPECT_TRUE(mLayers[1]->HasMember(weightNode));
    EXPECT_FALSE(mLayers[0]->HasMember(weightNode));
}

}  // namespace
}  // namespace vuvuvu::testing
