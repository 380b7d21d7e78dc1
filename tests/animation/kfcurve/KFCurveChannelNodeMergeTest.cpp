/*
 * Checks how a chain of animation layers is blended and baked into keys, and how the result goes
 * back into the chain. A test builds a node with LinearLeaf or Vector3Node, hangs layers behind
 * it, runs one static operation of the node and reads the curves back through ExpectKeys. Layer
 * values are picked so that a result tells which layers took part: 1101 can only be 1 + 100 + 1000
 * in the chain of the flag tests. Rotations have cases of their own, because angles whole turns
 * apart stand for the same rotation and a bake must still give a curve without jumps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/animation/kfcurve/KFCurveChannelNodeTestSupport.h"
#include "vuvuvu/animation/FbxAnimationSettings.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"

namespace vuvuvu::testing {
namespace {

using Node = KFCurveChannelNode;
using ChannelMergeTest = KFCurveTest;

// Start lies above stop, so the pair describes a span that holds no time at all. The stop is
// -INT64_MAX rather than INT64_MIN, which keeps the two values exact negatives of each other.
constexpr FbxTimeValue kNoSpanStart(INT64_MAX);
constexpr FbxTimeValue kNoSpanStop(-INT64_MAX);

// Values are double here although the curves are filled with floats, so a comparison needs a
// tolerance unless the number is exact in both.
struct Key {
    double seconds;
    double value;
};

std::vector<Key> KeysOf(const KFCurve& curve) {
    std::vector<Key> keys;
    for (int32_t i = 0; i < curve.CountKeys(); ++i) {
        keys.push_back({curve.GetKeyTime(i).Seconds(), curve.GetKeyValue(i)});
    }
    return keys;
}

// The size check comes first because the loop indexes keys by the position in expected; a shorter
// curve would be read past its end. ASSERT_EQ leaves this helper alone, so the calling test goes
// on after a wrong count. Times are held to 1e-9 s, values to the wider tolerance, which callers
// raise when angles have passed through matrices.
void ExpectKeys(const KFCurve& curve, std::initializer_list<Key> expected, double tolerance = 1e-4) {
    const std::vector<Key> keys = KeysOf(curve);
    ASSERT_EQ(keys.size(), expected.size());
    size_t i = 0;
    for (const Key& key : expected) {
        EXPECT_NEAR(keys[i].seconds, key.seconds, 1e-9) << "key " << i;
        EXPECT_NEAR(keys[i].value, key.value, tolerance) << "key " << i;
        ++i;
    }
}

// A leaf of the layer type whose keys are (time, value) pairs, linear; a
// single number makes a keyless curve with that static value.
KFCurveChannelNodeOwned LinearLeaf(int32_t layerType, std::initializer_list<Key> keys, int32_t layerId = 0) {
    KFCurveChannelNodeOwned node = Leaf("X", {}, layerId);
    std::vector<KeySpec> specs;
    // The interpolation is given explicitly, since several tests sample between two keys: with {0,
    // 0} and {10, 10} the value at 4 s has to be 4.
    for (const Key& key : keys) specs.push_back({key.seconds, static_cast<float>(key.value), kLinear});
    FillCurve(*node->Curve(), specs);
    node->SetLayerType(layerType);
    return node;
}

// Appends a layer at the end of the chain, so calls stack layers in the order they are made. With
// no keys the curve yields staticValue at any time, which makes a constant layer. Walking to the
// tail matters: CreateLayerAfter on a node that already has a next layer pushes that layer out of
// the chain.
Node* AddLayer(Node* base, int32_t id, int32_t layerType, std::initializer_list<Key> keys,
               double staticValue) {
    Node* layer = base;
    while (layer->NextLayer()) layer = layer->NextLayer();
    layer = layer->CreateLayerAfter(id);
    layer->SetLayerType(layerType);
    std::vector<KeySpec> specs;
    for (const Key& key : keys) specs.push_back({key.seconds, static_cast<float>(key.value), kLinear});
    KFCurve* curve = layer->Curve() ? layer->Curve() : nullptr;
    // A layer whose node carries no curve of its own takes neither keys nor static value, without
    // a failure; the tests here call this on leaves, whose layers do have one.
    if (curve) {
        FillCurve(*curve, specs);
        curve->SetStaticValue(static_cast<float>(staticValue));
    }
    return layer;
}

TEST_F(ChannelMergeTest, BakeSamplesTheBlendedChainAtEveryPeriodUpToTheFirstSampleAfterStop) {
    // The base climbs 1 per second and stays at 10 after 10 s.
    struct Case {
        const char* what;
        int32_t baseType;
        int32_t layerType;
        double layerValue;
        std::initializer_list<Key> expected;
    };
    // With a span of 0 to 10 s and a period of 4 s the samples fall at 0, 4, 8 and 12. The base
    // holds 10 at 12 s, so the last key is 10 + 2 = 12 when adding and 10 x 2 = 20 when
    // multiplying. In the third case the base's own type is plain, and the layer's type decides
    // how the layer is applied.
    const Case cases[] = {
        {"additive", Node::eLayerAdditive, Node::eLayerAdditive, 2.0, {{0, 2}, {4, 6}, {8, 10}, {12, 12}}},
        {"multiplicative",
         Node::eLayerMultiplicative,
         Node::eLayerMultiplicative,
         2.0,
         {{0, 0}, {4, 8}, {8, 16}, {12, 20}}},
        {"plain base, multiplied by 0",
         Node::eLayerPlain,
         Node::eLayerMultiplicative,
         0.0,
         {{0, 0}, {4, 0}, {8, 0}, {12, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KFCurveChannelNodeOwned node = LinearLeaf(c.baseType, {{0, 0}, {10, 10}});
        AddLayer(node.get(), 1, c.layerType, {}, c.layerValue);
        // Arguments in order: the base, the layer ids (null for the whole chain), the id of the
        // target layer, the flags, start, stop and period, a destination, a reference, and whether
        // the time warp applies. Here the base is also the target, so its two keys give way to the
        // samples.
        Node::MergeLayersAndTimeWarp(node.get(), nullptr, 0, Node::eMergeReplaceTargetCurves, At(0), At(10),
                                     At(4), nullptr, nullptr, true);
        ExpectKeys(*node->Curve(), c.expected);
        // The layer stays; only flag 2 or 4 touches it.
        ASSERT_NE(node->NextLayer(), nullptr);
        EXPECT_DOUBLE_EQ(node->NextLayer()->Curve()->StaticValue(), c.layerValue);
    }

    // The constant chains of the edge cases: 10 + 2 and 10 x 2 at every sample.
    for (int32_t type : {Node::eLayerAdditive, Node::eLayerMultiplicative}) {
        // The stop falls exactly on a sample this time. Sampling still goes one period further, so
        // a span of 3 s at 1 s gives five keys, the last at 4 s.
        KFCurveChannelNodeOwned node = LinearLeaf(type, {{0, 10}, {3, 10}});
        AddLayer(node.get(), 1, type, {}, 2.0);
        Node::MergeLayersAndTimeWarp(node.get(), nullptr, 0, Node::eMergeReplaceTargetCurves, At(0), At(3),
                                     At(1), nullptr, nullptr, true);
        const double expected = type == Node::eLayerAdditive ? 12.0 : 20.0;
        ExpectKeys(*node->Curve(),
                   {{0, expected}, {1, expected}, {2, expected}, {3, expected}, {4, expected}});
    }
}

TEST_F(ChannelMergeTest, BakeReadsTheChainThroughTheTimeWarpAndKeysAtTheUnwarpedTimes) {
    KFCurveChannelNodeOwned node = LinearLeaf(Node::eLayerAdditive, {{0, 0}, {100, 100}});
    AddLayer(node.get(), 1, Node::eLayerAdditive, {}, 1.0);
    // The warp's value is the evaluation time in seconds: twice the time, plus 1.
    KFCurveChannelNodeOwned warp = LinearLeaf(Node::eLayerPlain, {{0, 1}, {10, 21}});
    // This count stands for the test's own handle. Without it the node's count would be the only
    // one, and whichever let go first would end a warp the other still points to.
    warp->AddReference();
    node->SetTimeWarpNode(warp.get());

    for (bool apply : {true, false}) {
        SCOPED_TRACE(apply);
        // A new destination for each pass, so the second result can't be mistaken for keys left by
        // the first. With flags 0 it is the one place the bake writes to.
        KFCurveChannelNodeOwned destination = Leaf("X", {});
        Node::MergeLayersAndTimeWarp(node.get(), nullptr, 0, 0, At(0), At(2), At(1), destination.get(),
                                     nullptr, apply);
        if (apply) {
            // Traced at 1 s: the warp gives 1 + 2 x 1 = 3, the chain at 3 s gives 3 + 1 = 4, and
            // the key is stored at 1 s, not at 3 s. Without the warp the chain is read at 1 s and
            // gives 1 + 1 = 2.
            ExpectKeys(*destination->Curve(), {{0, 2}, {1, 4}, {2, 6}, {3, 8}});
        } else {
            ExpectKeys(*destination->Curve(), {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
        }
        // Without flags the chain itself is left as it was.
        EXPECT_EQ(node->Curve()->CountKeys(), 2);
        EXPECT_NE(node->NextLayer(), nullptr);
    }
}

TEST_F(ChannelMergeTest, AccumulateLayersBlendsTheListedLayersOnly) {
    KFCurveChannelNodeOwned node = LinearLeaf(Node::eLayerAdditive, {{0, 1}});
    AddLayer(node.get(), 1, Node::eLayerAdditive, {}, 10.0);
    AddLayer(node.get(), 2, Node::eLayerAdditive, {}, 100.0);
    struct Case {
        std::vector<int32_t> ids;
        bool all;
        int32_t position;
        double expected;
    };
    // The layers hold 1, 10 and 100, so the digits of a sum name the layers in it. The position is
    // the index in the id list where reading starts: {0, 2} from 0 gives 101, from 1 just 100. Ids
    // that no layer has, such as -1, 3 and 5, add nothing, and if none match the value is 0.
    const Case cases[] = {
        {{}, true, 0, 111.0},      {{0, 2}, false, 0, 101.0}, {{1}, false, 0, 10.0},
        {{0, 2}, false, 1, 100.0}, {{3}, false, 0, 0.0},      {{-1, 1, 5}, false, 0, 10.0},
    };
    for (const Case& c : cases) {
        FbxDynArray<int32_t> ids;
        for (int32_t id : c.ids) ids.Append(id);
        double value = 0.0;
        // A null list asks for the whole chain, which is why the first case passes nullptr instead
        // of its empty id list.
        Node::AccumulateLayers(node.get(), &value, 1, At(0), c.all ? nullptr : &ids, c.position, nullptr);
        EXPECT_DOUBLE_EQ(value, c.expected) << c.ids.size() << " ids from " << c.position;
    }
}

TEST_F(ChannelMergeTest, BakedEulerAnglesStayContinuousWithTheKeysBakedBefore) {
    // X turns 0, 170, 190, 300 degrees; the layer composes rotation matrices,
    // whose angles come back within a half turn (190 as -170, 300 as -60).
    KFCurveChannelNodeOwned node = Vector3Node(
        "Lcl Rotation", "Lcl Rotation", Node::eLayerEulerRotation,
        {{0, 0.0f, kLinear}, {1, 170.0f, kLinear}, {2, 190.0f, kLinear}, {3, 300.0f, kLinear}}, {}, {});
    // The new layer's curves are neutral, so it turns nothing; it is there to make the bake
    // compose two rotations instead of copying the angles of one.
    node->CreateLayerAfter(1);
    Node::MergeLayersAndTimeWarp(node.get(), nullptr, 0, Node::eMergeReplaceTargetCurves, At(0), At(3), At(1),
                                 nullptr, nullptr, true);
    // Each sample is brought near the key baked just before it. At 2 s the angle -170 is 340 away
    // from the previous 170, and one turn more makes it 190; at 3 s -60 becomes 300 in the same
    // way. The sample at 4 s lies past the last key and holds 300.
    ExpectKeys(*node->ChildAt(0)->Curve(), {{0, 0}, {1, 170}, {2, 190}, {3, 300}, {4, 300}}, 1e-3);
    // Y and Z are checked as well because the same rotation can also be written with both of them
    // near a half turn; a curve that switched to that form would jump on these axes.
    for (int32_t axis : {1, 2}) {
        for (const Key& key : KeysOf(*node->ChildAt(axis)->Curve())) EXPECT_NEAR(key.value, 0.0, 1e-3);
    }

    // The same node filtered against its previous key: a flipped triple comes
    // back as the angles nearest that key.
    KFCurveChannelNodeOwned baked =
        Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, {{0, 350.0f, kLinear}},
                    {{0, 0.0f, kLinear}}, {{0, 0.0f, kLinear}});
    // The other form of a triple is X and Z moved by a half turn and Y mirrored to 180 - Y. So X
    // becomes 180 + 180 = 360, the choice next to 350 where 0 would be 350 away, Y becomes 180 -
    // 180 = 0, and Z becomes 190 - 180 = 10. The call reads and writes the same array, so input
    // and output may overlap.
    double angles[3] = {180.0, 180.0, 190.0};  // the rotation of (0, 0, 10), flipped
    Node::FilterEulerAgainstPreviousKey(*baked, angles, angles, At(1));
    EXPECT_NEAR(angles[0], 360.0, 1e-9);
    EXPECT_NEAR(angles[1], 0.0, 1e-9);
    EXPECT_NEAR(angles[2], 10.0, 1e-9);
}

TEST_F(ChannelMergeTest, EulerWrapOffsetsGivesTheTurnsTowardsTheReference) {
    KFCurveChannelNodeOwned node = Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, {}, {}, {});
    struct Case {
        double angles[3];
        double reference[3];
        double offsets[3];
        bool flipped;
    };
    // An offset is the number of whole turns, in degrees, that brings an angle closest to its
    // reference. For 0 against 350 that is 360, leaving 10; for 0 against -190 it is -360, leaving
    // 170. In the flipped case the offset for Y is added to the negated angle, -170 + 180 = 10,
    // while X and Z take theirs directly, 10 - 180 = -170.
    const Case cases[] = {
        {{0, 0, 0}, {350, 0, 0}, {360, 0, 0}, false},
        // An exact half turn is not rounded up, either way.
        {{0, 0, 0}, {180, 0, 0}, {0, 0, 0}, false},
        {{0, 0, 0}, {-190, 0, 0}, {-360, 0, 0}, false},
        {{10, 20, 30}, {10 + 720, 20 - 360, 30}, {720, -360, 0}, false},
        // (10, 170, 10) is the rotation (190, 10, 190): a half turn more on X
        // and Z, Y mirrored.
        {{10, 170, 10}, {-170, 10, -170}, {-180, 180, -180}, true},
    };
    for (const Case& c : cases) {
        // Filled with -1, which no case expects, so an axis the call fails to write shows up even
        // where the right offset is 0.
        double offsets[3] = {-1, -1, -1};
        EXPECT_EQ(Node::EulerWrapOffsets(*node, offsets, c.angles, c.reference), c.flipped);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(offsets[k], c.offsets[k]) << "reference " << c.reference[0] << " axis " << k;
        }
    }
}

TEST_F(ChannelMergeTest, FlagsRemoveClearOrReplaceTheLayers) {
    // Base: 1 per second over 0..6 s; layer 1 adds 100, layer 2 adds 1000.
    auto chain = [] {
        KFCurveChannelNodeOwned node =
            LinearLeaf(Node::eLayerAdditive, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
        AddLayer(node.get(), 1, Node::eLayerAdditive, {{0, 100}, {6, 100}}, 0.0);
        AddLayer(node.get(), 2, Node::eLayerAdditive, {}, 1000.0);
        return node;
    };

    {
        SCOPED_TRACE("2 and 16: every layer merged into the base, then gone");
        KFCurveChannelNodeOwned node = chain();
        const float red[3] = {1.0f, 0.0f, 0.0f};
        node->Curve()->SetColor(red);
        node->Curve()->SetTag(7);
        Node::MergeLayersAndTimeWarp(node.get(), nullptr, 0,
                                     Node::eMergeRemoveLayers | Node::eMergeReplaceTargetCurves, At(0), At(1),
                                     At(1), nullptr, nullptr, true);
        EXPECT_EQ(node->NextLayer(), nullptr);
        // The span ends at 1 s and the last sample is at 2 s, yet the base's keys from 3 to 6 s
        // are gone too: flag 16 replaces the curve's keys as a whole, not just those in the span.
        ExpectKeys(*node->Curve(), {{0, 1100}, {1, 1101}, {2, 1102}});
        // The colour and tag set above must outlive the exchange of keys. Green is checked because
        // it is 1 on a curve nobody coloured and 0 in this red.
        EXPECT_EQ(node->Curve()->Color()[1], 0.0f);
        EXPECT_EQ(node->Curve()->Tag(), 7);
    }
    {
        SCOPED_TRACE("2 with listed layers: layer 0 loses its keys, layer 2 leaves, layer 1 stays");
        KFCurveChannelNodeOwned node = chain();
        FbxDynArray<int32_t> ids;
        ids.Append(0);
        ids.Append(2);
        KFCurveChannelNodeOwned destination = Leaf("X", {});
        Node::MergeLayersAndTimeWarp(node.get(), &ids, 0, Node::eMergeRemoveLayers, At(0), At(1), At(1),
                                     destination.get(), nullptr, true);
        // The base is the head the other layers hang on, so it can't be unlinked and is emptied
        // instead. The blend of 0 and 2 was read before that, as the destination's keys below
        // show. No replace flag is set, so nothing is written back into the base.
        EXPECT_EQ(node->Curve()->CountKeys(), 0);
        ASSERT_NE(node->NextLayer(), nullptr);
        EXPECT_EQ(node->NextLayer()->LayerId(), 1);
        EXPECT_EQ(node->NextLayer()->NextLayer(), nullptr);
        ExpectKeys(*destination->Curve(), {{0, 1000}, {1, 1001}, {2, 1002}});
    }
    {
        SCOPED_TRACE("4: the merged layers are neutral in the span and keep their keys outside it");
        KFCurveChannelNodeOwned node = chain();
        FbxDynArray<int32_t> ids;
        ids.Append(1);
        Node::MergeLayersAndTimeWarp(node.get(), &ids, 0, Node::eMergeClearLayers, At(2), At(4), At(1),
                                     nullptr, nullptr, true);
        // For an additive layer neutral means 0. The layer had keys at 0 and 6 s only, so clearing
        // 2 to 4 s has to bend the curve inside the span while the values at both ends stay 100.
        // The base is neither listed nor replaced and keeps its seven keys.
        const KFCurve& layer = *node->NextLayer()->Curve();
        for (double t : {2.0, 3.0, 4.0}) EXPECT_NEAR(layer.ValueAtTime(At(t)), 0.0, 1e-4) << t;
        EXPECT_NEAR(layer.ValueAtTime(At(0)), 100.0, 1e-4);
        EXPECT_NEAR(layer.ValueAtTime(At(6)), 100.0, 1e-4);
        EXPECT_EQ(node->Curve()->CountKeys(), 7);
    }
    {
        SCOPED_TRACE("8: the base's keys in the span become the baked ones");
        KFCurveChannelNodeOwned node = chain();
        Node::MergeLayersAndTimeWarp(node.get(), nullptr, 0, Node::eMergeReplaceTargetSpan, At(2), At(4),
                                     At(1), nullptr, nullptr, true);
        // A bake over 2 to 4 s also samples 5 s, but the key there stays 5 instead of becoming
        // 1105. Only the keys inside the span are exchanged, with both borders counted in.
        ExpectKeys(*node->Curve(), {{0, 0}, {1, 1}, {2, 1102}, {3, 1103}, {4, 1104}, {5, 5}, {6, 6}});
    }
    {
        SCOPED_TRACE("16 on a new layer: it is made and takes the result");
        KFCurveChannelNodeOwned node = chain();
        KFCurveChannelNodeOwned destination = Leaf("X", {});
        // Start and stop are equal, which is still a span: it gives the sample at 0 s and the one
        // after the stop at 1 s. Layer 5 is not in the chain beforehand.
        Node::MergeLayersAndTimeWarp(node.get(), nullptr, 5, Node::eMergeReplaceTargetCurves, At(0), At(0),
                                     At(1), destination.get(), nullptr, true);
        Node* target = node->FindLayer(5);
        ASSERT_NE(target, nullptr);
        ExpectKeys(*target->Curve(), {{0, 1100}, {1, 1101}});
        // The destination got its own copy.
        ExpectKeys(*destination->Curve(), {{0, 1100}, {1, 1101}});
        EXPECT_NE(destination->Curve(), target->Curve());
    }
}

TEST_F(ChannelMergeTest, AnEmptySpanSamplesNothingButStillAppliesTheFlags) {
    struct Case {
        int32_t type;
        double base;
        double layer;
        double expected;
    };
    // The curves have no keys, so the blend of their static values, 10 + 2 or 3 x 2, is what must
    // end up on the base. If the layer went without this, its share of the result would be lost.
    for (const Case& c : {Case{Node::eLayerAdditive, 10, 2, 12}, Case{Node::eLayerMultiplicative, 1, 1, 1},
                          Case{Node::eLayerMultiplicative, 3, 2, 6}}) {
        KFCurveChannelNodeOwned node = LinearLeaf(c.type, {});
        node->Curve()->SetStaticValue(static_cast<float>(c.base));
        AddLayer(node.get(), 1, c.type, {}, c.layer);
        // The period is a usable one, so the reversed span alone is the reason that nothing gets
        // sampled.
        Node::MergeLayersAndTimeWarp(
            node.get(), nullptr, 0, Node::eMergeRemoveLayers | Node::eMergeReplaceTargetCurves, kNoSpanStart,
            kNoSpanStop, FbxAnimationSettings::AnimationMergePeriod(), nullptr, nullptr, true);
        EXPECT_EQ(node->NextLayer(), nullptr);
        EXPECT_EQ(node->Curve()->CountKeys(), 0);
        EXPECT_DOUBLE_EQ(node->Curve()->StaticValue(), c.expected);
    }

    // A period below one tick, or more samples than a curve holds, samples nothing too.
    for (FbxTimeValue period : {FbxTimeValue(0), FbxTimeValue(-5)}) {
        KFCurveChannelNodeOwned node = LinearLeaf(Node::eLayerAdditive, {{0, 1}, {1, 2}});
        Node::MergeLayersAndTimeWarp(node.get(), nullptr, 0, Node::eMergeReplaceTargetCurves, At(0), At(1),
                                     period, nullptr, nullptr, true);
        EXPECT_EQ(node->Curve()->CountKeys(), 0);
    }
    KFCurveChannelNodeOwned node = LinearLeaf(Node::eLayerAdditive, {{0, 1}, {1, 2}});
    // Stop minus start is 2 x INT64_MAX ticks here, more than a signed 64-bit number holds, so a
    // sample count taken by plain subtraction would overflow.
    Node::MergeLayersAndTimeWarp(node.get(), nullptr, 0, Node::eMergeReplaceTargetCurves,
                                 FbxTimeValue(-INT64_MAX), FbxTimeValue(INT64_MAX), FbxTimeValue(1), nullptr,
                                 nullptr, true);
    EXPECT_EQ(node->Curve()->CountKeys(), 0);
}

TEST_F(ChannelMergeTest, AReferenceBakesTheTargetValueThatMakesTheChainReproduceIt) {
    struct Case {
        int32_t type;
        double base;
        double above;
        double reference;
        double expected;
    };
    // The target is layer 1, between the base and the layer above. Adding, it needs 30 - 10 - 5 =
    // 15; multiplying, 30 / (2 x 5) = 3. When the other layers multiply to 0 no value can reach
    // the reference, and the result is 0 instead of a division by zero.
    for (const Case& c :
         {Case{Node::eLayerAdditive, 10, 5, 30, 15}, Case{Node::eLayerMultiplicative, 2, 5, 30, 3},
          Case{Node::eLayerMultiplicative, 2, 0, 30, 0}}) {
        KFCurveChannelNodeOwned node = LinearLeaf(c.type, {{0, c.base}});
        // The target's own value of 0 must stay out of the sum: if it counted in the multiplied
        // chain, 2 x 0 x 5 would be 0 and the answer 3 could not come out.
        AddLayer(node.get(), 1, c.type, {}, 0.0);
        AddLayer(node.get(), 2, c.type, {}, c.above);
        KFCurveChannelNodeOwned reference = LinearLeaf(c.type, {{0, c.reference}, {1, c.reference}}, 1);
        Node::MergeLayersAndTimeWarp(node.get(), nullptr, 1, Node::eMergeReplaceTargetCurves, At(0), At(1),
                                     At(1), nullptr, reference.get(), true);
        ExpectKeys(*node->FindLayer(1)->Curve(), {{0, c.expected}, {1, c.expected}, {2, c.expected}});
        double value = 0.0;
        node->Evaluate(&value, 1, At(1), nullptr, false);
        // Blending the chain again must give the reference back, except where a factor of 0 above
        // the target holds the product at 0.
        if (c.above != 0) {
            EXPECT_NEAR(value, c.reference, 1e-4);
        }
    }
}

TEST_F(ChannelMergeTest, ReplaceSpanKeepsRotationsContinuousAcrossTheSpan) {
    // Target X keyed every second; the source's keys at 1 and 2 s stand for
    // the same rotations, whole turns apart.
    struct Case {
        const char* what;
        std::initializer_list<KeySpec> target;
        std::initializer_list<KeySpec> source;
        std::initializer_list<Key> expected;
    };
    // First case: the source's -10 is lifted one turn to 350, next to the key 340 before the span,
    // and its 5 moves along to 365; 370 already lies close and stays. Second case: the source's
    // step from 10 to 380 is kept as it is, so the key after the span moves from 30 to 390 to go
    // on from 380.
    const Case cases[] = {
        {"source a turn below the keys before the span",
         {{0, 340.0f, kLinear}, {1, 350.0f, kLinear}, {2, 360.0f, kLinear}, {3, 370.0f, kLinear}},
         {{1, -10.0f, kLinear}, {2, 5.0f, kLinear}},
         {{0, 340}, {1, 350}, {2, 365}, {3, 370}}},
        {"source ends a turn above: the keys after the span follow",
         {{0, 0.0f, kLinear}, {1, 10.0f, kLinear}, {2, 20.0f, kLinear}, {3, 30.0f, kLinear}},
         {{1, 10.0f, kLinear}, {2, 380.0f, kLinear}},
         {{0, 0}, {1, 10}, {2, 380}, {3, 390}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KFCurveChannelNodeOwned target =
            Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, c.target, {}, {});
        KFCurveChannelNodeOwned source =
            Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, c.source, {}, {});
        Node::ReplaceSpanFrom(target.get(), source.get(), At(1), At(2), false, true, FbxTimeValue(0));
        ExpectKeys(*target->ChildAt(0)->Curve(), c.expected);
    }

    // Other nodes replace curve by curve, child by child.
    KFCurveChannelNodeOwned target =
        Vector3Node("T", "Lcl Translation", Node::eLayerPlain,
                    {{0, 0.0f, kLinear}, {1, 1.0f, kLinear}, {2, 2.0f, kLinear}}, {}, {});
    KFCurveChannelNodeOwned source =
        Vector3Node("T", "Lcl Translation", Node::eLayerPlain, {{1, 50.0f, kLinear}}, {}, {});
    // Start equals stop, and the key exactly at 1 s is still exchanged. The value 50 goes in
    // unchanged.
    Node::ReplaceSpanFrom(target.get(), source.get(), At(1), At(1), false, true, FbxTimeValue(0));
    ExpectKeys(*target->ChildAt(0)->Curve(), {{0, 0}, {1, 50}, {2, 2}});
}

TEST_F(ChannelMergeTest, AllKeysConstantNeedsKeysAndOnlyConstantOnes) {
    // Z has no keys, which does not spoil the answer as long as another child has some. The linear
    // key added on the layer below counts only when the second argument asks for layers.
    KFCurveChannelNodeOwned constant = Vector3Node("T", "Lcl Translation", Node::eLayerPlain,
                                                   {{0, 1.0f, kConstant}}, {{1, 2.0f, kConstant}}, {});
    EXPECT_TRUE(Node::AllKeysConstant(constant.get(), false));
    Node* layer = constant->CreateLayerAfter(1);
    FillCurve(*layer->ChildAt(2)->Curve(), {{0, 1.0f, kLinear}});
    EXPECT_TRUE(Node::AllKeysConstant(constant.get(), false));
    EXPECT_FALSE(Node::AllKeysConstant(constant.get(), true));

    // Without a single key the answer is false, so a caller can't take an empty tree for a stepped
    // one.
    KFCurveChannelNodeOwned empty = Vector3Node("T", "Lcl Translation", Node::eLayerPlain, {}, {}, {});
    EXPECT_FALSE(Node::AllKeysConstant(empty.get(), true));
}

// Pins the values the readers give when the test sets nothing itself. The double is compared
// exactly, which works because 0.25 has an exact binary form.
TEST_F(ChannelMergeTest, TheSettingsReadersFollow) {
    EXPECT_EQ(FbxAnimationSettings::AnimationMergePeriod().Ticks(), 4704000);
    EXPECT_EQ(FbxAnimationSettings::DefaultRotationFilterMode(), 2);
    EXPECT_EQ(FbxAnimationSettings::UnrollFilterPrecision(), 0.25);
    EXPECT_FALSE(FbxAnimationSettings::UnrollFilterStepCheck());
    EXPECT_TRUE(FbxAnimationSettings::ReduceKeysAfterRead());
}

}  // namespace
}  // namespace vuvuvu::testing
