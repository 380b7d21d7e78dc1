/*
 * Checks how the classic evaluator turns a node's properties, pivots, limits, targets and
 * animation layers into local values and into local and global matrices. Tests build small node
 * trees in a scene, evaluate them at chosen times, and compare with constants, with hand-computed
 * blends or with a second computation from the node's own transform steps. Results are saved by
 * the evaluator, so a test that changes something which sends no event must use a new time, force
 * the evaluation or forget the property. Matrices hold the axes in rows 0 to 2 and the translation
 * in row 3.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "tests/animation/AnimEvaluatorTestSupport.h"
#include "tests/support/FbxNodeTestSupport.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu::testing {
namespace {

// Expected matrices from anim_eval_expected.py (the textbook chain of a node's
// transforms, composed apart from the library).
constexpr double kPivotsCase[4][4] = {{1.29279414906, 1.51346976259, -0.195173168923, 0},
                                      {-0.53033008589, 0.818848533045, 2.83694150097, 0},
                                      {2.96896162868, -2.3760501135, 1.24082742778, 0},
                                      {0.399452197017, 2.61244164241, 0.140231369598, 1}};
// The parent used by the inherit type test: 30 degrees about Z with scaling (1, 2, 3) and
// translation 5 along X. Each axis row is the rotated axis times its own scale, so row 1 is 2 *
// (-0.5, 0.866).
constexpr double kParent[4][4] = {
    {0.866025403784, 0.5, 0, 0}, {-1, 1.73205080757, 0, 0}, {0, 0, 3, 0}, {5, 0, 0, 1}};
// Indexed by the inherit type value. The translation row is the same in all three, since the
// child's origin (1, 1, 0) always passes through the full parent matrix: x = 0.866 - 1 + 5 =
// 4.866. The types differ in where the parent's scale of 3 goes: along the child's own Z row,
// along the parent's Z column (-1.2856 becomes -3.8567), or nowhere.
constexpr double kChildByInheritType[3][4][4] = {
    // RrSs
    {{1.32682789634, 0.766044443119, -1.28557521937, 0},
     {-1, 1.73205080757, 0, 0},
     {1.67001119768, 0.96418141453, 2.29813332936, 0},
     {4.86602540378, 2.23205080757, 0, 1}},
    // RSrs
    {{1.32682789634, 0.766044443119, -3.85672565812, 0},
     {-1, 1.73205080757, 0, 0},
     {0.556670399226, 0.321393804843, 2.29813332936, 0},
     {4.86602540378, 2.23205080757, 0, 1}},
    // Rrs
    {{1.32682789634, 0.766044443119, -1.28557521937, 0},
     {-0.5, 0.866025403784, 0, 0},
     {0.556670399226, 0.321393804843, 0.766044443119, 0},
     {4.86602540378, 2.23205080757, 0, 1}},
};

using ClassicEvaluatorTest = AnimEvaluatorTest;

TEST_F(ClassicEvaluatorTest, RegisteredAsTheSceneAndDefaultEvaluators) {
    FbxObject* evaluator = mScene->GetAnimationEvaluator();
    ASSERT_NE(evaluator, nullptr);
    EXPECT_TRUE(evaluator->RuntimeClassInherits(FbxAnimEvalClassic::ClassId));
    EXPECT_TRUE(evaluator->RuntimeClassInherits(FbxAnimEvaluator::ClassId));
    EXPECT_STREQ(evaluator->GetName(), "VuvUvuSceneEvaluator");
    // The evaluator belongs to the running scene and must not carry the flag that marks objects
    // for saving.
    EXPECT_FALSE(evaluator->HasObjectFlags(FbxObject::eSavable));
    EXPECT_TRUE(FbxObjectManager::FindClassByName("FbxAnimEvalClassic").Inherits(FbxAnimEvaluator::ClassId));
    FbxObject* fallback = mManager->GetDefaultEvaluator();
    ASSERT_NE(fallback, nullptr);
    // Asking again returns the same object, so the default evaluator is made at most once between
    // these calls.
    EXPECT_EQ(mManager->GetDefaultEvaluator(), fallback);
    EXPECT_NE(FbxAnimEvaluator::AsEvaluator(fallback), nullptr);
    EXPECT_EQ(FbxAnimEvalClassic::CreateInContainer(nullptr, "x"), nullptr);
}

// All pivot parts are non-zero and the order is not the default, so a step that is left out or
// composed in the wrong place changes the matrix.
TEST_F(ClassicEvaluatorTest, PivotsPreAndPostRotationAndRotationOrderComposeTheTextbookChain) {
    FbxNode* node = AddNode("node");
    SetVector(node->LclTranslation, 1.0, 2.0, 3.0);
    SetVector(node->LclRotation, 30.0, 45.0, 60.0);
    SetVector(node->LclScaling, 2.0, 3.0, 4.0);
    node->SetPivotRotationOffset(kSource, FbxVec4(1.0, 0.0, 0.5, 0.0));
    node->SetPivotRotationPivot(kSource, FbxVec4(0.0, 1.0, 0.0, 0.0));
    node->SetPivotScalingOffset(kSource, FbxVec4(0.0, 0.0, 1.0, 0.0));
    node->SetPivotScalingPivot(kSource, FbxVec4(1.0, 1.0, 1.0, 0.0));
    node->SetPivotPreRotation(kSource, FbxVec4(10.0, 0.0, 0.0, 0.0));
    node->SetPivotPostRotation(kSource, FbxVec4(0.0, 20.0, 0.0, 0.0));
    node->SetPivotRotationOrder(kSource, FbxRotationOrder::EulerXZY);
    // Pre- and post-rotation and the order take part while the rotation
    // limits are active; no axis is limited.
    node->ActivateRotationSettings(true);

    ExpectMatrix(node->EvaluateTransformAt(Seconds(0.0)).value(), kPivotsCase);
    // Below the root node, whose transform is the identity, local equals global.
    ExpectMatrix(node->EvaluateLocalTransformAt(Seconds(0.0)).value(), kPivotsCase);
    // The local rotation is the set of angles as entered. Pre-rotation, post-rotation and order
    // act when the matrix is built and must not leak into this value.
    ExpectVector(node->EvaluateLocalRotationAt(Seconds(0.0)).value(), 30.0, 45.0, 60.0);
}

TEST_F(ClassicEvaluatorTest, PivotSetOneIsUsedForItsEvaluationOnly) {
    FbxNode* node = AddNode("node");
    SetVector(node->LclTranslation, 1.0, 0.0, 0.0);
    node->SetPivotRotationOffset(kSource, FbxVec4(10.0, 0.0, 0.0, 0.0));
    node->SetPivotRotationOffset(FbxNodePivotSets::DestinationSet, FbxVec4(0.0, 20.0, 0.0, 0.0));
    const FbxAffineMatrix destination =
        node->EvaluateTransformAt(Seconds(0.0), FbxNodePivotSets::DestinationSet).value();
    // The destination set has its offset of 20 on Y and none on X, so x is the bare translation of
    // 1. An 11 here would mean that the source set was still in use.
    EXPECT_NEAR(destination.ElementAt(3, 0), 1.0, 1e-12);
    EXPECT_NEAR(destination.ElementAt(3, 1), 20.0, 1e-12);
    // The other pivot set is swapped in for one evaluation; afterwards the node's transform data
    // must hold the source set again, or later source evaluations would use the wrong pivots.
    ExpectVector(node->TransformData().RotationOffset(), 10.0, 0.0, 0.0);
    // Same time as before, so the last argument forces a fresh evaluation. The source offset then
    // gives x = 1 + 10 = 11.
    const FbxAffineMatrix source =
        node->EvaluateTransformAt(Seconds(0.0), FbxNodePivotSets::SourceSet, false, true).value();
    EXPECT_NEAR(source.ElementAt(3, 0), 11.0, 1e-12);
    EXPECT_NEAR(source.ElementAt(3, 1), 0.0, 1e-12);
}

TEST_F(ClassicEvaluatorTest, InheritTypesPassTheParentsRotationAndScalingAsNamed) {
    FbxNode* parent = AddNode("parent");
    SetVector(parent->LclTranslation, 5.0, 0.0, 0.0);
    SetVector(parent->LclRotation, 0.0, 0.0, 30.0);
    SetVector(parent->LclScaling, 1.0, 2.0, 3.0);
    FbxNode* child = AddNode("child", parent);
    SetVector(child->LclTranslation, 1.0, 1.0, 0.0);
    SetVector(child->LclRotation, 0.0, 40.0, 0.0);
    SetVector(child->LclScaling, 2.0, 1.0, 1.0);

    // The three types run on the same two nodes at the same time, so changing InheritType also has
    // to make the child's saved matrix stale.
    for (int32_t inheritType = 0; inheritType < 3; ++inheritType) {
        SCOPED_TRACE(inheritType);
        Set(child->InheritType, inheritType, FbxValueType::Enum);
        ExpectMatrix(parent->EvaluateTransformAt(Seconds(0.0)).value(), kParent);
        const FbxAffineMatrix global = child->EvaluateTransformAt(Seconds(0.0)).value();
        ExpectMatrix(global, kChildByInheritType[inheritType]);
        // The property is what the user sets, but the matrix is computed from the transform data,
        // so evaluation has to bring the value across.
        EXPECT_EQ(child->TransformData().InheritType(), inheritType);
        // The local matrix is the global one seen from the parent.
        FbxAffineMatrix parentGlobal;
        parentGlobal.Assign(&kParent[0][0]);
        const FbxAffineMatrix recomposed =
            parentGlobal.Multiply(child->EvaluateLocalTransformAt(Seconds(0.0)).value());
        // Compare answers 0 when the elements agree within the tolerance. The constants are
        // written to about 12 digits, hence 1e-9 and not an exact match.
        EXPECT_EQ(recomposed.Compare(global, 1e-9), 0);
    }
}

// A node's global matrix by its own transform steps, parents first: the parent's
// rotation is the one its Euler XYZ angles give, with the scaling divided out.
FbxAffineMatrix GlobalByOwnSteps(FbxNode& node) {
    // Serves as the reference for the evaluator: it saves nothing and climbs to the topmost node
    // by recursion, which is fine for the few generations used here.
    const FbxNodeTransformData& data = node.TransformData();
    const FbxAffineMatrix rotation = data.ComputeRotationMatrix(Read(node.LclRotation), false);
    FbxAffineMatrix scaling;
    scaling.ScaleRows(Read(node.LclScaling));
    // The translation is computed after rotation and scaling because it takes both: the pivots
    // shift the node by amounts that depend on them.
    const FbxVec4 translation = data.ComputeTranslation(Read(node.LclTranslation), rotation, scaling);
    FbxNode* parent = node.GetParent();
    // A node without a parent ends the recursion; its local composition is already global.
    if (!parent) return data.ComposeTransform(translation, rotation, scaling);
    const FbxAffineMatrix parentGlobal = GlobalByOwnSteps(*parent);
    FbxAffineMatrix parentRotation;
    // Rebuilding the rotation from the extracted angles removes scale and shear from the parent
    // matrix. The result is a pure rotation even where the angles are badly determined, as near
    // the lock.
    parentRotation.SetEulerXYZ(parentGlobal.ExtractRotation());
    // With the parent's global matrix seen as rotation times the rest, multiplying by the inverse
    // rotation leaves that rest: the parent's scaling and shear.
    const FbxAffineMatrix scaleShear = parentRotation.Inverse().Multiply(parentGlobal);
    // The position goes through the full parent matrix, whereas rotation and scaling are joined
    // separately, because the inherit type decides how the parent's scaling reaches the child.
    return data.ComposeTransform(
        parentGlobal.TransformPoint(translation), parentRotation.Multiply(rotation),
        data.ComputeGlobalScaling(scaleShear, scaling, rotation, Read(parent->LclScaling)));
}

// Whatever the evaluator saves on the way, every node's global matrix is the one
// its own transform steps give, near the parent's gimbal lock as well.
TEST_F(ClassicEvaluatorTest, GlobalMatricesAreTheNodesOwnTransformSteps) {
    struct Case {
        const char* name;
        double parentRotation[3], parentScaling[3], childRotation[3];
        int32_t inheritType;
    };
    // At 89.99999 degrees about Y the cosine is about 1.7e-7, so X and Z angles are hard to tell
    // apart and small errors grow. The other rows cover mirrored, uniform and non-uniform scaling,
    // and the last two repeat the lock with the other inherit types.
    const Case cases[] = {
        {"near the lock", {0, 89.99999, 20}, {1, 1, 1}, {10, 0, 0}, 0},
        {"at the lock", {15, 90, 20}, {2, 2, 2}, {10, 5, 0}, 0},
        {"below the lock", {5, -89.9, 30}, {1, 1, 1}, {10, 20, 30}, 0},
        {"uniform scaling", {30, 45, 60}, {2, 2, 2}, {10, 20, 30}, 0},
        {"left-handed", {30, 45, 60}, {-1, 2, 2}, {10, 20, 30}, 0},
        {"non-uniform scaling", {30, 45, 60}, {1, 2, 3}, {10, 20, 30}, 0},
        {"near the lock, RSrs", {0, 89.99999, 20}, {1, 2, 3}, {10, 0, 0}, 1},
        {"near the lock, Rrs", {0, 89.99999, 20}, {1, 2, 3}, {10, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three generations: the grandchild sees its parent's inherited rotation and shear.
        FbxNode* parent = AddNode("parent");
        FbxNode* child = AddNode("child", parent);
        FbxNode* grandchild = AddNode("grandchild", child);
        SetVector(parent->LclTranslation, 1.0, 2.0, 3.0);
        SetVector(parent->LclRotation, c.parentRotation[0], c.parentRotation[1], c.parentRotation[2]);
        SetVector(parent->LclScaling, c.parentScaling[0], c.parentScaling[1], c.parentScaling[2]);
        SetVector(child->LclTranslation, 0.0, 4.0, 0.0);
        SetVector(child->LclRotation, c.childRotation[0], c.childRotation[1], c.childRotation[2]);
        SetVector(grandchild->LclTranslation, 2.0, 0.0, 1.0);
        SetVector(grandchild->LclRotation, 0.0, 0.0, 40.0);
        Set(child->InheritType, c.inheritType, FbxValueType::Enum);
        for (FbxNode* node : {parent, child, grandchild}) {
            // The evaluator runs first, so the reference computation reads the node's transform
            // data as that evaluation left it.
            const FbxAffineMatrix evaluated = node->EvaluateTransformAt(Seconds(0.0)).value();
            const FbxAffineMatrix expected = GlobalByOwnSteps(*node);
            // Starting at 1 keeps the bound from falling under 1e-12 for small matrices, while
            // larger elements widen it in proportion.
            double largest = 1.0;
            double difference = 0.0;
            for (int r = 0; r < 4; ++r) {
                for (int k = 0; k < 4; ++k) {
                    largest = std::max(largest, std::fabs(expected.ElementAt(r, k)));
                    difference =
                        std::max(difference, std::fabs(evaluated.ElementAt(r, k) - expected.ElementAt(r, k)));
                }
            }
            EXPECT_LE(difference, 1e-12 * largest) << node->GetName();
        }
        // Children are destroyed before their parents, so no node is reached through a parent that
        // is already gone, and the next case starts with fresh nodes.
        for (FbxNode* node : {grandchild, child, parent}) FbxObject::Destroy(node);
    }
}

TEST_F(ClassicEvaluatorTest, LimitsClampTheAnimatedValuesWhenActive) {
    FbxNode* node = AddNode("node");
    Animate(mBase, node->LclTranslation, {5.0, -5.0, 0.5});
    Animate(mBase, node->LclScaling, {0.1, 9.0, 1.0});
    SetVector(node->LclRotation, 0.0, 0.0, 30.0);
    FbxTransformLimits& translation = node->TranslationLimits();
    translation.SetMin(FbxVec4(0.0, 0.0, 0.0, 0.0));
    translation.SetMax(FbxVec4(1.0, 1.0, 1.0, 0.0));
    // Limits are switched per axis and per side. X has both, so 5 becomes 1; Y has a minimum, so
    // -5 becomes 0; Z has neither and keeps 0.5.
    translation.SetMinActive(true, true, false);
    translation.SetMaxActive(true, false, false);
    FbxTransformLimits& scaling = node->ScalingLimits();
    scaling.SetMin(FbxVec4(0.5, 0.5, 0.5, 0.0));
    scaling.SetMax(FbxVec4(2.0, 2.0, 2.0, 0.0));
    scaling.SetMinActive(true, true, true);
    scaling.SetMaxActive(true, true, true);

    // Inactive limits leave the values.
    ExpectVector(node->EvaluateLocalTranslationAt(Seconds(0.0)).value(), 5.0, -5.0, 0.5);
    // Values at this same time were just evaluated without limits. Setting these properties must
    // invalidate them, or the unclamped numbers would come back.
    Set(node->TranslationActive, true, FbxValueType::Bool);
    Set(node->ScalingActive, true, FbxValueType::Bool);
    ExpectVector(node->EvaluateLocalTranslationAt(Seconds(0.0)).value(), 1.0, 0.0, 0.5);
    ExpectVector(node->EvaluateLocalScalingAt(Seconds(0.0)).value(), 0.5, 2.0, 1.0);
    // The limit has to act on the matrix as well as on the reported local value.
    EXPECT_NEAR(node->EvaluateTransformAt(Seconds(0.0)).value().ElementAt(3, 0), 1.0, 1e-12);

    // Rotation limits expressed in the rotation space of a pre-rotation of 90
    // about Z: 30 is -60 there, clamped to -45, which is 45 outside it.
    node->SetPivotPreRotation(kSource, FbxVec4(0.0, 0.0, 90.0, 0.0));
    FbxTransformLimits& rotation = node->RotationLimits();
    rotation.SetMin(FbxVec4(0.0, 0.0, -45.0, 0.0));
    rotation.SetMinActive(false, false, true);
    node->ActivateRotationSettings(true);
    // The space switch is still off, so the limit is compared with the plain angle: 30 is above
    // -45 and stays.
    ExpectVector(node->EvaluateLocalRotationAt(Seconds(0.0)).value(), 0.0, 0.0, 30.0);
    // The pivot setters send no property event: the state is forced.
    node->SetPivotRotationSpaceForLimitOnly(kSource, true);
    ExpectVector(
        node->EvaluateLocalRotationAt(Seconds(0.0), FbxNodePivotSets::SourceSet, false, true).value(), 0.0,
        0.0, 45.0);
}

// Aiming sets row 0 to the direction of the target. Row 1 follows the up vector and row 2 is their
// cross product, which is how the expected rows below can be worked out by hand.
TEST_F(ClassicEvaluatorTest, LookAtTargetsAimTheXAxis) {
    FbxNode* node = AddNode("node");
    FbxNode* target = AddNode("target");
    SetVector(node->LclRotation, 0.0, 0.0, 10.0);
    ASSERT_TRUE(node->SetLookAtTarget(target));
    struct Case {
        double target[3];
        double postTarget[3];
        double rows[3][3];
    };
    const Case cases[] = {
        // Straight above, no up node: the up vector falls back to (0, 0, 1).
        {{0.0, 5.0, 0.0}, {0.0, 0.0, 0.0}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
        {{0.0, 0.0, 5.0}, {0.0, 0.0, 0.0}, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
        // Along X the aim is the identity; the post-target rotation applies first.
        {{5.0, 0.0, 0.0}, {0.0, 0.0, 90.0}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    };
    int32_t frame = 0;
    for (const Case& c : cases) {
        SetVector(target->LclTranslation, c.target[0], c.target[1], c.target[2]);
        node->SetPostTargetRotation(FbxVec4(c.postTarget[0], c.postTarget[1], c.postTarget[2], 0.0));
        // Every case moves on to its own second, so no matrix saved for an earlier target can
        // answer. The last argument asks for targets to be applied.
        const FbxAffineMatrix aimed =
            node->EvaluateTransformAt(Seconds(++frame), FbxNodePivotSets::SourceSet, true).value();
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(aimed.ElementAt(r, k), c.rows[r][k], 1e-12) << frame;
        }
    }
    // Without apply targets the node keeps its own rotation.
    const FbxAffineMatrix own =
        node->EvaluateTransformAt(Seconds(10.0), FbxNodePivotSets::SourceSet, false, true).value();
    // The node's own rotation is 10 degrees about Z, so its X axis has a Y part of sin 10, about
    // 0.17. Any aimed result would differ.
    EXPECT_NEAR(own.ElementAt(0, 1), std::sin(10.0 * std::numbers::pi / 180.0), 1e-12);
    // A target at the node's own place gives no direction to aim along.
    SetVector(target->LclTranslation, 0.0, 0.0, 0.0);
    const FbxAffineMatrix same =
        node->EvaluateTransformAt(Seconds(11.0), FbxNodePivotSets::SourceSet, true).value();
    // The direction has zero length and cannot be normalized, so the node falls back to its own
    // rotation. Dividing by that length would fill the matrix with NaN, which the next check looks
    // for.
    EXPECT_NEAR(same.ElementAt(0, 1), std::sin(10.0 * std::numbers::pi / 180.0), 1e-12);
    EXPECT_FALSE(std::isnan(same.ElementAt(1, 1)));

    // An up-vector node decides the second axis.
    FbxNode* up = AddNode("up");
    SetVector(up->LclTranslation, 0.0, 0.0, -3.0);
    ASSERT_TRUE(node->SetUpVectorTarget(up));
    SetVector(target->LclTranslation, 5.0, 0.0, 0.0);
    // Clears the 90 degrees left by the last case; otherwise they would be turned into the axes
    // checked below.
    node->SetPostTargetRotation(FbxVec4());
    const FbxAffineMatrix upAimed =
        node->EvaluateTransformAt(Seconds(12.0), FbxNodePivotSets::SourceSet, true).value();
    // The up node lies at -Z, so row 1 becomes (0, 0, -1), and row 2 is (1, 0, 0) x (0, 0, -1) =
    // (0, 1, 0).
    const double rows[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(upAimed.ElementAt(r, k), rows[r][k], 1e-12);
    }
}

// Blending over layers: a base layer writes its values, each later layer
// blends in by its mode, weight and accumulation modes.
TEST_F(ClassicEvaluatorTest, TheFirstLayerIsWrittenAndLaterLayersBlendByMode) {
    FbxNode* node = AddNode("node");
    // This static value is large on purpose: if the first layer were added to it, the result would
    // be 101 and not 1.
    SetVector(node->LclTranslation, 100.0, 100.0, 100.0);
    Animate(mBase, node->LclTranslation, {1.0, 2.0, 3.0});
    Animate(mBase, node->LclRotation, {0.0, 0.0, 30.0});
    Animate(mBase, node->LclScaling, {2.0, -3.0, 1.0});
    ExpectVector(node->EvaluateLocalTranslationAt(Seconds(0.0)).value(), 1.0, 2.0, 3.0);
    ExpectVector(node->EvaluateLocalRotationAt(Seconds(0.0)).value(), 0.0, 0.0, 30.0);
    ExpectVector(node->EvaluateLocalScalingAt(Seconds(0.0)).value(), 2.0, -3.0, 1.0);

    FbxAnimLayer* upper = AddLayer("upper");
    Animate(upper, node->LclTranslation, {10.0, 10.0, 10.0});
    Animate(upper, node->LclRotation, {0.0, 0.0, 60.0});
    Animate(upper, node->LclScaling, {2.0, -2.0, 0.5});
    // The weight is a percentage. The two accumulation settings say how rotation and scale are
    // joined; translation does not depend on them.
    struct Case {
        const char* name;
        int32_t mode;
        double weight;
        int32_t rotationAccumulation;
        int32_t scaleAccumulation;
        double t[3], r[3], s[3];
    };
    // For translation X, base 1 and upper 10: additive at 50 gives 1 + 5 = 6, override at 50 gives
    // 5 without any base share, and pass-through at 25 gives 0.75 + 2.5 = 3.25. Scales in mode 0
    // multiply as powers of their magnitudes, so additive half on Y is 3 * sqrt(2) = 4.2426 and
    // the sign is lost. In mode 1 they add and keep it: -3 + 0.5 * -2 = -4.
    const Case cases[] = {
        {"additive half", 0, 50.0, 0, 0, {6, 7, 8}, {0, 0, 60}, {2.8284271247, 4.2426406871, 0.7071067812}},
        {"additive full", 0, 100.0, 0, 0, {11, 12, 13}, {0, 0, 90}, {4, 6, 0.5}},
        {"override full", 1, 100.0, 0, 0, {10, 10, 10}, {0, 0, 60}, {2, 2, 0.5}},
        {"override half", 1, 50.0, 0, 0, {5, 5, 5}, {0, 0, 30}, {1.4142135624, 1.4142135624, 0.7071067812}},
        {"pass-through quarter",
         2,
         25.0,
         0,
         0,
         {3.25, 4, 4.75},
         {0, 0, 37.5},
         {2, 2.7108060108, 0.8408964153}},
        {"by channel, added scales", 0, 50.0, 1, 1, {6, 7, 8}, {0, 0, 60}, {3, -4, 1.25}},
        {"pass-through by channel", 2, 25.0, 1, 1, {3.25, 4, 4.75}, {0, 0, 37.5}, {2, -2.75, 0.875}},
    };
    int32_t frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(upper->BlendModeProperty, c.mode, FbxValueType::Enum);
        Set(upper->Weight, c.weight, FbxValueType::Number);
        Set(upper->RotationAccumulationModeProperty, c.rotationAccumulation, FbxValueType::Enum);
        Set(upper->ScaleAccumulationModeProperty, c.scaleAccumulation, FbxValueType::Enum);
        // Layer properties send no event to the node: each case at its own time.
        const FbxTimeValue time = Seconds(++frame);
        ExpectVector(node->EvaluateLocalTranslationAt(time).value(), c.t[0], c.t[1], c.t[2]);
        // The expected roots are written to ten decimals, so they need a wider tolerance than the
        // exact sums of the translation.
        ExpectVector(node->EvaluateLocalRotationAt(time).value(), c.r[0], c.r[1], c.r[2], 1e-9);
        ExpectVector(node->EvaluateLocalScalingAt(time).value(), c.s[0], c.s[1], c.s[2], 1e-9);
    }

    // A muted layer changes nothing; so does a layer holding nothing.
    Set(upper->Mute, true, FbxValueType::Bool);
    // This layer stays in the stack for the rest of the test, so the later checks also run with a
    // layer that has no curve nodes.
    AddLayer("empty");
    ExpectVector(node->EvaluateLocalTranslationAt(Seconds(20.0)).value(), 1.0, 2.0, 3.0);
    ExpectVector(node->EvaluateLocalScalingAt(Seconds(20.0)).value(), 2.0, -3.0, 1.0);
    Set(upper->Mute, false, FbxValueType::Bool);

    // The bypass bit of the transform properties' value type makes an additive
    // layer override them.
    Set(upper->BlendModeProperty, 0, FbxValueType::Enum);
    // The last case left pass-through, weight 25 and both accumulation modes at 1. They are reset
    // so that the bypass alone can explain an override.
    Set(upper->Weight, 100.0, FbxValueType::Number);
    Set(upper->RotationAccumulationModeProperty, 0, FbxValueType::Enum);
    Set(upper->ScaleAccumulationModeProperty, 0, FbxValueType::Enum);
    // The bypass is stored per value type, so setting the Vector bit helps only if the transform
    // properties report that type.
    ASSERT_EQ(node->LclTranslation.GetValueType(), FbxValueType::Vector);
    upper->SetBlendModeBypass(static_cast<int32_t>(FbxValueType::Vector), true);
    // A plain additive layer at full weight would give 11, 12 and 13. The scale checks show the
    // same, again with the sign of -2 dropped.
    ExpectVector(node->EvaluateLocalTranslationAt(Seconds(21.0)).value(), 10.0, 10.0, 10.0);
    ExpectVector(node->EvaluateLocalScalingAt(Seconds(21.0)).value(), 2.0, 2.0, 0.5);
    upper->SetBlendModeBypass(static_cast<int32_t>(FbxValueType::Vector), false);

    // An animated weight: its curve on the layer replaces the static weight.
    FbxAnimCurveNode* weight = upper->AddCurveNodeForProperty(upper->Weight);
    ASSERT_NE(weight, nullptr);
    // The weight runs from 0 to 100 within a second: at 0.5 s half of 10 is added to the base, 1 +
    // 5 = 6, and at 0.25 s a quarter, 1 + 2.5 = 3.5. The static weight of 100 would give 11 at
    // both times.
    weight->AttachCurve(LinearCurve(0.0, 100.0), 0);
    ExpectVector(node->EvaluateLocalTranslationAt(Seconds(0.5)).value(), 6.0, 7.0, 8.0);
    ExpectVector(node->EvaluateLocalTranslationAt(Seconds(0.25)).value(), 3.5, 4.5, 5.5);
}

// Single-axis rotations are the same rotation in every order, and so is what
// blending them by layer makes: the angles of each order must describe it.
TEST_F(ClassicEvaluatorTest, RotationsBlendByLayerAsTheSameRotationInEveryOrder) {
    FbxNode* node = AddNode("node");
    Animate(mBase, node->LclRotation, {30.0, 0.0, 0.0});
    FbxAnimLayer* upper = AddLayer("upper");
    Animate(upper, node->LclRotation, {0.0, 40.0, 0.0});
    Set(upper->Weight, 50.0, FbxValueType::Number);
    FbxAffineMatrix reference;
    for (int32_t order = FbxRotationOrder::EulerXYZ; order <= FbxRotationOrder::EulerZYX; ++order) {
        SCOPED_TRACE(order);
        // The setter sends no event, so the evaluation below is forced and also given a time of
        // its own for each order.
        node->SetPivotRotationOrder(kSource, order);
        const FbxVec4 angles =
            node->EvaluateLocalRotationAt(Seconds(order), FbxNodePivotSets::SourceSet, false, true).value();
        FbxAffineMatrix rotation;
        // The angles differ from order to order, so they are turned back into a matrix with the
        // same order before comparing. Adding the channels instead would give (30, 20, 0)
        // everywhere, which is a different rotation in each order and would not match.
        FbxRotationOrder(order).EulerToMatrix(rotation, angles);
        if (order == FbxRotationOrder::EulerXYZ) {
            // XYZ comes first in the loop and fills the reference that the other orders are
            // compared with.
            reference = rotation;
            // Half of 40 about Y joined to 30 about X: both axes turn.
            EXPECT_GT(std::fabs(angles[0]), 1.0);
            EXPECT_GT(std::fabs(angles[1]), 1.0);
        } else {
            EXPECT_EQ(rotation.Compare(reference, 1e-9), 0);
        }
    }
}

TEST_F(ClassicEvaluatorTest, AFirstCurveNodeOnALaterLayerBlendsOverTheStaticValue) {
    FbxNode* node = AddNode("node");
    SetVector(node->LclTranslation, 1.0, 2.0, 3.0);
    SetVector(node->LclScaling, 2.0, 2.0, 2.0);
    // Gives the base layer a curve node for rotation but none for translation or scaling, so for
    // those two the upper layer is the first that has something to say.
    Animate(mBase, node->LclRotation, {0.0, 0.0, 10.0});
    FbxAnimLayer* upper = AddLayer("upper");
    Animate(upper, node->LclTranslation, {10.0, 10.0, 10.0});
    Animate(upper, node->LclScaling, {3.0, 3.0, 3.0});
    // A later layer does not overwrite the static value as the base layer does: 1 + 10 = 11 for
    // translation, and 2 * 3 = 6 for scaling, which multiplies.
    ExpectVector(node->EvaluateLocalTranslationAt(Seconds(0.0)).value(), 11.0, 12.0, 13.0);
    ExpectVector(node->EvaluateLocalScalingAt(Seconds(0.0)).value(), 6.0, 6.0, 6.0);
    ExpectVector(node->EvaluateLocalRotationAt(Seconds(0.0)).value(), 0.0, 0.0, 10.0);
    // The largest time stands for no time: only static values.
    ExpectVector(node->EvaluateLocalTranslationAt(FbxTimeValue(FbxTimeValue::kInfinite)).value(), 1.0, 2.0,
                 3.0);
    // The curve would give 10 about Z; without a time the static rotation of 0 is the answer.
    ExpectVector(node->EvaluateLocalRotationAt(FbxTimeValue(FbxTimeValue::kInfinite)).value(), 0.0, 0.0, 0.0);
}

TEST_F(ClassicEvaluatorTest, PropertyValuesBlendFromNothingOverTheLayers) {
    FbxNode* node = AddNode("node");
    Set(node->Visibility, 0.75, FbxValueType::Number);
    FbxAnimEvaluator* evaluator = Evaluator();
    // Nothing animates the property yet, so its record holds the static value.
    EXPECT_EQ(evaluator->GetPropertyRecord(node->Visibility, Seconds(0.5)).values[0], 0.75);
    // The record for 0.5 s is saved. It has to be dropped before the curve node is added, since
    // the same time is asked again below.
    evaluator->ForgetProperty(node->Visibility);

    FbxAnimCurveNode* curveNode = mBase->AddCurveNodeForProperty(node->Visibility);
    curveNode->AttachCurve(LinearCurve(0.0, 1.0), 0);
    for (int32_t mode = 0; mode < 3; ++mode) {
        Set(mBase->BlendModeProperty, mode, FbxValueType::Enum);
        evaluator->ForgetProperty(node->Visibility);
        // The curve passes 0.5 at half a second, and all three modes agree because they start from
        // zero. If the static 0.75 took part, the additive mode would give 1.25.
        EXPECT_NEAR(evaluator->GetPropertyRecord(node->Visibility, Seconds(0.5)).values[0], 0.5, 1e-7)
            << mode;
    }
    Set(mBase->BlendModeProperty, 0, FbxValueType::Enum);
    Set(mBase->Weight, 50.0, FbxValueType::Number);
    evaluator->ForgetProperty(node->Visibility);
    // Half weight on a start of zero gives 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(evaluator->GetPropertyRecord(node->Visibility, Seconds(0.5)).values[0], 0.25, 1e-7);

    // Vectors blend per component; their record keeps three doubles.
    Animate(mBase, node->LclTranslation, {2.0, 4.0, 6.0});
    const AnimPropertyEvalRecord& translation =
        evaluator->GetPropertyRecord(node->LclTranslation, Seconds(0.5));
    EXPECT_EQ(translation.componentCount, 3);
    EXPECT_EQ(translation.valueType, FbxValueType::Vector);
    // The layer weight is still 50, so the third component 6 is halved to 3.
    EXPECT_NEAR(translation.values[2], 3.0, 1e-7);
}

TEST_F(ClassicEvaluatorTest, QuaternionHelpers) {
    // A quaternion holds half its turning angle, so 90 degrees about Z has sine and cosine of 45
    // degrees, both sqrt(0.5).
    const double half = std::sqrt(0.5);
    const FbxQuat quarterTurnZ(0.0, 0.0, half, half);
    // Raising to 0.5 halves the turn to 45 degrees; stored as the half angle, that is pi / 8.
    const FbxQuat eighth = FbxAnimEvalClassic::QuaternionPower(quarterTurnZ, 0.5);
    EXPECT_NEAR(eighth.Z(), std::sin(std::numbers::pi / 8.0), 1e-12);
    EXPECT_NEAR(eighth.W(), std::cos(std::numbers::pi / 8.0), 1e-12);
    const FbxQuat identity;
    // The identity has no axis to scale along, so it must come back exactly and not through a
    // division by a zero sine.
    EXPECT_EQ(FbxAnimEvalClassic::QuaternionPower(identity, 0.3).W(), 1.0);

    const FbxQuat mid = FbxAnimEvalClassic::QuaternionSlerp(identity, quarterTurnZ, 0.5);
    EXPECT_NEAR(mid.Z(), std::sin(std::numbers::pi / 8.0), 1e-12);
    EXPECT_NEAR(mid.W(), std::cos(std::numbers::pi / 8.0), 1e-12);
    // The same rotation written with the opposite sign takes the short way.
    const FbxQuat negated(0.0, 0.0, -half, -half);
    const FbxQuat shortWay = FbxAnimEvalClassic::QuaternionSlerp(identity, negated, 0.5);
    // Taken as written, the two ends lie 135 degrees apart and the midpoint would have a Z of
    // -sin(67.5 degrees). Turning the sign of one end first gives the short arc and the same
    // result as above.
    EXPECT_NEAR(shortWay.Z(), std::sin(std::numbers::pi / 8.0), 1e-12);
    // Nearly equal ends interpolate linearly.
    const FbxQuat close = FbxAnimEvalClassic::QuaternionSlerp(identity, identity, 0.25);
    // The angle between equal ends is zero, and the usual formula would divide by its sine.
    EXPECT_NEAR(close.W(), 1.0, 1e-15);
    // Opposite ends: from the identity straight to the other end.
    const FbxQuat opposite(0.0, 0.0, 0.0, -1.0);
    // Exactly opposite ends leave the direction of the arc undefined, so the end value is returned
    // whatever the fraction, here 0.3. It describes the same rotation as the identity.
    EXPECT_EQ(FbxAnimEvalClassic::QuaternionSlerp(identity, opposite, 0.3).W(), -1.0);
}

TEST_F(ClassicEvaluatorTest, ADeepHierarchyEvaluatesWithoutNesting) {
    // Deep enough that an evaluator calling itself once per ancestor would risk running out of
    // stack.
    constexpr int32_t kDepth = 20000;
    FbxNode* parent = nullptr;
    for (int32_t i = 0; i < kDepth; ++i) {
        FbxNode* node = AddNode("link", parent);
        SetVector(node->LclTranslation, 1.0, 0.0, 0.0);
        parent = node;
    }
    // Only the last node is asked, so none of its ancestors has a saved matrix yet and the whole
    // chain is worked out in this call. Each link adds 1 along X, which sums to the depth.
    EXPECT_NEAR(parent->EvaluateTransformAt(Seconds(0.0)).value().ElementAt(3, 0), kDepth, 1e-6);
    // Seen from its parent the node is still just 1 away, although both lie about 20000 from the
    // origin.
    EXPECT_NEAR(parent->EvaluateLocalTransformAt(Seconds(0.0)).value().ElementAt(3, 0), 1.0, 1e-9);
}

}  // namespace
}  // namespace vuvuvu::testing
