/*
 * Checks animation layers, stacks and curve nodes, first as loose objects made from the fixture's
 * manager and then inside a document or a scene. The links under test form a chain: a stack holds
 * layers as members, a layer holds curve nodes, and a curve node feeds a property and carries one
 * curve or more per channel. A layer makes curve nodes for a property only when it belongs to a
 * scene, so the gathering test wires its chain by hand while the last test lets the scene build
 * it. Each test creates its own objects and shares only the manager.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu::testing {
namespace {

using AnimStackTest = KFCurveTest;

TEST_F(AnimStackTest, NewLayerDefaultsAndBypassBits) {
    FbxAnimLayer* layer = FbxAnimLayer::Create(mManager, "layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Weight.GetDouble(), 100.0);
    EXPECT_TRUE(layer->Weight.TestFlag(0x2));
    for (const FbxPropertyRef& flag : {layer->Mute, layer->Solo, layer->Lock}) {
        // Starts at the opposite of the expected value, so a read that writes nothing fails the
        // check; the -1 for the modes below serves the same end.
        bool on = true;
        flag.GetValueTyped(&on, FbxValueType::Bool);
        EXPECT_FALSE(on);
    }
    double color[3] = {};
    layer->Color.GetValueTyped(color, FbxValueType::Vector);
    EXPECT_EQ(color[0], 0.8);
    EXPECT_EQ(color[2], 0.8);
    for (const FbxPropertyRef& mode : {layer->BlendModeProperty, layer->RotationAccumulationModeProperty,
                                       layer->ScaleAccumulationModeProperty}) {
        int32_t value = -1;
        mode.GetValueTyped(&value, FbxValueType::Enum);
        EXPECT_EQ(value, 0);
    }
    // With all 64 bits stored, a false answer can only come from the index check: 0 and 24 lie
    // outside the accepted range, while 1 and 23 are its ends.
    const uint64_t all = ~uint64_t{0};
    layer->BlendModeBypass.SetValueTyped(&all, FbxValueType::ULongLong, false);
    EXPECT_FALSE(layer->GetBlendModeBypass(0));
    EXPECT_FALSE(layer->GetBlendModeBypass(24));
    EXPECT_TRUE(layer->GetBlendModeBypass(1));
    EXPECT_TRUE(layer->GetBlendModeBypass(23));
    // Clearing one index must leave its neighbour alone: 12 turns false and 13 stays true.
    layer->SetBlendModeBypass(12, false);
    EXPECT_FALSE(layer->GetBlendModeBypass(12));
    EXPECT_TRUE(layer->GetBlendModeBypass(13));
    EXPECT_EQ(layer->GetLayer(), layer);
}

TEST_F(AnimStackTest, SpansFromTakeRecords) {
    FbxAnimStack* stack = FbxAnimStack::Create(mManager, "take");
    ASSERT_NE(stack, nullptr);
    FbxTakeRecord record;
    record.description = FbxCharString("walk");
    // The four bounds all differ, so a swapped start and stop, or local and reference spans
    // exchanged, would show.
    record.localTimeSpan = {FbxTimeValue(10), FbxTimeValue(20)};
    record.referenceTimeSpan = {FbxTimeValue(5), FbxTimeValue(25)};
    stack->ResetFromTakeInfo(&record);
    EXPECT_STREQ(stack->Description.GetStringValue().Text(), "walk");
    EXPECT_EQ(stack->GetLocalSpan().start.Ticks(), 10);
    EXPECT_EQ(stack->GetLocalSpan().stop.Ticks(), 20);
    EXPECT_EQ(stack->GetReferenceSpan().start.Ticks(), 5);
    EXPECT_EQ(stack->GetReferenceSpan().stop.Ticks(), 25);
    // A null record resets the stack instead of leaving it as it was: the local stop falls from 20
    // to 0 and the reference start from 5 to 0.
    stack->ResetFromTakeInfo(nullptr);
    EXPECT_STREQ(stack->Description.GetStringValue().Text(), "");
    EXPECT_EQ(stack->GetLocalSpan().stop.Ticks(), 0);
    EXPECT_EQ(stack->GetReferenceSpan().start.Ticks(), 0);
}

TEST_F(AnimStackTest, DocumentsMakeStacksAndStoreTakesIntoThem) {
    FbxDocument* document = FbxDocument::Create(mManager, "doc");
    ASSERT_TRUE(document->CreateAnimStack("run", nullptr));
    // The document keeps its stacks as sources of its root property, which is why the lookup goes
    // by class and name from there.
    auto* stack = dynamic_cast<FbxAnimStack*>(document->RootProperty().FindSourceObjectByName(
        FbxObjectFilter::ForClass(FbxAnimStack::ClassId), "run", 0));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(FbxAnimStack::CountLayers(stack), 1);
    FbxTakeRecord record;
    // The name ties the record to the existing stack: storing it changes that stack's span, so the
    // pointer found above sees the stop at 99.
    record.name = FbxCharString("run");
    record.localTimeSpan = {FbxTimeValue(0), FbxTimeValue(99)};
    ASSERT_TRUE(document->StoreTakeRecord(record));
    EXPECT_EQ(stack->GetLocalSpan().stop.Ticks(), 99);
    // The single layer counted earlier came from the document's call; a stack created directly
    // starts with none.
    EXPECT_EQ(FbxAnimStack::CountLayers(FbxAnimStack::Create(mManager, "bare")), 0);
    EXPECT_EQ(FbxAnimStack::CreateInContainer(nullptr, "x"), nullptr);
}

TEST_F(AnimStackTest, CurveNodesNeedAnAnimatablePropertyAndAScene) {
    FbxAnimLayer* layer = FbxAnimLayer::Create(mManager, "layer");
    FbxNode* node = FbxNode::Create(mManager, "n");
    const uint32_t before = node->LclTranslation.GetFlags();
    node->LclTranslation.SetFlag(0x2, false);
    EXPECT_EQ(layer->AddCurveNodeForProperty(node->LclTranslation), nullptr);
    // A refused call must also leave nothing connected to the property.
    EXPECT_EQ(node->LclTranslation.GetSourceObjectCount(FbxObjectFilter::ForClass(FbxAnimCurveNode::ClassId)),
              0);
    // Puts the bit back as it was, so the next null result does not come from the cleared flag.
    node->LclTranslation.SetFlag(0x2, (before & 0x2) != 0);
    // A layer outside any scene makes none either.
    EXPECT_EQ(layer->AddCurveNodeForProperty(node->LclTranslation), nullptr);
    EXPECT_EQ(layer->AddCurveNodeForProperty(FbxPropertyRef()), nullptr);
}

TEST_F(AnimStackTest, GatheringTheCurvesOfAStackAndOfAProperty) {
    FbxAnimStack* stack = FbxAnimStack::Create(mManager, "stack");
    FbxAnimLayer* layers[2] = {FbxAnimLayer::Create(mManager, "l0"), FbxAnimLayer::Create(mManager, "l1")};
    for (FbxAnimLayer* layer : layers) stack->AttachMember(layer);
    FbxNode* node = FbxNode::Create(mManager, "n");
    FbxAnimCurve* expected[4] = {};
    for (int32_t l = 0; l < 2; ++l) {
        FbxAnimCurveNode* t = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, node);
        // Both links are needed: membership in the layer is what the walk over the stack follows,
        // and the connection to the property is what the gathering by property looks for.
        layers[l]->AttachMember(t);
        node->LclTranslation.ConnectSourceObject(t, 0);
        for (int32_t c = 0; c < 2; ++c) {
            expected[l * 2 + c] = FbxAnimCurve::Create(mManager, "");
            // Curves go on channels 0 and 2, leaving 1 empty, so gathering has to step over a gap.
            // The expected order is by layer, then channel: index 3 is layer 1, channel 2.
            t->AttachCurve(expected[l * 2 + c], c * 2);
        }
    }
    // A curve node on the layer for no property of the node.
    FbxAnimCurveNode* loose = FbxAnimCurveNode::CreateTypedNode(node->LclScaling, node);
    layers[1]->AttachMember(loose);
    FbxAnimCurve* looseCurve = FbxAnimCurve::Create(mManager, "");
    loose->AttachCurve(looseCurve, 0);

    FbxDynArray<FbxAnimCurve*> curves;
    CollectStackCurves(stack, curves);
    // Four translation curves plus the loose one, which comes last because its curve node joined
    // layer 1 after the translation node.
    ASSERT_EQ(curves.Count(), 5);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(curves[i], expected[i]) << i;
    EXPECT_EQ(curves[4], looseCurve);
    // The same array is passed again: its count drops from 5 to 4, so earlier contents are
    // replaced, not appended to, and the loose curve is left out.
    CollectPropertyCurves(node, stack, curves);
    ASSERT_EQ(curves.Count(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(curves[i], expected[i]) << i;
    // A null stack still empties the array instead of leaving the four curves in it.
    CollectStackCurves(nullptr, curves);
    EXPECT_EQ(curves.Count(), 0);
}

}  // namespace
}  // namespace vuvuvu::testing

namespace vuvuvu::testing {
namespace {

TEST_F(AnimStackTest, CurveNodesAndCurvesInAScene) {
    FbxScene* scene = FbxScene::Create(mManager, "scene");
    ASSERT_TRUE(scene->CreateAnimStack("take", nullptr));
    auto* stack = dynamic_cast<FbxAnimStack*>(scene->GetCurrentAnimationStack());
    ASSERT_NE(stack, nullptr);
    FbxAnimLayer* layer = stack->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    // Without this link to the scene the layer would return null for the curve node requested
    // below.
    ASSERT_EQ(layer->GetScene(), scene);
    FbxNode* node = FbxNode::Create(mManager, "n");
    scene->GetRootNode()->AddChild(node);
    // A different value on each axis shows which channel a new curve took its static value from: 5
    // for Y, 6 for Z.
    const double t[3] = {4.0, 5.0, 6.0};
    node->LclTranslation.SetValueTyped(t, FbxValueType::Vector, false);

    FbxAnimCurveNode* curveNode = layer->AddCurveNodeForProperty(node->LclTranslation);
    ASSERT_NE(curveNode, nullptr);
    EXPECT_TRUE(layer->HasMember(curveNode));
    EXPECT_TRUE(node->LclTranslation.TestFlag(0x4));
    EXPECT_EQ(FbxAnimCurveNode::FindOnLayer(node->LclTranslation, *layer), curveNode);

    FbxAnimCurve* y = curveNode->CreateNamedChannelCurve("T", "Y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(curveNode->ChannelCurve(1, 0, "Lcl Translation"), y);
    EXPECT_EQ(y->GetKFCurve()->StaticValue(), 5.0f);
    EXPECT_EQ(y->ChannelValue(), 5.0f);  // the channel's value, keys or not
    FbxAnimCurve* z = curveNode->CreateChannelCurve("T", 2);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->GetKFCurve()->StaticValue(), 6.0f);
    EXPECT_EQ(curveNode->CreateChannelCurve("", 0), nullptr);
    EXPECT_EQ(curveNode->CreateChannelCurve("Q", 0), nullptr);

    // Unit conversion reaches the node and its curves through its editing interfaces.
    auto* channels = dynamic_cast<FbxAnimCurveNodeChannels*>(static_cast<FbxObject*>(curveNode));
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->IndexOfChannel("Z"), 2);
    FbxAnimCurveKeyEditor* editor = channels->ChannelCurve(2, 0);
    // The interface hands out the same curve object, so edits made through the editor can be read
    // back from z.
    ASSERT_EQ(editor, static_cast<FbxAnimCurveKeyEditor*>(z));
    // One key with value 2 and both tangents 1; scaling by 10 gives 20 for the value and 10 for
    // the tangent read from data0.
    z->SetKey(0, FbxTimeValue(0), 2.0f, eKFInterpolationCubic, eKFTangentUser, 1.0f, 1.0f);
    editor->ScaleKeyValue(0, 10.0f);
    editor->ScaleKeyTangents(0, 10.0f);
    // There is no key 1, so this call must change nothing: key 0 stays at 20.
    editor->ScaleKeyValue(1, 10.0f);
    EXPECT_EQ(z->KeyValue(0), 20.0f);
    EXPECT_EQ(z->GetKFCurve()->GetKeyDescription(0).data0, 10.0f);
    // No curve was ever made for channel 0, and asking for it does not create one.
    EXPECT_EQ(channels->ChannelCurve(0, 0), nullptr);
}

}  // namespace
}  // namespace vuvuvu::testing
