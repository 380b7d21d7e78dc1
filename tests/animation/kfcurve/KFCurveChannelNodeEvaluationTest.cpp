/*
 * Checks what a curve channel node answers at a given time through time warps, the cache, layers
 * and quaternion modes. The small makers at the top build trees in memory, mostly from static
 * values so that the expected numbers can be worked out by hand, while RotationNode adds rotations
 * keyed at 0, 1, 2 and 3 seconds. Evaluate is given a buffer, its capacity, a time and a cache
 * flag, and returns how many values the node answers, even when the buffer is too short. Calls are
 * repeated with the flag on where the first has to fill the cache and the next has to read it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/animation/kfcurve/KFCurveChannelNodeTestSupport.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveChannelNodeStateReads.h"

namespace vuvuvu::testing {
namespace {

using Node = KFCurveChannelNode;
using ChannelEvaluationTest = KFCurveTest;

// A leaf without keys, answering its static value at every time.
KFCurveChannelNodeOwned Constant(const char* name, double value, int32_t layerId = 0) {
    KFCurveChannelNodeOwned node = Leaf(name, {}, layerId);
    node->Curve()->SetStaticValue(static_cast<float>(value));
    return node;
}

// Values go to the children by position from child 0, so the list must not be longer than the
// child count, and each child reached must have a curve. Quaternion nodes are given four values in
// the order x, y, z, w.
void SetStatics(Node* node, std::initializer_list<double> values) {
    int32_t i = 0;
    for (double value : values) node->ChildAt(i++)->Curve()->SetStaticValue(static_cast<float>(value));
}

// A node whose X, Y and Z children carry these static values.
KFCurveChannelNodeOwned Vector3Constant(const char* name, const char* type, int32_t layerType, double x,
                                        double y, double z) {
    // The empty key lists leave the curves without keys; otherwise the keys, not the static values
    // set next, would decide the answer.
    KFCurveChannelNodeOwned node = Vector3Node(name, type, layerType, {}, {}, {});
    SetStatics(node.get(), {x, y, z});
    return node;
}

TEST_F(ChannelEvaluationTest, TimeWarpsRemapTimeAndCyclesEnd) {
    // The value is the time in seconds: the warp shows directly.
    KFCurveChannelNodeOwned node = Leaf("X", {{0.0, 0.0f, kLinear}, {10.0, 10.0f, kLinear}});
    // Each warp's maker holds a count of its own, as a reader does.
    KFCurveChannelNodeOwned fixed = Constant("Warp", 2.5);
    fixed->AddReference();
    // The warp answers 2.5 whatever the time, so the curve is read at 2.5 s although 1 s was asked
    // for.
    node->SetTimeWarpNode(fixed.get());
    double value = 0.0;
    EXPECT_EQ(node->Evaluate(&value, 1, At(1.0), nullptr, true), 1);
    EXPECT_DOUBLE_EQ(value, 2.5);

    // doubling maps t to 2t and shift maps t to t + 1. With doubling alone, 1.5 s becomes 3 s and
    // the node answers 3.
    KFCurveChannelNodeOwned doubling = Leaf("Double", {{0.0, 0.0f, kLinear}, {10.0, 20.0f, kLinear}});
    KFCurveChannelNodeOwned shift = Leaf("Shift", {{0.0, 1.0f, kLinear}, {10.0, 11.0f, kLinear}});
    doubling->AddReference();
    shift->AddReference();
    node->SetTimeWarpNode(doubling.get());
    EXPECT_EQ(node->Evaluate(&value, 1, At(1.5), nullptr, false), 1);
    EXPECT_NEAR(value, 3.0, 1e-6);

    // doubling warps its time by shift, and shift by doubling: the second visit
    // to doubling is not made, so at 1 s shift gives 2 s, doubling 4 s.
    doubling->SetTimeWarpNode(shift.get());
    shift->SetTimeWarpNode(doubling.get());
    // The loop has to end with the same answer whether or not the cache is used.
    for (bool cache : {false, true}) {
        EXPECT_EQ(node->Evaluate(&value, 1, At(1.0), nullptr, cache), 1);
        EXPECT_NEAR(value, 4.0, 1e-6);
    }
    // The loop is opened and the node's warp taken off while all three nodes are still alive, so
    // that shift and doubling no longer refer to each other when they are destroyed.
    shift->SetTimeWarpNode(nullptr);
    node->SetTimeWarpNode(nullptr);
}

TEST_F(ChannelEvaluationTest, TheCacheAnswersRepeatedTimesUntilReset) {
    KFCurveChannelNodeOwned node = Leaf("X", {{0.0, 0.0f, kLinear}, {10.0, 10.0f, kLinear}});
    double value = 0.0;
    node->Evaluate(&value, 1, At(2.0), nullptr, true);
    EXPECT_NEAR(value, 2.0, 1e-6);
    EXPECT_EQ(KFCurveChannelNodeStateReads::CacheState(*node), Node::eCacheValid);
    // The key at 10 s goes from 10 to 20, which doubles the slope: 2 s should now give 4. The raw
    // change leaves the cache alone, so the cached call still answers 2 and the uncached one gives
    // 4.
    node->Curve()->SetKeyValueRaw(1, 20.0f);
    node->Evaluate(&value, 1, At(2.0), nullptr, true);
    EXPECT_NEAR(value, 2.0, 1e-6);
    node->Evaluate(&value, 1, At(2.0), nullptr, false);
    EXPECT_NEAR(value, 4.0, 1e-6);
    // Whoever changes a key raw has to reset the cache before a cached call can see the change.
    node->ResetEvaluationCache(0, true);
    EXPECT_EQ(KFCurveChannelNodeStateReads::CacheState(*node), Node::eCacheInvalid);
    EXPECT_FALSE(node->Curve()->HasPendingValue());
    node->Evaluate(&value, 1, At(2.0), nullptr, true);
    EXPECT_NEAR(value, 4.0, 1e-6);

    // A quaternion node answers its three Euler angles from the cache too: a
    // half turn about Y's quarter, 45 degrees.
    KFCurveChannelNodeOwned quaternion = Vector3Node("Q", "Lcl Rotation", Node::eLayerQuaternion, {}, {}, {});
    // The parts are sin and cos of half the angle: sin 22.5 = 0.3827 in y and cos 22.5 = 0.9239 in
    // w, a turn of 45 degrees about Y.
    SetStatics(quaternion.get(), {0.0, 0.3826834324, 0.0, 0.9238795325});
    // The first round fills the cache and the second is answered from it.
    for (int32_t round = 0; round < 2; ++round) {
        // The 9s are markers. The node has four channels but answers three angles, so the fourth
        // slot must still hold 9 afterwards.
        double angles[4] = {9, 9, 9, 9};
        EXPECT_EQ(quaternion->Evaluate(angles, 4, At(1.0), nullptr, true), 3);
        EXPECT_NEAR(angles[0], 0.0, 1e-5);
        EXPECT_NEAR(angles[1], 45.0, 1e-5);
        EXPECT_NEAR(angles[2], 0.0, 1e-5);
        EXPECT_EQ(angles[3], 9);
    }
}

TEST_F(ChannelEvaluationTest, LayerTypesBlendTheNextLayer) {
    // One row for each way of blending: single is the answer of a leaf, triple that of a node with
    // three children.
    struct Case {
        int32_t layerType;
        double single;
        double triple[3];
    };
    // Base 10 (or 10, 20, 30), layer 2 (or 2, 3, 4).
    const Case cases[] = {
        {Node::eLayerPlain, 12.0, {12.0, 23.0, 34.0}},
        {Node::eLayerAdditive, 12.0, {12.0, 23.0, 34.0}},
        {Node::eLayerMultiplicative, 20.0, {20.0, 60.0, 120.0}},
    };
    // The plain type adds just as the additive one does: 10 + 2 = 12. The multiplicative type
    // gives 10 * 2 = 20, and by component 20 * 3 = 60 and 30 * 4 = 120.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerType);
        KFCurveChannelNodeOwned leaf = Constant("Leaf", 10.0);
        leaf->SetLayerType(c.layerType);
        leaf->CreateLayerAfter(1)->Curve()->SetStaticValue(2.0f);
        double value = 0.0;
        EXPECT_EQ(leaf->Evaluate(&value, 1, At(0.0), nullptr, false), 1);
        EXPECT_DOUBLE_EQ(value, c.single);

        KFCurveChannelNodeOwned vector = Vector3Constant("V", "Vector", c.layerType, 10.0, 20.0, 30.0);
        // The new layer already has children and curves to match the base, so its statics can be
        // set at once.
        SetStatics(vector->CreateLayerAfter(1), {2.0, 3.0, 4.0});
        double values[3] = {};
        EXPECT_EQ(vector->Evaluate(values, 3, At(0.0), nullptr, true), 3);
        for (int32_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(values[i], c.triple[i]);
    }

    // Rotations compose: the layer's rotation turns first, then the base's.
    KFCurveChannelNodeOwned euler =
        Vector3Constant("R", "Lcl Rotation", Node::eLayerEulerRotation, 40, 10, -20);
    // Adding the angles would give 55, -20 and 40. The expected values differ from these, so the
    // check tells composing from adding.
    SetStatics(euler->CreateLayerAfter(1), {15, -30, 60});
    double angles[3] = {};
    EXPECT_EQ(euler->Evaluate(angles, 3, At(0.0), nullptr, false), 3);
    EXPECT_NEAR(angles[0], 62.8481087943, 1e-6);
    EXPECT_NEAR(angles[1], -50.9665162566, 1e-6);
    EXPECT_NEAR(angles[2], 3.7003068148, 1e-6);

    KFCurveChannelNodeOwned quaternion = Vector3Node("Q", "Lcl Rotation", Node::eLayerQuaternion, {}, {}, {});
    // The base is 20 degrees about X (sin 10 = 0.1736) and the layer 45 degrees about Z. The four
    // channels are composed as quaternions, and the answer comes out as three Euler angles.
    SetStatics(quaternion.get(), {0.1736481777, 0.0, 0.0, 0.9848077530});
    SetStatics(quaternion->CreateLayerAfter(1), {0.0, 0.0, 0.3826834324, 0.9238795325});
    EXPECT_EQ(quaternion->Evaluate(angles, 3, At(0.0), nullptr, false), 3);
    EXPECT_NEAR(angles[0], 14.4327550433, 1e-6);
    EXPECT_NEAR(angles[1], -13.9954453589, 1e-6);
    EXPECT_NEAR(angles[2], 43.2191788937, 1e-6);

    // A rotation node with a curve of its own keeps that value as it is.
    KFCurveChannelNodeOwned own = Constant("Own", 10.0);
    own->SetLayerType(Node::eLayerEulerRotation);
    // Had the layer been added, the answer would be 15.
    own->CreateLayerAfter(1)->Curve()->SetStaticValue(5.0f);
    double value = 0.0;
    own->Evaluate(&value, 1, At(0.0), nullptr, false);
    EXPECT_DOUBLE_EQ(value, 10.0);
}

// Row k of kKeyAngles becomes the keys at k seconds, one column for each axis. All three curves
// thus have keys at the same times, and the modes can differ only between whole seconds.
KFCurveChannelNodeOwned RotationNode(uint32_t flags, uint16_t mode) {
    KFCurveChannelNodeOwned node = Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, {}, {}, {});
    for (int32_t c = 0; c < 3; ++c) {
        const std::initializer_list<KeySpec> keys = {{0.0, static_cast<float>(kKeyAngles[0][c]), flags},
                                                     {1.0, static_cast<float>(kKeyAngles[1][c]), flags},
                                                     {2.0, static_cast<float>(kKeyAngles[2][c]), flags},
                                                     {3.0, static_cast<float>(kKeyAngles[3][c]), flags}};
        FillCurve(*node->ChildAt(c)->Curve(), keys);
    }
    node->SetQuaternionMode(mode);
    return node;
}

TEST_F(ChannelEvaluationTest, QuaternionModesInterpolateRotationsBetweenKeys) {
    // linear chooses kLinear keys; the other rows use kAutoFlags.
    struct Case {
        uint16_t mode;
        bool linear;
        double seconds;
        double expected[3];
    };
    const Case cases[] = {
        // Generated by kfchannel_expected.py: mode, linear keys, seconds, X, Y, Z.
        {1, false, 1.25, {43.5640238829, 52.4179800458, 4.3843016298}},
        {1, false, 1.50, {59.4405514683, 35.3709860917, -12.8678722490}},
        {1, false, 0.50, {8.9177572306, 37.3319124418, 1.4552519746}},
        {1, false, 2.50, {100.3660478349, 33.2729380450, -17.2641281598}},
        {1, true, 1.50, {58.4949503614, 34.6192427003, -11.6032492987}},
        {1, true, 0.25, {5.2686576064, 14.8826719207, -0.9806769532}},
        {2, false, 1.25, {44.1847802666, 46.3839512083, 0.2418533033}},
        {2, false, 2.50, {99.0748740067, 36.2261422244, -9.7111486425}},
        {3, false, 1.50, {59.4636264905, 35.4520984143, -13.2403036670}},
        {3, false, 0.75, {14.1282668661, 51.8085043941, 4.8136706832}},
        {4, false, 1.50, {59.4636264905, 35.4520984143, -13.2403036670}},
    };
    // At 1.25 s Y is 52.4 in mode 1 and 46.4 in mode 2, so a mix-up of these modes shows. Modes 3
    // and 4 share their answer at 1.5 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.seconds);
        KFCurveChannelNodeOwned node = RotationNode(c.linear ? kLinear : kAutoFlags, c.mode);
        // Uncached, then filling the cache, then reading it: the three passes must agree. The
        // array is cleared in each pass so that old angles can't pass for an answer.
        for (bool cache : {false, true, true}) {
            double angles[3] = {};
            ASSERT_EQ(node->Evaluate(angles, 3, At(c.seconds), nullptr, cache), 3);
            for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(angles[i], c.expected[i], 1e-6);
        }
        // Id 0 is the base. No layer was added, so the base alone must equal the full evaluation.
        double layer[3] = {};
        ASSERT_EQ(node->EvaluateLayer(layer, 3, At(c.seconds), 0, nullptr), 3);
        for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(layer[i], c.expected[i], 1e-6);
    }

    // On a key, every mode gives the key's own angles.
    for (uint16_t mode = 1; mode <= 4; ++mode) {
        KFCurveChannelNodeOwned node = RotationNode(kAutoFlags, mode);
        double angles[3] = {};
        node->Evaluate(angles, 3, At(2.0), nullptr, false);
        for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(angles[i], kKeyAngles[2][i], 1e-4);
    }

    // A quarter turn about X, half way: 45 degrees.
    KFCurveChannelNodeOwned quarter = Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation,
                                                  {{0.0, 0.0f}, {1.0, 90.0f}}, {{0.0, 0.0f}}, {{0.0, 0.0f}});
    quarter->SetQuaternionMode(2);
    double angles[3] = {};
    quarter->Evaluate(angles, 3, At(0.5), nullptr, false);
    EXPECT_NEAR(angles[0], 45.0, 1e-9);
    EXPECT_NEAR(angles[1], 0.0, 1e-9);
    EXPECT_NEAR(angles[2], 0.0, 1e-9);
}

TEST_F(ChannelEvaluationTest, ConstantKeysHoldTheirRotation) {
    struct Case {
        uint16_t mode;
        uint32_t flags;
        int32_t key;  // whose angles hold between keys 1 and 2
    };
    const Case cases[] = {
        {1, kConstant, 1},
        {4, kConstant, 1},
        {4, kConstant | 0x100, 2},
        {0, kConstant, 1},
    };
    // 1.5 s lies between the keys at 1 and 2 s. A constant key holds its own angles until the next
    // key, but with 0x100 added the next key's angles are already used. Mode 0 holds key 1 in the
    // same way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        KFCurveChannelNodeOwned node = RotationNode(c.flags, c.mode);
        double angles[3] = {};
        node->Evaluate(angles, 3, At(1.5), nullptr, true);
        for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(angles[i], kKeyAngles[c.key][i], 1e-4);
    }
}

TEST_F(ChannelEvaluationTest, OutputsHoldEveryValueOfAWideTree) {
    // A compound node: the rotation's three values, then the scaling's three.
    KFCurveChannelNodeOwned model = Node::CreateNamed("Model", Handler("Number"), 0, 0);
    // The order of appending is the order of the values: the rotation fills slots 0 to 2 and the
    // scaling slots 3 to 5.
    model->AppendChild(Vector3Constant("R", "Lcl Rotation", Node::eLayerEulerRotation, 1, 2, 3));
    model->AppendChild(Vector3Constant("S", "Lcl Scaling", Node::eLayerMultiplicative, 4, 5, 6));
    double values[6] = {};
    EXPECT_EQ(model->ValueCount(), 6);
    EXPECT_EQ(model->Evaluate(values, 6, At(0.0), nullptr, true), 6);
    for (int32_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(values[i], i + 1.0);

    // Sixteen channels with a sixteen-channel additive layer.
    KFCurveChannelNodeOwned matrix = Node::CreateNamed("M", Handler("Matrix"), Node::eLayerAdditive, 0);
    for (int32_t i = 0; i < 16; ++i) matrix->AppendChild(Constant("c", i));
    Node* layer = matrix->CreateLayerAfter(1);
    for (int32_t i = 0; i < 16; ++i) layer->ChildAt(i)->Curve()->SetStaticValue(100.0f);
    double wide[17];
    // The markers show which slots a call has written.
    for (double& v : wide) v = -1.0;
    // Sixteen values don't fit in 15 slots. The full count is returned, but the first slot keeps
    // its marker, so a caller must compare the count with its capacity before using the buffer.
    EXPECT_EQ(matrix->Evaluate(wide, 15, At(0.0), nullptr, true), 16);
    EXPECT_EQ(wide[0], -1.0);
    EXPECT_EQ(matrix->Evaluate(wide, 17, At(0.0), nullptr, true), 16);
    for (int32_t i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(wide[i], 100.0 + i);
    EXPECT_EQ(wide[16], -1.0);
    // The same request again, now with a filled cache: 15 + 100 = 115.
    EXPECT_EQ(matrix->Evaluate(wide, 17, At(0.0), nullptr, true), 16);
    EXPECT_DOUBLE_EQ(wide[15], 115.0);

    // Plain and layer evaluation write what fits and tell how much there is.
    double four[4] = {};
    // Only the base is read here, so channel 3 gives 3 and not 103. Unlike Evaluate, a short
    // buffer is filled as far as it goes.
    EXPECT_EQ(matrix->EvaluatePlain(four, 4, At(0.0), nullptr), 16);
    EXPECT_DOUBLE_EQ(four[3], 3.0);
    // Layer 1 alone gives its own 100, without the base. An id that no layer has returns 0.
    EXPECT_EQ(matrix->EvaluateLayer(four, 4, At(0.0), 1, nullptr), 16);
    EXPECT_DOUBLE_EQ(four[3], 100.0);
    EXPECT_EQ(matrix->EvaluateLayer(four, 4, At(0.0), 2, nullptr), 0);
    // A null buffer is allowed and serves to ask for the count.
    EXPECT_EQ(matrix->EvaluatePlain(nullptr, 4, At(0.0), nullptr), 16);
}

TEST_F(ChannelEvaluationTest, RotationChannelsEvaluateDirectly) {
    KFCurveChannelNodeOwned node = RotationNode(kAutoFlags, 2);
    double angles[3] = {};
    // Two slots are too few, yet the count of 3 comes back, as with Evaluate.
    EXPECT_EQ(node->EvaluateRotationChannels(angles, 2, At(1.25), nullptr, true), 3);
    EXPECT_EQ(node->EvaluateRotationChannels(angles, 3, At(1.25), nullptr, true), 3);
    EXPECT_NEAR(angles[1], 46.3839512083, 1e-6);
    // The children are cached with the values written for them.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(KFCurveChannelNodeStateReads::CacheState(*node->ChildAt(i)), Node::eCacheValid);
        EXPECT_FALSE(node->ChildAt(i)->Curve()->HasPendingValue());
        double child = 0.0;
        // The time has to be the same 1.25 s and the cache on, because the child then answers the
        // angle interpolated for the whole rotation.
        node->ChildAt(i)->Evaluate(&child, 1, At(1.25), nullptr, true);
        EXPECT_DOUBLE_EQ(child, angles[i]);
    }
}

}  // namespace
}  // namespace vuvuvu::testing
