/*
 * Tests the layered node, a tree of channel nodes that a curve node builds over the key stores of
 * its curves so that rotations can be evaluated with quaternion interpolation. A store is either
 * borrowed from an attached curve or made for a channel without one, and a flag per channel
 * records which, since only made stores are freed with the layered node. The tests build, evaluate
 * and release the tree, and change curves and connections in between to check that stale stores
 * are let go and bound anew.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/objects/FbxTypedValueHandler.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::testing {
namespace {

class LayeredCurveNodeTest : public KFCurveTest {
protected:
    void SetUp() override {
        KFCurveTest::SetUp();
        mNode = FbxNode::Create(mManager, "node");
        const double r[3] = {5.0, 6.0, 7.0};
        // The rotation is written before the curve node is created, because the node's channels
        // take the property's values at that moment. The distinct values 5, 6 and 7 let later
        // checks tell a channel's own value from a keyed one.
        mNode->LclRotation.SetValueTyped(r, FbxValueType::Vector, false);
        mRotation = FbxAnimCurveNode::CreateTypedNode(mNode->LclRotation, mNode);
        ASSERT_NE(mRotation, nullptr);
    }
    // Keyed curves on the channels listed (the others keep no curve).
    void AttachKeyedCurves(std::initializer_list<int32_t> channels) {
        // Row k of kKeyAngles is the key at k seconds and column c the channel. Channels must lie
        // in 0 to 2, the size of mCurves, and those not listed stay null there, so StoreOf may be
        // called only for listed ones.
        for (int32_t c : channels) {
            FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
            for (int32_t k = 0; k < 4; ++k) {
                curve->SetKey(k, FbxTimeValue(Ticks(k)), static_cast<float>(kKeyAngles[k][c]),
                              eKFInterpolationCubic);
            }
            ASSERT_TRUE(mRotation->AttachCurve(curve, c));
            mCurves[c] = curve;
        }
    }
    KFCurve* StoreOf(int32_t channel) { return mCurves[channel]->GetKFCurve(); }

    FbxNode* mNode = nullptr;
    FbxAnimCurveNode* mRotation = nullptr;
    FbxAnimCurve* mCurves[3] = {};
};

TEST_F(LayeredCurveNodeTest, ARotationNodeBorrowsItsCurvesStores) {
    AttachKeyedCurves({0, 1, 2});
    ASSERT_TRUE(mRotation->SetQuaternionInterpolation(1));
    // With true the call only returns a layered node that already exists, so it answers null here
    // and creates nothing. With false it builds one.
    EXPECT_EQ(mRotation->BuildLayeredNode(true), nullptr);
    EXPECT_EQ(mRotation->LayeredNode(), nullptr);

    KFCurveChannelNode* layered = mRotation->BuildLayeredNode(false);
    ASSERT_NE(layered, nullptr);
    EXPECT_STREQ(layered->Name(), "R");
    EXPECT_EQ(layered->NodeType(), TypedValueHandler::Find("Lcl Rotation"));
    EXPECT_EQ(layered->LayerType(), KFCurveChannelNode::eLayerEulerRotation);
    EXPECT_EQ(layered->QuaternionMode(), 1);
    // A node with several channels has no store itself; the stores sit on its three children.
    EXPECT_EQ(layered->Curve(), nullptr);
    ASSERT_EQ(layered->ChildCount(), 3);
    const char* names[] = {"X", "Y", "Z"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(layered->ChildAt(i)->Name(), names[i]);
        EXPECT_EQ(layered->ChildAt(i)->NodeType(), TypedValueHandler::Find("Number"));
        // The child points to the very store of the curve and not to a copy. A flag of 0 marks it
        // as belonging to the curve.
        EXPECT_EQ(layered->ChildAt(i)->Curve(), StoreOf(i));
        EXPECT_EQ(mRotation->BorrowedStoreFlag(i), 0);
        // The store takes the channel's value as its static value.
        EXPECT_EQ(StoreOf(i)->StaticValue(), 5.0f + i);
    }
    // There is no channel 3, and -1 keeps that apart from the two real answers, 0 for borrowed and
    // 1 for made.
    EXPECT_EQ(mRotation->BorrowedStoreFlag(3), -1);

    // Building again binds the same stores; the mode reaches the node.
    EXPECT_EQ(mRotation->BuildLayeredNode(true), layered);
    EXPECT_EQ(layered->ChildAt(2)->Curve(), StoreOf(2));
    mRotation->SetQuaternionInterpolation(3);
    EXPECT_EQ(layered->QuaternionMode(), 3);

    // Releasing must leave borrowed stores alone: each curve still has its store with the four
    // keys afterwards.
    mRotation->ReleaseLayeredNode();
    EXPECT_EQ(mRotation->LayeredNode(), nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(StoreOf(i), nullptr);
        EXPECT_EQ(StoreOf(i)->CountKeys(), 4);
    }
}

TEST_F(LayeredCurveNodeTest, AChannelWithoutACurveGetsAStoreOfItsOwn) {
    AttachKeyedCurves({0, 2});
    KFCurveChannelNode* layered = mRotation->BuildLayeredNode(false);
    ASSERT_NE(layered, nullptr);
    EXPECT_EQ(mRotation->BorrowedStoreFlag(0), 0);
    EXPECT_EQ(mRotation->BorrowedStoreFlag(1), 1);
    KFCurve* made = layered->ChildAt(1)->Curve();
    ASSERT_NE(made, nullptr);
    // The made store belongs to the channel node. It has no keys and answers with the channel's
    // value, here Y's 6, as its static value.
    EXPECT_TRUE(layered->ChildAt(1)->OwnsCurve());
    EXPECT_EQ(made->CountKeys(), 0);
    EXPECT_EQ(made->StaticValue(), 6.0f);
    // Released with the layered node (a leak would show under the sanitizer).
    mRotation->ReleaseLayeredNode();

    // Handed to a curve and its flag cleared, the store survives the release.
    layered = mRotation->BuildLayeredNode(false);
    made = layered->ChildAt(1)->Curve();
    FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
    // The curve becomes the store's owner here. The flag must be cleared before the layered node
    // is released, or the release would free a store that the curve still uses.
    static_cast<FbxAnimCurveKFCurve*>(curve)->ReplaceKFCurve(FbxOwned<KFCurve>(made));
    mRotation->ClearBorrowedStoreFlag(1);
    // Indices outside the channels are ignored.
    mRotation->ClearBorrowedStoreFlag(7);
    mRotation->ClearBorrowedStoreFlag(-1);
    EXPECT_EQ(mRotation->BorrowedStoreFlag(1), 0);
    mRotation->ReleaseLayeredNode();
    EXPECT_EQ(curve->GetKFCurve(), made);
    EXPECT_EQ(made->StaticValue(), 6.0f);
}

TEST_F(LayeredCurveNodeTest, ASingleChannelNodeCarriesItsStoreItself) {
    FbxAnimCurveNode* visibility = FbxAnimCurveNode::CreateTypedNode(mNode->Visibility, mNode);
    ASSERT_NE(visibility, nullptr);
    FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
    curve->SetKey(0, FbxTimeValue(0), 1.0f, eKFInterpolationLinear);
    visibility->AttachCurve(curve, 0);
    KFCurveChannelNode* layered = visibility->BuildLayeredNode(false);
    ASSERT_NE(layered, nullptr);
    // With one channel there is no level of children: the node takes the curve's store directly
    // and has the type of a number.
    EXPECT_EQ(layered->ChildCount(), 0);
    EXPECT_EQ(layered->Curve(), curve->GetKFCurve());
    EXPECT_EQ(layered->NodeType(), TypedValueHandler::Find("Number"));
    EXPECT_EQ(layered->LayerType(), KFCurveChannelNode::eLayerPlain);
    EXPECT_EQ(layered->QuaternionMode(), 0);
}

TEST_F(LayeredCurveNodeTest, QuaternionModesEvaluateThroughTheLayeredNode) {
    AttachKeyedCurves({0, 1, 2});
    double angles[3] = {};
    // Mode 0: channel by channel, each curve alone.
    ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(1.0))));
    // Mode 0 needs no layered node, so evaluating must not create one. At 1 s the time falls on
    // key 1, and the results equal its angles exactly.
    EXPECT_EQ(mRotation->LayeredNode(), nullptr);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(angles[i], kKeyAngles[1][i]);

    // Mode 2 at 1.25 s: the spherical interpolation of kfchannel_expected.py.
    mRotation->SetQuaternionInterpolation(2);
    // The second round repeats the same time, so a result kept from the first must give the same
    // angles.
    for (int32_t round = 0; round < 2; ++round) {
        ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(1.25))));
        EXPECT_NEAR(angles[0], 44.1847802666, 1e-6);
        EXPECT_NEAR(angles[1], 46.3839512083, 1e-6);
        EXPECT_NEAR(angles[2], 0.2418533033, 1e-6);
    }
    ASSERT_NE(mRotation->LayeredNode(), nullptr);

    // A key moved after a cached evaluation shows at once.
    mCurves[0]->SetKey(1, FbxTimeValue(Ticks(1.0)), 0.0f, eKFInterpolationCubic);
    // The three axes are changed together because the mode interpolates the rotation as a whole.
    // With the key at 1 s set to zero on each, the angles there must be zero whatever the
    // neighbouring keys hold.
    mCurves[1]->SetKey(1, FbxTimeValue(Ticks(1.0)), 0.0f, eKFInterpolationCubic);
    mCurves[2]->SetKey(1, FbxTimeValue(Ticks(1.0)), 0.0f, eKFInterpolationCubic);
    ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(1.0))));
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(angles[i], 0.0, 1e-9);

    // Room for two values is too little for three channels, so the call fails.
    EXPECT_FALSE(mRotation->EvaluateChannels(angles, 2, FbxTimeValue(0)));
    EXPECT_FALSE(mRotation->SetQuaternionInterpolation(5));
    // The refused mode 5 leaves the earlier mode 2 in place on the layered node.
    EXPECT_EQ(mRotation->LayeredNode()->QuaternionMode(), 2);
}

TEST_F(LayeredCurveNodeTest, ChangingConnectionsUnbindsTheStores) {
    AttachKeyedCurves({0, 1, 2});
    mRotation->SetQuaternionInterpolation(2);
    double angles[3] = {};
    ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(1.25))));
    KFCurveChannelNode* layered = mRotation->LayeredNode();
    ASSERT_NE(layered, nullptr);

    // Detached, the curve keeps its store; the layered node lets go of all of them.
    KFCurve* yStore = StoreOf(1);
    ASSERT_TRUE(mRotation->DetachCurve(mCurves[1], 1));
    // Detaching one curve unbinds the children of the other channels as well. The layered node
    // itself stays, so the pointer taken above can still be used.
    EXPECT_EQ(layered->ChildCount(), 0);
    EXPECT_EQ(mCurves[1]->GetKFCurve(), yStore);
    EXPECT_EQ(yStore->CountKeys(), 4);

    // Evaluating again binds anew: Y now answers its channel's value, 6.
    mRotation->SetQuaternionInterpolation(2);
    ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(0.0))));
    // Channel 1 has lost its curve, so binding gave it a made store. The result is compared with a
    // tolerance because the angles pass through a quaternion and back.
    EXPECT_EQ(mRotation->BorrowedStoreFlag(1), 1);
    EXPECT_NEAR(angles[1], 6.0, 1e-4);
    // The channel's value moves and the made store follows.
    const double ten = 10.0;
    // Changes the channel's value without touching a connection, so the next evaluation has to
    // refresh the made store's static value by itself.
    mRotation->ChannelAt(1).SetValueTyped(&ten, FbxValueType::Number, false);
    ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(0.0))));
    EXPECT_NEAR(angles[1], 10.0, 1e-4);

    // A destroyed curve takes its store with it; the layered node drops it first.
    FbxObject::Destroy(mCurves[2], false);
    // The curve no longer exists, so the pointer is cleared; channel 2 falls back to a made store
    // holding its value 7.
    mCurves[2] = nullptr;
    ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(0.0))));
    EXPECT_EQ(mRotation->BorrowedStoreFlag(2), 1);
    EXPECT_NEAR(angles[2], 7.0, 1e-4);

    // So does a store replaced under its curve.
    static_cast<FbxAnimCurveKFCurve*>(mCurves[0])->ReplaceKFCurve(KFCurve::Create());
    // The replacement store has no keys, so its static value is what the curve now answers.
    mCurves[0]->GetKFCurve()->SetStaticValue(3.0f);
    ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(0.0))));
    EXPECT_EQ(mRotation->LayeredNode()->ChildAt(0)->Curve(), mCurves[0]->GetKFCurve());

    // Destroying the curve node releases the layered node and leaves the curve.
    FbxObject::Destroy(mRotation, false);
    // The count is 0 because the store was replaced above. Being able to ask at all shows that the
    // curve outlives its node.
    EXPECT_EQ(mCurves[0]->KeyCount(), 0);
}

TEST_F(LayeredCurveNodeTest, OneCurveOnTwoChannelsIsLetGoOnce) {
    AttachKeyedCurves({0, 2});
    // The curve keyed with the X angles now drives Y too, so channels 0 and 1 borrow one and the
    // same store.
    ASSERT_TRUE(mRotation->AttachCurve(mCurves[0], 1));
    mRotation->SetQuaternionInterpolation(4);
    double angles[3] = {};
    ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(1.0))));
    // Y reads the X angle of key 1, since both channels sample the same curve.
    EXPECT_EQ(angles[1], kKeyAngles[1][0]);
    KFCurveChannelNode* layered = mRotation->LayeredNode();
    EXPECT_EQ(layered->ChildAt(0)->Curve(), layered->ChildAt(1)->Curve());

    FbxObject::Destroy(mCurves[0], false);
    ASSERT_TRUE(mRotation->EvaluateChannels(angles, 3, FbxTimeValue(Ticks(1.0))));
    // Destroying the shared curve clears both bindings, and each channel goes back to its own
    // value, 5 and 6.
    EXPECT_NEAR(angles[0], 5.0, 1e-4);
    EXPECT_NEAR(angles[1], 6.0, 1e-4);
    mRotation->ReleaseLayeredNode();
}

}  // namespace
}  // namespace vuvuvu::testing
