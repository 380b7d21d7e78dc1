/*
 * Runs a key reducer, which deletes keys whose neighbourhood holds one value, on single curves and
 * on small node trees. The helpers at the top build the input: a value list becomes key specs one
 * second apart, the specs fill a leaf's curve, and three leaves make a vector node. A run edits
 * its curve in place, so the table-driven tests build a new curve for each row and then compare
 * the keys left. The tables fix the tolerances, the reach of a key's window and the handling of
 * span ends, and a change to one of these shows up as a failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/animation/kfcurve/KFCurveChannelNodeTestSupport.h"
#include "vuvuvu/animation/FbxConstantKeyReducer.h"

namespace vuvuvu {
namespace {

using testing::At;
using testing::FillCurve;
using testing::kConstant;
using testing::KeySpec;
using testing::KeyTimes;
using testing::Leaf;
using testing::Ticks;
using testing::TimesAt;

constexpr uint32_t kUserFlat = 0x408;  // cubic, user tangent

// Keys at 0, 1, 2 ... s holding the values, flat automatic unless flags are given.
std::vector<KeySpec> Keys(std::initializer_list<float> values, uint32_t flags = testing::kAutoFlags) {
    std::vector<KeySpec> keys;
    double t = 0.0;
    for (float v : values) keys.push_back({t++, v, flags});
    return keys;
}

KFCurveChannelNodeOwned LeafOf(const char* name, const std::vector<KeySpec>& keys) {
    // Leaf returns a node with a curve even for an empty key list, which is why the curve can be
    // dereferenced below. An empty list therefore gives a child with a keyless curve, not a child
    // without a curve.
    KFCurveChannelNodeOwned node = Leaf(name, {});
    if (!keys.empty()) FillCurve(*node->Curve(), keys);
    return node;
}

// A node over X, Y and Z leaves (Z without keys when none are given).
KFCurveChannelNodeOwned Vector3(const char* name, int32_t layerType, const std::vector<KeySpec>& x,
                                const std::vector<KeySpec>& y, const std::vector<KeySpec>& z = {}) {
    KFCurveChannelNodeOwned node = KFCurveChannelNode::CreateNamed(name, testing::Handler("Number"), 0, 0);
    // Tests reach the leaves by index, X at 0, Y at 1 and Z at 2, so the order of these calls
    // matters.
    node->AppendChild(LeafOf("X", x));
    node->AppendChild(LeafOf("Y", y));
    node->AppendChild(LeafOf("Z", z));
    node->SetLayerType(layerType);
    return node;
}

class FbxConstantKeyReducerTest : public testing::KFCurveTest {};

TEST_F(FbxConstantKeyReducerTest, RunsOfUnchangingKeysGoAndStepsStay) {
    // Each key's window reaches two keys to each side: the keys next to the
    // step stay, the outer ends of the flat parts go.
    FbxOwned<KFCurve> curve = KFCurve::Create();
    // Key 0 sees keys 0 to 2, all 0, and goes; key 1 also sees key 3, which is 1, and stays. On
    // the other side key 4 still sees key 2 and stays, while key 5 sees keys 3 to 5, all 1, and
    // goes.
    FillCurve(*curve, Keys({0, 0, 0, 1, 1, 1}));
    FbxConstantKeyReducer reducer;
    EXPECT_STREQ(reducer.GetName(), "Constant Key Reducer");
    ASSERT_TRUE(reducer.RunOnCurve(curve.get()));
    EXPECT_EQ(KeyTimes(*curve), TimesAt({1, 2, 3, 4}));
    const float values[] = {0, 0, 1, 1};
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(curve->GetKeyValue(k), values[k]);
}

TEST_F(FbxConstantKeyReducerTest, AConstantCurveKeepsItsValueOrItsFirstKey) {
    for (bool keepFirst : {false, true}) {
        // X and Y are flat and can lose all their keys. Z changes from 1 to 2 within the window of
        // both its keys, so it must come through with both.
        KFCurveChannelNodeOwned node = Vector3("T", 0, Keys({5, 5, 5, 5}), Keys({5, 5, 5}), Keys({1, 2}));
        FbxConstantKeyReducer reducer;
        reducer.SetKeepFirstKey(keepFirst);
        EXPECT_TRUE(reducer.RunOnNode(node.get(), true));
        for (int32_t i = 0; i < 2; ++i) {
            const KFCurve& curve = *node->ChildAt(i)->Curve();
            if (keepFirst) {
                ASSERT_EQ(curve.CountKeys(), 1);
                EXPECT_EQ(curve.GetKeyTime(0).Ticks(), 0);
                EXPECT_EQ(curve.GetKeyValue(0), 5.0f);
            } else {
                // With no key left the value has to live on in the static value, otherwise the
                // channel would stop evaluating to 5.
                EXPECT_EQ(curve.CountKeys(), 0);
                EXPECT_EQ(curve.StaticValue(), 5.0f);
                EXPECT_EQ(curve.ValueAtTime(At(1.5)), 5.0f);
            }
        }
        EXPECT_EQ(node->ChildAt(2)->Curve()->CountKeys(), 2);
    }
}

TEST_F(FbxConstantKeyReducerTest, PrecisionFollowsTheNodeOrItsParentByName) {
    // Three flat keys 1, 1 + bump, 1: they all go when the bump lies within the
    // precision of the channel, none otherwise. Precisions: translation
    // 0.00009, rotation 0.009, scaling 0.004, other 0.009.
    enum Kind { T, R, S, O };
    // The parent's name is looked at first: S under "Lcl Rotation" counts as rotation. The leaf's
    // own name decides when the parent's is not a known one, as with T under "Model".
    const struct {
        const char* parent;
        const char* leaf;
        Kind kind;
    } names[] = {
        {"T", "X", T},
        {"Lcl Translation", "Y", T},
        {"R", "X", R},
        {"Lcl Rotation", "Z", R},
        {"S", "X", S},
        {"Lcl Scaling", "X", S},
        {"Model", "T", T},
        {"Model", "Lcl Rotation", R},
        {"Model", "S", S},
        {"Model", "X", O},
        {"Lcl Rotation", "S", R},
        {"lcl rotation", "X", O},  // names compare exactly
    };
    // A bump of 0.005 lies below 0.009 but above 0.004, so rotation and other channels lose their
    // keys while translation and scaling keep them. A bump of 0.0001 is too large for
    // translation's 0.00009 alone.
    const struct {
        float bump;
        bool goes[4];  // T, R, S, O
    } bumps[] = {
        {0.005f, {false, true, false, true}},
        {0.0001f, {false, true, true, true}},
        {0.00005f, {true, true, true, true}},
        {0.02f, {false, false, false, false}},
    };
    for (const auto& bump : bumps) {
        for (const auto& name : names) {
            KFCurveChannelNodeOwned model =
                KFCurveChannelNode::CreateNamed("Model", testing::Handler("Number"), 0, 0);
            KFCurveChannelNode* parent = model.get();
            // "Model" as parent hangs the leaf directly under the root; other names get a node in
            // between. The pointer is fetched again through ChildAt because AppendChild has taken
            // over the new node.
            if (std::string(name.parent) != "Model") {
                parent->AppendChild(
                    KFCurveChannelNode::CreateNamed(name.parent, testing::Handler("Number"), 0, 0));
                parent = parent->ChildAt(0);
            }
            parent->AppendChild(Leaf(name.leaf, {{0.0, 1.0f}, {1.0, 1.0f + bump.bump}, {2.0, 1.0f}}));
            const KFCurve& curve = *parent->ChildAt(0)->Curve();
            FbxConstantKeyReducer reducer;
            EXPECT_TRUE(reducer.RunOnNode(model.get(), true));
            // It is all or nothing here: with three keys and a reach of two, each window contains
            // the bumped middle key and both flat ones.
            EXPECT_EQ(curve.CountKeys(), bump.goes[name.kind] ? 0 : 3)
                << name.parent << "/" << name.leaf << " bump " << bump.bump;
            // The walk leaves the precision as it found it.
            EXPECT_EQ(reducer.CurrentPrecision(), 0.009);
        }
    }
}

TEST_F(FbxConstantKeyReducerTest, SpanEndsFallBackToTheKeysBefore) {
    // Keys at 0 .. 5 s, all 0. The span 1.5 .. 3.5 s covers keys 1 to 3.
    const struct {
        double start, stop;
        bool keepEnds;
        std::vector<int64_t> left;
    } cases[] = {
        {1.5, 3.5, false, TimesAt({0, 4, 5})},
        {1.0, 3.0, false, TimesAt({0, 4, 5})},
        {-1.0, 9.0, true, TimesAt({0, 5})},
        {1.5, 3.5, true, TimesAt({0, 1, 3, 4, 5})},
        {0.5, 0.7, true, TimesAt({0, 1, 2, 3, 4, 5})},
    };
    for (const auto& c : cases) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, Keys({0, 0, 0, 0, 0, 0}));
        FbxConstantKeyReducer reducer;
        reducer.SetStartTime(At(c.start));
        reducer.SetStopTime(At(c.stop));
        reducer.SetKeepEnds(c.keepEnds);
        // True is expected for the last row as well, so the result does not tell whether a key was
        // removed.
        EXPECT_TRUE(reducer.RunOnCurve(curve.get()));
        EXPECT_EQ(KeyTimes(*curve), c.left) << c.start << " " << c.stop << " " << c.keepEnds;
    }
}

TEST_F(FbxConstantKeyReducerTest, CubicKeysMustBeFlat) {
    const std::vector<KeySpec> kSloped = {
        {0.0, 2.0f}, {1.0, 2.0f, testing::kAutoFlags, 0.5f}, {2.0, 2.0f}, {3.0, 2.0f}, {4.0, 2.0f}};
    // With the flat-auto test on, user-tangent keys stay even when flat; with it off, equal values
    // are enough for them, yet a sloped automatic key still holds its neighbours back. In the last
    // row NaN compares equal to nothing, and key 2 lies in the window of all four keys, so all
    // four stay.
    const struct {
        const char* what;
        std::vector<KeySpec> keys;
        bool flatAutoTest;
        int32_t left;
    } cases[] = {
        {"flat auto", Keys({2, 2, 2, 2}), true, 0},
        {"flat user, flat-auto test", Keys({2, 2, 2, 2}, kUserFlat), true, 4},
        {"flat user, auto values only", Keys({2, 2, 2, 2}, kUserFlat), false, 0},
        {"constant", Keys({2, 2, 2, 2}, kConstant), true, 0},
        // Only the last key's window misses the sloped key 1.
        {"auto with a slope", kSloped, true, 4},
        {"auto with a slope, auto values only", kSloped, false, 4},
        {"not a number", Keys({2, 2, std::numeric_limits<float>::quiet_NaN(), 2}, kConstant), true, 4},
    };
    for (const auto& c : cases) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, c.keys);
        FbxConstantKeyReducer reducer;
        reducer.SetFlatAutoTest(c.flatAutoTest);
        EXPECT_TRUE(reducer.RunOnCurve(curve.get()));
        EXPECT_EQ(curve->CountKeys(), c.left) << c.what;
        if (c.left == 0) {
            EXPECT_EQ(curve->StaticValue(), 2.0f) << c.what;
        }
    }
}

TEST_F(FbxConstantKeyReducerTest, NodesLeftAlone) {
    FbxConstantKeyReducer reducer;
    // Quaternion-interpolated rotations.
    KFCurveChannelNodeOwned quaternion = Vector3("R", 2, Keys({1, 1, 1}), Keys({1, 1, 1}), Keys({1, 1, 1}));
    quaternion->SetQuaternionMode(1);
    // These keys are flat and would otherwise go. The refusal has to spare all three leaves, since
    // quaternion interpolation reads X, Y and Z together.
    EXPECT_FALSE(reducer.RunOnNode(quaternion.get(), true));
    EXPECT_EQ(quaternion->ChildAt(0)->Curve()->CountKeys(), 3);

    // A tree whose keys are all constant; its curve alone is still reduced.
    KFCurveChannelNodeOwned steps = Vector3("T", 0, Keys({1, 1, 1}, kConstant), Keys({2, 2}, kConstant));
    // The refusal belongs to the node call. RunOnCurve does not make this check, so the same X
    // curve loses its three keys below.
    EXPECT_FALSE(reducer.RunOnNode(steps.get(), true));
    EXPECT_EQ(steps->ChildAt(0)->Curve()->CountKeys(), 3);
    EXPECT_TRUE(reducer.RunOnCurve(steps->ChildAt(0)->Curve()));
    EXPECT_EQ(steps->ChildAt(0)->Curve()->CountKeys(), 0);

    // A curve without keys.
    FbxOwned<KFCurve> empty = KFCurve::Create();
    // A keyless curve is a reported failure, not a silent success: the call returns false and
    // leaves code 1 with a message until Reset.
    EXPECT_FALSE(reducer.RunOnCurve(empty.get()));
    EXPECT_EQ(reducer.GetStatus().Code(), 1);
    EXPECT_STREQ(reducer.GetStatus().MessageText(), "No key to be filtered");
    reducer.Reset();
    EXPECT_FALSE(reducer.GetStatus().IsError());
}

}  // namespace
}  // namespace vuvuvu
