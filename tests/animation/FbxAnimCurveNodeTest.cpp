/*
 * Covers curve nodes: how their channels are made from a property, how curves are attached to a
 * channel in order, how searches run through connected child nodes, and how the channels are
 * evaluated at a time. A channel without a curve answers its own value, and one with curves
 * answers from the first of them. Evaluation has to follow curves and channels that change between
 * calls, so one test keeps a single node and alters it step by step.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::testing {
namespace {

class CurveNodeTest : public KFCurveTest {
protected:
    FbxNode* MakeNode() {
        FbxNode* node = FbxNode::Create(mManager, "node");
        // Distinct values per axis show which channel a result came from.
        const double t[3] = {1.0, 2.0, 3.0};
        node->LclTranslation.SetValueTyped(t, FbxValueType::Vector, false);
        return node;
    }
    // A curve with keys at the two times.
    FbxAnimCurve* KeyedCurve(double from, double to) {
        // Rises linearly from 1 to 3, so the curve reads 2 halfway between its two keys.
        FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
        curve->SetKey(0, FbxTimeValue(Ticks(from)), 1.0f, eKFInterpolationLinear);
        curve->SetKey(1, FbxTimeValue(Ticks(to)), 3.0f, eKFInterpolationLinear);
        return curve;
    }
    // A node made by name alone takes no channels from a property, unlike the ones from
    // CreateTypedNode.
    FbxAnimCurveNode* Named(const char* name) { return FbxAnimCurveNode::Create(mManager, name); }
};

TEST_F(CurveNodeTest, TypedNodesNameTheirChannelsByValueType) {
    FbxNode* node = MakeNode();
    FbxAnimCurveNode* t = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, node);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetName(), "T");
    EXPECT_EQ(t->GetTransformKind(), FbxAnimCurveNode::eTranslation);
    ASSERT_EQ(t->CountChannels(), 3);
    EXPECT_EQ(t->TypedChannelCount(), 3);
    const char* names[] = {"X", "Y", "Z"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(t->ChannelAt(i).GetNameText(), names[i]);
        // The channels start with the property's values at creation, 1, 2 and 3 for X, Y and Z.
        EXPECT_EQ(t->ChannelAt(i).GetDouble(), i + 1.0);
        EXPECT_TRUE(t->ChannelAt(i).TestFlag(eFbxPropertyAnimatable));
    }
    // An index outside the channels gives an invalid reference on either side, so callers can test
    // the result.
    EXPECT_FALSE(t->ChannelAt(3).IsValid());
    EXPECT_FALSE(t->ChannelAt(-1).IsValid());

    FbxAnimCurveNode* v = FbxAnimCurveNode::CreateTypedNode(node->Visibility, node);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->CountChannels(), 1);
    // A property with a single value gets one channel, named after the property itself and of the
    // same data type.
    EXPECT_STREQ(v->ChannelAt(0).GetNameText(), "Visibility");
    EXPECT_TRUE(v->ChannelAt(0).GetDataType() == node->Visibility.GetDataType());
    EXPECT_EQ(v->GetTransformKind(), FbxAnimCurveNode::eNotTransform);

    EXPECT_EQ(FbxAnimCurveNode::CreateTypedNode(FbxPropertyRef(), node), nullptr);
    EXPECT_EQ(FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, nullptr), nullptr);
}

TEST_F(CurveNodeTest, ChannelLookupByName) {
    FbxNode* node = MakeNode();
    FbxAnimCurveNode* t = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, node);
    EXPECT_EQ(t->IndexOfChannel("Z"), 2);
    // Names are compared with their case.
    EXPECT_EQ(t->IndexOfChannel("z"), -1);
    // An empty or null name counts as the first channel here. FindChannel below agrees for null
    // but answers an invalid reference for the empty name.
    EXPECT_EQ(t->IndexOfChannel(""), 0);
    EXPECT_EQ(t->IndexOfChannel(nullptr), 0);
    EXPECT_FALSE(t->FindChannel("").IsValid());
    EXPECT_TRUE(t->FindChannel(nullptr).IsSameAs(t->ChannelAt(0)));
    EXPECT_TRUE(t->FindChannel("Y").IsSameAs(t->ChannelAt(1)));
    EXPECT_STREQ(FbxAnimCurveNode::ShortTransformChannelName("Lcl Rotation"), "R");
    EXPECT_STREQ(FbxAnimCurveNode::ShortTransformChannelName("Lcl Scaling"), "S");
    // A name other than a transform's comes back unchanged, and null gives an empty string that
    // can be used as text.
    EXPECT_STREQ(FbxAnimCurveNode::ShortTransformChannelName("Other"), "Other");
    EXPECT_STREQ(FbxAnimCurveNode::ShortTransformChannelName(nullptr), "");
}

TEST_F(CurveNodeTest, CurvesOnChannelsAndInFront) {
    FbxNode* node = MakeNode();
    FbxAnimCurveNode* t = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, node);
    FbxAnimCurve* a = FbxAnimCurve::Create(mManager, "a");
    FbxAnimCurve* b = FbxAnimCurve::Create(mManager, "b");
    FbxAnimCurve* c = FbxAnimCurve::Create(mManager, "c");
    EXPECT_TRUE(t->AttachCurve(a, 1));
    EXPECT_TRUE(t->AttachCurve(b, 1));
    // The third argument puts the curve in front of those already there, so the order becomes c,
    // a, b and not a, b, c. Position 0 matters because evaluation reads that curve.
    EXPECT_TRUE(t->AttachCurve(c, 1, true));
    EXPECT_EQ(t->CountChannelCurves(1, nullptr), 3);
    EXPECT_EQ(t->ChannelCurve(1, 0, nullptr), c);
    EXPECT_EQ(t->ChannelCurve(1, 1, nullptr), a);
    EXPECT_EQ(t->ChannelCurve(1, 2, nullptr), b);
    EXPECT_EQ(t->ChannelCurve(1, 3, nullptr), nullptr);
    EXPECT_EQ(t->ChannelCurve(5, 0, nullptr), nullptr);
    EXPECT_FALSE(t->AttachCurve(nullptr, 1));
    // Attaching to a channel that does not exist fails, as does detaching from one; the three
    // curves on channel 1 are not affected.
    EXPECT_FALSE(t->AttachCurve(a, 7));
    EXPECT_FALSE(t->DetachCurve(a, 3));
    EXPECT_TRUE(t->DetachCurve(a, 1));
    EXPECT_EQ(t->CountChannelCurves(1, nullptr), 2);
    // The property name finds the node by its short name.
    EXPECT_EQ(t->ChannelCurve(1, 0, "Lcl Translation"), c);
}

TEST_F(CurveNodeTest, SubNodesByPrefixAndRecursion) {
    FbxAnimCurveNode* group = Named("G");
    FbxAnimCurveNode* t = Named("T");
    FbxAnimCurveNode* r = Named("R");
    FbxAnimCurveNode* s = Named("S");
    // Child nodes hang on the group's root property, and that is the connection FindSubNode
    // follows.
    for (FbxAnimCurveNode* child : {t, r, s}) group->RootProperty().ConnectSourceObject(child, 0);
    // The node tests itself before its children, so R finds itself without having any. The long
    // name is matched through its short form, R.
    EXPECT_EQ(r->FindSubNode("Lcl Rotation"), r);
    EXPECT_EQ(group->FindSubNode("Lcl Rotation"), r);
    EXPECT_EQ(group->FindSubNode("Lcl Scaling"), s);
    EXPECT_EQ(group->FindSubNode("Q"), nullptr);
    // An empty name searched for matches nothing, although an empty node name matches, as the end
    // of this test shows.
    EXPECT_EQ(group->FindSubNode(""), nullptr);
    EXPECT_TRUE(group->IsGroupNode());
    EXPECT_FALSE(t->IsGroupNode());
    // An empty name begins every short name.
    FbxAnimCurveNode* unnamed = Named("");
    EXPECT_EQ(unnamed->FindSubNode("Lcl Rotation"), unnamed);
}

TEST_F(CurveNodeTest, KeyedCurvesAndSpansThroughChildren) {
    FbxNode* node = MakeNode();
    FbxAnimCurveNode* group = Named("G");
    FbxAnimCurveNode* t = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, node);
    group->RootProperty().ConnectSourceObject(t, 0);
    t->AttachCurve(KeyedCurve(1.0, 2.0), 0);
    t->AttachCurve(KeyedCurve(-1.0, 0.5), 2);
    // With 0 only the node's own channels are examined, and the group has no curves; with 1 the
    // search goes on into its children.
    EXPECT_FALSE(group->HasKeyedCurves(0));
    EXPECT_TRUE(group->HasKeyedCurves(1));
    EXPECT_TRUE(t->HasKeyedCurves(0));
    // The span is both input and output. The keys run from 1 to 2 s on one channel and from -1 to
    // 0.5 s on another, so it widens to -1 to 2 s.
    FbxTimeSpan span = {FbxTimeValue(Ticks(0.0)), FbxTimeValue(Ticks(0.0))};
    EXPECT_TRUE(group->AccumulateKeySpan(span));
    EXPECT_EQ(span.start.Ticks(), Ticks(-1.0));
    EXPECT_EQ(span.stop.Ticks(), Ticks(2.0));
    FbxAnimCurveNode* empty = Named("E");
    // Without keys below the node the answer is false, which tells the caller that nothing was
    // added.
    EXPECT_FALSE(empty->AccumulateKeySpan(span));
    EXPECT_FALSE(empty->HasKeyedCurves(1));
}

TEST_F(CurveNodeTest, CyclesOfCurveNodesEnd) {
    FbxAnimCurveNode* a = Named("A");
    FbxAnimCurveNode* b = Named("B");
    a->RootProperty().ConnectSourceObject(b, 0);
    b->RootProperty().ConnectSourceObject(a, 0);
    // A ring of two nodes plus one connected to itself: the three searches below have to notice
    // nodes they are already visiting, or they would recurse without end.
    a->RootProperty().ConnectSourceObject(a, 0);
    EXPECT_EQ(a->FindSubNode("Z"), nullptr);
    EXPECT_FALSE(a->HasKeyedCurves(1));
    FbxTimeSpan span = {};
    EXPECT_FALSE(a->AccumulateKeySpan(span));
}

TEST_F(CurveNodeTest, EvaluateChannelsChecksTheCapacity) {
    FbxNode* node = MakeNode();
    FbxAnimCurveNode* t = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, node);
    t->AttachCurve(KeyedCurve(0.0, 1.0), 1);
    // The array is one longer than the three channels and filled with -1, so writing too far, or
    // writing at all on failure, would show.
    double out[4] = {-1.0, -1.0, -1.0, -1.0};
    EXPECT_FALSE(t->EvaluateChannels(out, 2, FbxTimeValue(Ticks(0.5))));
    EXPECT_EQ(out[0], -1.0);
    EXPECT_FALSE(t->EvaluateChannels(nullptr, 3, FbxTimeValue(0)));
    ASSERT_TRUE(t->EvaluateChannels(out, 3, FbxTimeValue(Ticks(0.5))));
    EXPECT_EQ(out[0], 1.0);
    // Halfway between the keys at 0 and 1 s the curve gives 2, which is also the channel's own
    // value; the check at 1 s further down, which reads 3, tells the two apart.
    EXPECT_FLOAT_EQ(static_cast<float>(out[1]), 2.0f);
    EXPECT_EQ(out[2], 3.0);
    EXPECT_EQ(out[3], -1.0);
    // A quaternion mode evaluates channel by channel for now.
    EXPECT_TRUE(t->SetQuaternionInterpolation(3));
    // Modes above the valid range are refused and the previous mode 3 stays.
    EXPECT_FALSE(t->SetQuaternionInterpolation(5));
    EXPECT_EQ(t->GetQuaternionInterpolation(), 3);
    ASSERT_TRUE(t->EvaluateChannels(out, 3, FbxTimeValue(Ticks(1.0))));
    EXPECT_EQ(out[1], 3.0);
}

TEST_F(CurveNodeTest, EvaluationFollowsCurvesAndChannelsChangedBetweenCalls) {
    FbxNode* node = MakeNode();
    FbxAnimCurveNode* t = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, node);
    double out[4] = {};
    ASSERT_TRUE(t->EvaluateChannels(out, 4, FbxTimeValue(0)));
    EXPECT_EQ(out[0], 1.0);
    FbxAnimCurve* first = KeyedCurve(0.0, 1.0);
    t->AttachCurve(first, 0);
    ASSERT_TRUE(t->EvaluateChannels(out, 4, FbxTimeValue(0)));
    EXPECT_EQ(out[0], 1.0f);
    FbxAnimCurve* front = KeyedCurve(0.0, 1.0);
    // The value 7 differs from both the channel's 1 and the first curve's 1, so the next result
    // shows which curve was read.
    front->SetKeyValue(0, 7.0f);
    t->AttachCurve(front, 0, true);
    ASSERT_TRUE(t->EvaluateChannels(out, 4, FbxTimeValue(0)));
    EXPECT_EQ(out[0], 7.0);
    t->DetachCurve(front, 0);
    ASSERT_TRUE(t->EvaluateChannels(out, 4, FbxTimeValue(0)));
    EXPECT_EQ(out[0], 1.0);
    FbxObject::Destroy(front);
    // Adds a fourth channel after the node has been evaluated. A capacity of 3 was enough before
    // and must now fail, so the count has to be taken anew on each call.
    FbxPropertyRef::FindOrCreate(t->ChannelCompound(), FbxNumberDataType, "W", "", false, nullptr);
    EXPECT_FALSE(t->EvaluateChannels(out, 3, FbxTimeValue(0)));
    ASSERT_TRUE(t->EvaluateChannels(out, 4, FbxTimeValue(0)));
    EXPECT_EQ(out[3], 0.0);
    // The channel added after the first evaluation samples its curve like the others.
    t->AttachCurve(KeyedCurve(0.0, 1.0), 3);
    // The times go forward and then back, giving 1.5, 2.5 and 2, so the result must not depend on
    // the times being sampled in rising order.
    for (double seconds : {0.25, 0.75, 0.5}) {
        ASSERT_TRUE(t->EvaluateChannels(out, 4, FbxTimeValue(Ticks(seconds))));
        EXPECT_FLOAT_EQ(static_cast<float>(out[3]), static_cast<float>(1.0 + 2.0 * seconds)) << seconds;
    }
    // Destroying the curve also removes it from the channel, which answers its own value 1 again.
    FbxObject::Destroy(first);
    ASSERT_TRUE(t->EvaluateChannels(out, 4, FbxTimeValue(0)));
    EXPECT_EQ(out[0], 1.0);
}

TEST_F(CurveNodeTest, TransformKindFromTheProperty) {
    FbxNode* node = MakeNode();
    FbxAnimCurveNode* n = Named("x");
    const struct {
        FbxPropertyRef property;
        int32_t kind;
    } cases[] = {
        {node->LclTranslation, FbxAnimCurveNode::eTranslation},
        {node->LclRotation, FbxAnimCurveNode::eRotation},
        {node->LclScaling, FbxAnimCurveNode::eScaling},
        {node->Visibility, FbxAnimCurveNode::eNotTransform},
    };
    for (const auto& c : cases) {
        // The same node is used for the four cases, so each call must replace the kind left by the
        // one before; Visibility, coming last, has to clear the scaling kind.
        n->SetTransformKindFromProperty(c.property);
        EXPECT_EQ(n->GetTransformKind(), c.kind) << c.property.GetNameText();
    }
}

}  // namespace
}  // namespace vuvuvu::testing
