#include <gtest/gtest.h>

#include <cstdint>

#include "tests/animation/kfcurve/KFCurveChannelNodeTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveKeyReducer.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimationSettings.h"
#include "vuvuvu/animation/FbxRotationFilters.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::testing {
namespace {

using Node = KFCurveChannelNode;
using LegacyTakeBakeTest = KFCurveTest;

// What the older-file readers do with a layered node that has a next layer:
// bake it over its key span, run the default rotation filter over the whole
// time line, hand the curves to the scene's curve node and reduce its keys.
void BakeAsReaders(Node& layered, FbxAnimCurveNode& curveNode, FbxObjectManager* manager) {
    ASSERT_NE(layered.NextLayer(), nullptr);
    FbxTimeValue start(INT64_MAX);
    FbxTimeValue stop(-INT64_MAX);
    const Node* spanOf = layered.TimeWarpNode() ? layered.TimeWarpNode() : &layered;
    spanOf->CollectKeySpan(start, stop);
    Node::MergeLayersAndTimeWarp(&layered, nullptr, 0, Node::eMergeReplaceTargetCurves, start, stop,
                                 FbxAnimationSettings::AnimationMergePeriod(), nullptr, nullptr, true);
    ApplyDefaultRotationFilter(&layered, FbxTimeValue(-INT64_MAX), FbxTimeValue(INT64_MAX));
    for (int32_t channel = 0; channel < layered.ChildCount(); ++channel) {
        FbxAnimCurve* curve = FbxAnimCurve::Create(manager, "");
        ASSERT_TRUE(layered.ChildAt(channel)->OwnsCurve());
        static_cast<FbxAnimCurveKFCurve*>(curve)->ReplaceKFCurve(
            FbxOwned<KFCurve>(layered.ChildAt(channel)->TakeCurve()));
        ASSERT_TRUE(curveNode.AttachCurve(curve, channel));
    }
    if (FbxAnimationSettings::ReduceKeysAfterRead()) {
        FbxAnimCurveKeyReducer reducer;
        reducer.Apply(&curveNode, nullptr);
    }
}

TEST_F(LegacyTakeBakeTest, AScalingNodeWithALayerKeepsItsConstantsAndItsMotion) {
    // X holds a constant scale of 1 in keys, Z only as its static value; Y
    // grows from 1 to 2 over the first second. The layer adds nothing but a key.
    KFCurveChannelNodeOwned layered =
        Vector3Node("Lcl Scaling", "Lcl Scaling", Node::eLayerPlain, {{0.0, 1.0f}, {0.5, 1.0f}, {1.0, 1.0f}},
                    {{0.0, 1.0f, kLinear}, {1.0, 2.0f, kLinear}}, {});
    layered->ChildAt(2)->Curve()->SetStaticValue(1.0f);
    Node* layer = layered->CreateLayerAfter(1);
    layer->SetLayerType(Node::eLayerAdditive);
    FillCurve(*layer->ChildAt(1)->Curve(), {{0.5, 0.0f, kLinear}});

    FbxNode* node = FbxNode::Create(mManager, "node");
    FbxAnimCurveNode* scaling = FbxAnimCurveNode::CreateTypedNode(node->LclScaling, node);
    BakeAsReaders(*layered, *scaling, mManager);

    FbxAnimCurve* x = scaling->ChannelCurve(0, 0, nullptr);
    FbxAnimCurve* y = scaling->ChannelCurve(1, 0, nullptr);
    FbxAnimCurve* z = scaling->ChannelCurve(2, 0, nullptr);
    ASSERT_TRUE(x && y && z);
    for (double t : {-1.0, 0.0, 0.25, 1.0, 3.0}) {
        EXPECT_EQ(x->Evaluate(At(t)), 1.0f) << t;
        EXPECT_EQ(z->Evaluate(At(t)), 1.0f) << t;
    }
    EXPECT_EQ(x->KeyCount(), 0);
    EXPECT_EQ(z->KeyCount(), 0);
    double values[3] = {};
    ASSERT_TRUE(scaling->EvaluateChannels(values, 3, At(0.7)));
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(values[2], 1.0);

    // Y keeps a key every 1/30 s (4,704,000 ticks) from 0 to the first sample
    // after its last key, each on the line from 1 to 2.
    ASSERT_EQ(y->KeyCount(), 32);
    for (int32_t k = 0; k < y->KeyCount(); ++k) {
        EXPECT_EQ(y->KeyTime(k).Ticks(), int64_t{4704000} * k) << k;
        const double expected = k <= 30 ? 1.0 + k / 30.0 : 2.0;
        EXPECT_NEAR(y->KeyValue(k), expected, 1e-5) << k;
    }
}

}  // namespace
}  // namespace vuvuvu::testing
