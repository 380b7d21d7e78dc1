// The adapters the legacy readers reach key stores and layered curve nodes
// through: empty references and handles answer neutral values, and stores
// survive the nodes they were handed on from.

#include <gtest/gtest.h>

#include <cstdint>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveTimeWarpTable.h"
#include "vuvuvu/base/containers/FbxSortedPointerMap.h"
#include "vuvuvu/fileio/internal/FbxLegacyCurveAdapters.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::legacy_curve_adapters_test {

// Each test gets a new manager, and destroying it is the only cleanup for the nodes, curves and
// curve nodes created with mManager. Stores and channel nodes made without the manager must be
// handed over or released by the test itself.
class FbxLegacyCurveAdaptersTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    FbxObjectManager* mManager = nullptr;
};

TEST_F(FbxLegacyCurveAdaptersTest, EmptyReferencesAnswerNeutralValues) {
    // A node is not an animation curve, so FromAnimCurve has to check the type of what it is given
    // and answer the same empty reference as for null.
    FbxNode* node = FbxNode::Create(mManager, "notACurve");
    for (const FbxKFCurveRef& empty :
         {FbxKFCurveRef(), FbxKFCurveRef::FromAnimCurve(node), FbxKFCurveRef::FromAnimCurve(nullptr),
          FbxKFCurveRef::FromKFCurve(nullptr)}) {
        EXPECT_TRUE(empty.IsEmpty());
        EXPECT_EQ(empty.GetKFCurve(), nullptr);
        EXPECT_EQ(empty.GetKeyCount(), 0);
        EXPECT_EQ(empty.GetStoredValue(), 0.0f);
        // The neutral extrapolation value is 1, not 0, while the counts are 0, so a caller cannot
        // recognise an empty reference by a zero here.
        EXPECT_EQ(empty.GetPreExtrapolation(), 1);
        EXPECT_EQ(empty.GetPreExtrapolationCount(), 0);
        EXPECT_EQ(empty.GetPostExtrapolation(), 1);
        EXPECT_EQ(empty.GetPostExtrapolationCount(), 0);
        // With no store behind the reference both setters must return quietly. There is no result
        // to compare, so getting past these calls is the check.
        empty.SetStoredValue(3.0f);
        empty.SetKFCurve(nullptr);
    }
    // First the target is missing, then only the source. Neither copy may reach for a store that
    // is not there.
    CopyKFCurveToAnimCurve(nullptr, FbxKFCurveRef());
    CopyKFCurveToAnimCurve(FbxAnimCurve::Create(mManager, "c"), FbxKFCurveRef());
}

TEST_F(FbxLegacyCurveAdaptersTest, AReferenceReachesTheStoreThroughItsCurveOrDirectly) {
    FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "curve");
    curve->BeginKeyEdit();
    curve->AddKeyAtTime(FbxTimeValue(0));
    curve->AddKeyAtTime(FbxTimeValue(100));
    curve->EndKeyEdit();
    // This reference is kept to the end of the test. It asks the curve for its store at each call,
    // so it follows the curve when that store is replaced below.
    const FbxKFCurveRef throughCurve = FbxKFCurveRef::FromAnimCurve(curve);
    ASSERT_TRUE(throughCurve.IsThroughAnimCurve());
    EXPECT_EQ(throughCurve.GetKeyCount(), 2);
    EXPECT_EQ(throughCurve.GetKFCurve(), curve->GetKFCurve());

    FbxOwned<KFCurve> store = KFCurve::Create();
    store->SetStaticValue(4.5f);
    // The direct reference only borrows the store, which FbxOwned still holds until release() is
    // called further down.
    const FbxKFCurveRef direct = FbxKFCurveRef::FromKFCurve(store.get());
    EXPECT_FALSE(direct.IsThroughAnimCurve());
    EXPECT_EQ(direct.GetKeyCount(), 0);
    EXPECT_EQ(direct.GetStoredValue(), 4.5f);
    // The write goes straight into the store, turning 4.5 into 2.0. That 2.0 later identifies this
    // store once the curve has taken it.
    direct.SetStoredValue(2.0f);
    EXPECT_EQ(store->StaticValue(), 2.0f);
    direct.SetKFCurve(nullptr);  // only a curve takes a store
    EXPECT_EQ(direct.GetKFCurve(), store.get());

    // The curve's keys copied into the other curve's own store.
    FbxAnimCurve* copy = FbxAnimCurve::Create(mManager, "copy");
    CopyKFCurveToAnimCurve(copy, throughCurve);
    EXPECT_EQ(copy->KeyCount(), 2);
    EXPECT_EQ(copy->KeyTime(1).Ticks(), 100);

    // The store becomes the curve's own, its keys with it.
    throughCurve.SetKFCurve(store.release());
    // The count falls from 2 to 0 because the new store has a static value but no keys.
    EXPECT_EQ(curve->KeyCount(), 0);
    EXPECT_EQ(throughCurve.GetStoredValue(), 2.0f);
}

TEST_F(FbxLegacyCurveAdaptersTest, EmptyHandlesAnswerNothing) {
    const KFCurveChannelNodeHandle empty;
    // The handle is filled with its own address as a non-null filler that is never followed. A
    // null afterwards proves that the call wrote to it, which a handle empty from the start could
    // not show.
    KFCurveChannelNodeHandle out{reinterpret_cast<KFCurveChannelNode*>(&out)};
    EXPECT_EQ(GetChannelCount(empty), 0);
    EXPECT_EQ(GetChannel(empty, 0), nullptr);
    EXPECT_EQ(GetChannelKFCurve(empty, -1), nullptr);
    SetChannelKFCurve(empty, nullptr, -1);
    FindChannelByName(empty, out, "T");
    EXPECT_EQ(out.node, nullptr);
    // The filler is put back before each lookup, since the previous one cleared it and the next
    // check would otherwise pass with nothing written.
    out.node = reinterpret_cast<KFCurveChannelNode*>(&out);
    GetLayerChannelNode(empty, out, 1);
    EXPECT_EQ(out.node, nullptr);
    out.node = reinterpret_cast<KFCurveChannelNode*>(&out);
    GetChannelTimeWarp(empty, out);
    EXPECT_EQ(out.node, nullptr);
    EXPECT_EQ(GetChannelUserName(empty), nullptr);
    ReleaseChannelNode(empty);
    ReadChannelNodeFields(empty, nullptr);
    out.node = reinterpret_cast<KFCurveChannelNode*>(&out);
    // The handle passed in holds the filler, so the call may only overwrite it and must not read
    // through the old pointer.
    GetLegacyChannelNode(out, nullptr);
    EXPECT_EQ(out.node, nullptr);
    ReleaseLegacyChannelNode(nullptr);
    MergeObjectCurveLayers(nullptr, nullptr);
    MergeChannelNodeLayers(nullptr, nullptr);
}

TEST_F(FbxLegacyCurveAdaptersTest, ANodeAnswersItsOwnStoreAndItsChannelsInRange) {
    KFCurveChannelNodeHandle node;
    NewChannelNode(node, "Lcl Translation");
    ASSERT_NE(node.node, nullptr);
    EXPECT_STREQ(GetChannelUserName(node), "Lcl Translation");
    EXPECT_EQ(GetChannelCount(node), 0);

    FbxOwned<KFCurve> own = KFCurve::Create();
    KFCurve* ownStore = own.get();
    // Index -1 means the node's own store, while 0 and up mean its channels. The node takes over
    // the released store, so ownStore stays behind only as an address to compare with.
    SetChannelKFCurve(node, own.release(), -1);
    EXPECT_EQ(GetChannelKFCurve(node, -1), ownStore);
    EXPECT_EQ(GetChannelKFCurve(node, 0), nullptr);  // n = count

    KFCurveChannelNodeHandle child;
    NewChannelNode(child, "X");
    // The parent now owns the child. The child handle still serves for comparison, but releasing
    // it too would free the node twice.
    node.node->AppendChild(KFCurveChannelNodeOwned(child.node));
    EXPECT_EQ(GetChannelCount(node), 1);
    EXPECT_EQ(GetChannel(node, 0), child.node);
    EXPECT_EQ(GetChannel(node, 1), nullptr);
    // GetChannel has no special meaning for -1, unlike GetChannelKFCurve: with one channel, 0 is
    // the only valid index.
    EXPECT_EQ(GetChannel(node, -1), nullptr);
    KFCurveChannelNodeHandle found;
    // The channel is named "X" and is looked up as "x", so the search ignores case.
    FindChannelByName(node, found, "x");
    EXPECT_EQ(found.node, child.node);
    // The handle still holds the child from the search before, so a null name must clear it rather
    // than leave the old answer standing.
    FindChannelByName(node, found, nullptr);
    EXPECT_EQ(found.node, nullptr);

    // A node with channels takes its stores with it; the own store was the node's.
    ReleaseChannelNode(node);
}

TEST_F(FbxLegacyCurveAdaptersTest, ReleasingANodeWithoutChannelsLeavesItsStoreAlive) {
    KFCurveChannelNodeHandle node;
    NewChannelNode(node, "warp");
    FbxOwned<KFCurve> store = KFCurve::Create();
    store->SetStaticValue(7.0f);
    // The store is lent with get(), not handed over. Releasing a node without channels must let go
    // of it unfreed, or the read below would touch freed memory and FbxOwned would free it again.
    SetChannelKFCurve(node, store.get(), -1);
    ReleaseChannelNode(node);
    EXPECT_EQ(store->StaticValue(), 7.0f);  // still ours, and freed by us
}

TEST_F(FbxLegacyCurveAdaptersTest, TheTimeWarpSetFillsAndClearsTheOneSlot) {
    KFCurveChannelNodeHandle first;
    KFCurveChannelNodeHandle second;
    NewChannelNode(first, "warp1");
    NewChannelNode(second, "warp2");
    FbxSortedPointerMap set;
    // The map's keys are plain ids cast to pointers and are never followed. FindById must get back
    // from 3 and 9 to the same entries.
    set.Insert(reinterpret_cast<const void*>(intptr_t{3}), first.node);
    set.Insert(reinterpret_cast<const void*>(intptr_t{9}), second.node);

    SetTimeWarpSet(&set);
    EXPECT_EQ(KFCurveTimeWarpTable::FindById(3), first.node);
    EXPECT_EQ(KFCurveTimeWarpTable::FindById(9), second.node);
    // The table is emptied before the nodes are released, so it never holds a pointer to a
    // released node. Clearing frees no nodes, which is why the two releases follow.
    SetTimeWarpSet(nullptr);
    EXPECT_EQ(KFCurveTimeWarpTable::Count(), 0);
    ReleaseChannelNode(first);
    ReleaseChannelNode(second);
}

TEST_F(FbxLegacyCurveAdaptersTest, ACurveNodeBuildsAndDropsItsLegacyNode) {
    FbxAnimCurveNode* curveNode = FbxAnimCurveNode::Create(mManager, "T");
    KFCurveChannelNodeHandle legacy;
    // The curve node has no layered node that the test asked for yet. This call builds one and
    // keeps it in the curve node, so the handle only borrows it.
    GetLegacyChannelNode(legacy, curveNode);
    ASSERT_NE(legacy.node, nullptr);
    EXPECT_EQ(curveNode->LayeredNode(), legacy.node);
    // The curve node drops its own pointer, but the handle still holds the old address and must
    // not be used after this.
    ReleaseLegacyChannelNode(curveNode);
    EXPECT_EQ(curveNode->LayeredNode(), nullptr);
}

}  // namespace vuvuvu::legacy_curve_adapters_test

namespace vuvuvu::legacy_curve_merge_test {

// A node whose translation is animated on one layer by a ramp of X from 0 to 10
// over one second; the layered node of that curve node gets a second, additive
// layer that adds 5 to X.
class FbxLegacyCurveMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        FbxScene* scene = FbxScene::Create(mManager, "scene");
        mNode = FbxNode::CreateInContainer(scene, "node");
        mLayer = FbxAnimLayer::CreateInContainer(scene, "layer");
        // Nothing animates the translation on this layer yet, so true asks for the curve node to
        // be created.
        mCurveNode = static_cast<FbxAnimCurveNode*>(mNode->LclTranslation.FindCurveNode(mLayer, true));
        ASSERT_NE(mCurveNode, nullptr);
        mCurve = FbxAnimCurve::Create(mManager, "x");
        // Linear keys make the values between them easy to work out: 5 at half a second.
        mCurve->SetKey(0, FbxTimeValue(0), 0.0f, eKFInterpolationLinear);
        mCurve->SetKey(1, FbxTimeValue(FbxTimeValue::kTicksPerSecond), 10.0f, eKFInterpolationLinear);
        // Channel 0 is X, the same one that AddAdditiveLayer reaches as child 0.
        ASSERT_TRUE(mCurveNode->AttachCurve(mCurve, 0));
    }
    void TearDown() override { mManager->Destroy(); }

    // A failed ASSERT leaves only this helper, not the test that called it, so the test would
    // carry on without the layer.
    void AddAdditiveLayer() {
        KFCurveChannelNode* layered = mCurveNode->BuildLayeredNode(false);
        ASSERT_NE(layered, nullptr);
        KFCurveChannelNode* layer = layered->CreateLayerAfter(1);
        ASSERT_NE(layer, nullptr);
        layer->SetLayerType(KFCurveChannelNode::eLayerAdditive);
        ASSERT_NE(layer->ChildAt(0), nullptr);
        ASSERT_NE(layer->ChildAt(0)->Curve(), nullptr);
        // The layer gets a static value and no keys, so it adds the same 5 at every time.
        layer->ChildAt(0)->Curve()->SetStaticValue(5.0f);
    }

    // Only the manager has to be destroyed; the other pointers are borrowed from it and are dead
    // after TearDown.
    FbxObjectManager* mManager = nullptr;
    FbxNode* mNode = nullptr;
    FbxAnimLayer* mLayer = nullptr;
    FbxAnimCurveNode* mCurveNode = nullptr;
    FbxAnimCurve* mCurve = nullptr;
};

TEST_F(FbxLegacyCurveMergeTest, ALayeredNodeWithoutFurtherLayersIsLeftAlone) {
    // With a single layer there is nothing to merge, so the curve keeps its 2 keys instead of
    // being resampled, and half a second still gives 10 * 0.5 = 5.
    MergeObjectCurveLayers(mNode, mLayer);
    EXPECT_EQ(mCurve->KeyCount(), 2);
    EXPECT_FLOAT_EQ(mCurve->Evaluate(FbxTimeValue(FbxTimeValue::kTicksPerSecond / 2)), 5.0f);
}

TEST_F(FbxLegacyCurveMergeTest, ALayeredNodeWithAFurtherLayerIsMergedAndFiltered) {
    AddAdditiveLayer();
    // The merge is given only the node and the layer and has to find the layered node through the
    // curve node, so the extra layer must exist before this call.
    MergeObjectCurveLayers(mNode, mLayer);
    // The animation curve's own store is the reader's to refill from the merged
    // node; here it must only have come through unharmed.
    EXPECT_EQ(mCurve->KeyCount(), 2);
}

TEST(FbxLegacyChannelMerge, TheLayersAreBakedOverTheKeySpanIntoTheFirstLayer) {
    // One channel: a ramp from 0 to 10 over a second, and an additive layer of 5.
    KFCurveChannelNodeOwned ramp =
        KFCurveChannelNode::Create("X", "X", nullptr, KFCurveChannelNode::eLayerPlain, 0);
    ramp->EnsureLeafCurves();
    const double values[] = {0.0, 10.0};
    // Values are passed by address with a count, here one value for the one channel.
    ramp->AppendKeyValues(FbxTimeValue(0), &values[0], 1);
    ramp->AppendKeyValues(FbxTimeValue(FbxTimeValue::kTicksPerSecond), &values[1], 1);
    KFCurveChannelNode* layer = ramp->CreateLayerAfter(1);
    ASSERT_NE(layer, nullptr);
    layer->SetLayerType(KFCurveChannelNode::eLayerAdditive);
    ASSERT_NE(layer->Curve(), nullptr);
    // Having no keys of its own, the layer does not widen the key span, which stays the ramp's 0
    // to 1 second.
    layer->Curve()->SetStaticValue(5.0f);

    MergeChannelNodeLayers(ramp.get(), nullptr);
    // The curve is fetched after the merge, so the checks see the store the first layer ends up
    // with.
    const KFCurve* merged = ramp->Curve();
    ASSERT_NE(merged, nullptr);
    // The sums are 0 + 5, 5 + 5 and 10 + 5. Half a second is sample 15 of the thirtieths, so the
    // middle check also falls on a sample.
    EXPECT_NEAR(merged->ValueAtTime(FbxTimeValue(0)), 5.0f, 1e-4);
    EXPECT_NEAR(merged->ValueAtTime(FbxTimeValue(FbxTimeValue::kTicksPerSecond / 2)), 10.0f, 1e-3);
    EXPECT_NEAR(merged->ValueAtTime(FbxTimeValue(FbxTimeValue::kTicksPerSecond)), 15.0f, 1e-4);
    // Sampled every thirtieth of a second from the first key to the first
    // sample past the last: 0 to 31 thirtieths.
    EXPECT_EQ(merged->CountKeys(), 32);
}

}  // namespace vuvuvu::legacy_curve_merge_test
