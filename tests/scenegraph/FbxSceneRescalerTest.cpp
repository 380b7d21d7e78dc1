/*
 * Exercises the conversion of a scene from one length unit to another: which nodes and curve nodes
 * the rescaler collects, and what ConvertScene then does to transforms, animation, limits, pivots,
 * skins, lights and cameras. The tests build a small tree with Under, drive properties with
 * Animate and compare values before and after. ConvertScene takes the target unit first and the
 * current unit third, and the factor is current over target, so centimetres to metres gives 0.01.
 * By default it scales the top-level transforms and their curves; the other quantities follow only
 * when their option is set.
 */
#include "vuvuvu/scenegraph/FbxSceneRescaler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxDocumentTestClasses.h"
#include "FbxSceneGraphTestSupport.h"
#include "FbxSceneTestClasses.h"
#include "tests/support/FbxMathExpect.h"
#include "tests/support/FbxNodeTestSupport.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

using testing::ExpectVec;
using testing::Read;
using testing::Write;

using testing_support::TestCurveNode;
using testing_support::TestEvaluator;
using testing_support::TestLayeredGeometry;
using CollectMode = FbxSceneRescaler::CollectMode;

// Inherit types as SetInheritType takes them. A node of type Rrs does not take on its parent's
// scaling, so a factor put on a top-level node does not reach its size; an RrSs node does take it
// on.
constexpr int32_t kRrSs = 0;
constexpr int32_t kRrs = 2;

// The property is looked up by exact name, which works for properties that have no member of their
// own on the class. The result is 0.0 if the read does not write a value.
double NumberOf(const FbxObject& object, const char* name) {
    double value = 0.0;
    object.RootProperty()
        .FindChildByName(name, FbxNameMatch::eExact)
        .GetValueTyped(&value, FbxValueType::Number);
    return value;
}

class FbxSceneRescalerTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        mScene = FbxScene::Create(mManager, "scene");
        ASSERT_TRUE(mScene->CreateAnimStack("Take", nullptr));
        // The scene makes its stacks of the stand-in class, not of the library's own.
        mStack = mScene->RootProperty().FindSourceObjectByName(
            FbxObjectFilter::ForClass(testing_support::TestAnimStack::ClassId), "Take", 0);
        ASSERT_NE(mStack, nullptr);
        // The first source of the new stack is taken to be its layer, and the cast does not check
        // this. Curve nodes go there unless a test names another layer.
        mLayer = static_cast<FbxCollection*>(mStack->GetSourceObject(0));
    }

    FbxNode* Under(FbxNode* parent, const char* name, int32_t inheritType = kRrSs) {
        FbxNode* node = FbxNode::CreateInContainer(mScene, name);
        parent->AddChild(node);
        node->SetInheritType(inheritType);
        return node;
    }
    // A curve node on the stack's layer driving the property.
    TestCurveNode* Animate(const FbxPropertyRef& property, std::vector<const char*> channels, double value,
                           std::vector<float> keys, FbxCollection* layer = nullptr) {
        // The curve node takes the property's name, and each of its channels receives the same
        // value and the same keys. It becomes a member of the layer and a source of the property,
        // which ties the animation to both.
        auto* curveNode = static_cast<TestCurveNode*>(
            mManager->CreateObjectOfClass(TestCurveNode::ClassId, property.GetNameText(), mScene));
        for (const char* channel : channels) curveNode->AddChannel(channel, value, keys);
        (layer ? layer : mLayer)->AttachMember(curveNode);
        property.ConnectSourceObject(curveNode, 0);
        return curveNode;
    }
    static std::vector<std::string> Names(const FbxDynArray<FbxNode*>& nodes) {
        std::vector<std::string> names;
        for (const FbxNode* node : nodes) names.push_back(node->GetName());
        return names;
    }

    FbxScene* mScene = nullptr;
    FbxObject* mStack = nullptr;
    FbxCollection* mLayer = nullptr;
};

TEST_F(FbxSceneRescalerTest, EachModeTakesItsNodesAndTheirCurveNodes) {
    // Below a are a1 (Rrs) with a11 (Rrs), and a2 (RrSs) with a21 (Rrs). Below b is a mesh node,
    // hidden (Rrs), with one Rrs child. Translation is animated on a and scaling on a1, so each
    // mode can be told by the curve nodes it finds as well as by its nodes.
    FbxNode* root = mScene->GetRootNode();
    FbxNode* a = Under(root, "a");
    FbxNode* a1 = Under(a, "a1", kRrs);
    Under(a1, "a11", kRrs);
    FbxNode* a2 = Under(a, "a2", kRrSs);
    Under(a2, "a21", kRrs);
    FbxNode* b = Under(root, "b");
    FbxNode* hidden = Under(b, "hidden", kRrs);
    Under(hidden, "below hidden", kRrs);
    hidden->SetNodeAttribute(static_cast<FbxNodeAttribute*>(
        mManager->CreateObjectOfClass(TestLayeredGeometry::ClassId, "mesh", mScene)));
    TestCurveNode* translation = Animate(a->LclTranslation, {"X", "Y", "Z"}, 1.0, {});
    TestCurveNode* scaling = Animate(a1->LclScaling, {"X", "Y", "Z"}, 1.0, {});

    FbxSceneRescaler rescaler;
    // The third argument lists attribute types whose nodes are to be passed over; an empty list
    // passes over none.
    FbxDynArray<int32_t> none;
    rescaler.CollectNodes(root, CollectMode::eTopLevel, none);
    EXPECT_EQ(Names(rescaler.Nodes()), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(rescaler.TranslationCurveNodes().Count(), 1);
    EXPECT_EQ(rescaler.TranslationCurveNodes()[0], translation);
    // The animated scaling belongs to a1, which is not a top-level node, so it is not collected
    // here.
    EXPECT_TRUE(rescaler.ScalingCurveNodes().IsEmpty());

    // The same rescaler is used again: each collection replaces the lists of the one before.
    rescaler.CollectNodes(root, CollectMode::eAll, none);
    EXPECT_EQ(Names(rescaler.Nodes()),
              (std::vector<std::string>{"a", "a1", "a11", "a2", "a21", "b", "hidden", "below hidden"}));
    ASSERT_EQ(rescaler.ScalingCurveNodes().Count(), 1);
    EXPECT_EQ(rescaler.ScalingCurveNodes()[0], scaling);

    // Only "Rrs" nodes below the top level; an "RrSs" one lets its children be seen.
    rescaler.CollectNodes(root, CollectMode::eRrsBelowTop, none);
    EXPECT_EQ(Names(rescaler.Nodes()),
              (std::vector<std::string>{"a1", "a11", "a21", "hidden", "below hidden"}));
    EXPECT_EQ(rescaler.ScalingCurveNodes().Count(), 1);
    EXPECT_TRUE(rescaler.TranslationCurveNodes().IsEmpty());

    FbxDynArray<int32_t> meshes;
    meshes.Append(FbxNodeAttribute::eMesh);
    // Passing over a node drops its whole subtree. The child of the mesh node has no attribute
    // itself but disappears along with its parent.
    rescaler.CollectNodes(root, CollectMode::eAll, meshes);
    EXPECT_EQ(Names(rescaler.Nodes()), (std::vector<std::string>{"a", "a1", "a11", "a2", "a21", "b"}));

    // A node in no scene counts as "Rrs" whatever it inherits.
    FbxNode* loose = Node("loose");
    EXPECT_FALSE(FbxSceneRescaler::IsKeptByInheritType(*loose));
    EXPECT_TRUE(FbxSceneRescaler::IsKeptByInheritType(*a2));
    EXPECT_FALSE(FbxSceneRescaler::IsKeptByInheritType(*a1));
    rescaler.CollectNodes(nullptr, CollectMode::eAll, none);
    // A null root still clears what the previous call had collected.
    EXPECT_TRUE(rescaler.Nodes().IsEmpty());
}

TEST_F(FbxSceneRescalerTest, CentimetresToMetresScaleTheTopLevelTransformsAndTheirCurves) {
    FbxNode* root = mScene->GetRootNode();
    FbxNode* top = Under(root, "top");
    Write(top->LclTranslation, 10.0, 20.0, 30.0);
    Write(top->LclScaling, 1.0, 2.0, 3.0);
    FbxNode* child = Under(top, "child", kRrs);
    Write(child->LclTranslation, 5.0, 6.0, 7.0);
    Write(child->LclScaling, 2.0, 2.0, 2.0);
    // The values and keys differ from one another so that the static value of a channel and its
    // keys can be checked separately after the conversion.
    TestCurveNode* moves = Animate(top->LclTranslation, {"X", "Y", "Z"}, 10.0, {100.0f, -50.0f});
    TestCurveNode* grows = Animate(child->LclScaling, {"X", "Y", "Z"}, 2.0, {4.0f});
    top->TranslationLimits().SetMin(FbxVec4(-100.0, -200.0, -300.0, 0.0));
    top->TranslationLimits().SetMax(FbxVec4(100.0, 200.0, 300.0, 0.0));

    // Converting to the unit the scene is in already changes nothing.
    FbxSceneRescaler::ConvertScene(FbxUnitScale::cm, root, FbxUnitScale::cm,
                                   FbxSceneRescaleOptions{true, true});
    ExpectVec(Read(top->LclTranslation), 10.0, 20.0, 30.0);

    FbxSceneRescaler::ConvertScene(FbxUnitScale::m, root, FbxUnitScale::cm, FbxSceneRescaleOptions{});
    // The factor is 0.01, so x goes from 10 to 0.1. The scaling of the top node takes the same
    // factor, which is why the child's translation can stay at 5, 6, 7: it is measured in the
    // parent's scaled space.
    ExpectVec(Read(top->LclTranslation), 0.1, 0.2, 0.3);
    ExpectVec(Read(top->LclScaling), 0.01, 0.02, 0.03);
    ExpectVec(Read(child->LclTranslation), 5.0, 6.0, 7.0);
    // The child is of type Rrs and does not get the parent's factor, but its own scaling and the
    // curve on it are left alone unless rrsDescendantScaling is set.
    ExpectVec(Read(child->LclScaling), 2.0, 2.0, 2.0);
    EXPECT_NEAR(moves->Value(2), 0.1, 1e-12);
    EXPECT_FLOAT_EQ(moves->curves[0].values[0], 1.0f);
    EXPECT_FLOAT_EQ(moves->curves[1].values[1], -0.5f);
    EXPECT_FLOAT_EQ(moves->curves[2].tangents[0], 1.0f);
    EXPECT_EQ(moves->curves[0].edits, 0);
    EXPECT_NEAR(grows->Value(0), 2.0, 1e-12);
    // Limits stay in the old unit unless nodeLimits is set.
    ExpectVec(top->TranslationLimits().MaxVector(), 100.0, 200.0, 300.0);

    // The descendants' "Rrs" scaling and the limits follow when asked.
    FbxSceneRescaleOptions options;
    options.rrsDescendantScaling = true;
    options.nodeLimits = true;
    FbxSceneRescaler::ConvertScene(FbxUnitScale::cm, root, FbxUnitScale::m, options);
    // The way back has the factor 100, which restores the top node's original translation.
    ExpectVec(Read(top->LclTranslation), 10.0, 20.0, 30.0);
    // The first conversion had left this scaling at 2, so the factor 100 gives 200 instead of a
    // return to the starting value. The limits below behave alike: -100 becomes -10000.
    ExpectVec(Read(child->LclScaling), 200.0, 200.0, 200.0);
    EXPECT_NEAR(grows->Value(0), 200.0, 1e-9);
    EXPECT_FLOAT_EQ(grows->curves[1].values[0], 400.0f);
    ExpectVec(child->LclTranslation.IsValid() ? Read(child->LclTranslation) : FbxVec4(), 5.0, 6.0, 7.0);
    ExpectVec(top->TranslationLimits().MinVector(), -10000.0, -20000.0, -30000.0);
}

// The node's rotation pivot, rotation offset and scaling offset move so that its
// new local transform is the old one scaled: here a node at x = 100 cm turned
// 90 degrees about z around a pivot at x = 10 cm, converted to metres. Its old
// local transform maps p to (110, -10, 0) + Rz(p); the new pivots are worked
// out by hand from that.
TEST_F(FbxSceneRescalerTest, PivotsKeepTheScaledLocalTransform) {
    FbxNode* node = Under(mScene->GetRootNode(), "turned");
    Write(node->LclTranslation, 100.0, 0.0, 0.0);
    Write(node->LclRotation, 0.0, 0.0, 90.0);
    node->SetPivotRotationPivot(FbxNodePivotSets::SourceSet, FbxVec4(10.0, 0.0, 0.0, 0.0));
    FbxAffineMatrix local(FbxVec4(0.0, 1.0, 0.0, 0.0), FbxVec4(-1.0, 0.0, 0.0, 0.0),
                          FbxVec4(0.0, 0.0, 1.0, 0.0), FbxVec4(110.0, -10.0, 0.0, 1.0));
    node->SetUserData(&TestEvaluator::ClassId, &local);
    auto* evaluator = static_cast<TestEvaluator*>(mScene->GetAnimationEvaluator());

    FbxSceneRescaler::ConvertScene(FbxUnitScale::m, mScene->GetRootNode(), FbxUnitScale::cm,
                                   FbxSceneRescaleOptions{});
    // One forced evaluation is enough for the one node. The infinite time asks for the transform
    // without animation, so the pivots do not depend on a current time.
    EXPECT_EQ(evaluator->evaluations, 1);
    EXPECT_TRUE(evaluator->lastForce);
    EXPECT_EQ(evaluator->lastTime.Ticks(), FbxTimeValue::kInfinite);
    ExpectVec(Read(node->LclTranslation), 1.0, 0.0, 0.0);
    // The translation part is translation + offset + pivot + Rz(scaling offset - pivot). With the
    // new values the sum of the first three is (1.1, 0, 0), and Rz(-0.1, 0, 0) is (0, -0.1, 0).
    // Together they give (1.1, -0.1, 0), which is the old (110, -10, 0) times 0.01.
    ExpectVec(node->PivotRotationPivot(FbxNodePivotSets::SourceSet), 10.0, 9.9, 0.0);
    ExpectVec(node->PivotRotationOffset(FbxNodePivotSets::SourceSet), -9.9, -9.9, 0.0);
    ExpectVec(node->PivotScalingOffset(FbxNodePivotSets::SourceSet), 9.9, 9.9, 0.0);
}

TEST_F(FbxSceneRescalerTest, SkinsLightsAndCamerasFollowTheirOptions) {
    FbxNode* root = mScene->GetRootNode();
    // The skinned node is placed below another one, so its matrices are reached only if the
    // conversion looks for skins beyond the top level.
    FbxNode* skinned = Under(Under(root, "top"), "skinned");
    auto* mesh = static_cast<TestLayeredGeometry*>(
        mManager->CreateObjectOfClass(TestLayeredGeometry::ClassId, "mesh", mScene));
    const FbxAffineMatrix placed(FbxVec4(1, 0, 0, 0), FbxVec4(0, 1, 0, 0), FbxVec4(0, 0, 1, 0),
                                 FbxVec4(3, 4, 5, 1));
    // One cluster with three equal matrices, so that each of them can be checked for the same
    // result.
    mesh->clusters = {{placed, placed, placed}};
    skinned->SetNodeAttribute(mesh);

    struct LightCase {
        int32_t decay;
        float expectedKey;  // a key of 1 after converting decimetres to centimetres (f = 10)
    };
    // The factor for a key is f to the power of the decay type for types 0 to 3: with f = 10, type
    // 2 gives 100 and type 3 gives 1000. Type 4 is left unscaled like type 0.
    const LightCase cases[] = {{0, 1.0f}, {1, 10.0f}, {2, 100.0f}, {3, 1000.0f}, {4, 1.0f}};
    std::vector<TestCurveNode*> intensities;
    std::vector<FbxObject*> lights;
    for (const LightCase& c : cases) {
        FbxNode* lit = Under(root, "lit");
        FbxLight* light = FbxLight::CreateInContainer(mScene, "light");
        lit->SetNodeAttribute(light);
        const FbxPropertyRef decay = FbxPropertyRef::FindOrCreate(light->RootProperty(), FbxEnumDataType,
                                                                  "DecayType", "", true, nullptr);
        decay.SetValueTyped(&c.decay, FbxValueType::Enum, false);
        const FbxPropertyRef intensity = FbxPropertyRef::FindOrCreate(
            light->RootProperty(), FbxNumberDataType, "Intensity", "", true, nullptr);
        // The property holds 100 while its curve holds 1, so a change to one cannot be mistaken
        // for a change to the other.
        const double full = 100.0;
        intensity.SetValueTyped(&full, FbxValueType::Number, false);
        FbxPropertyRef::FindOrCreate(light->RootProperty(), FbxNumberDataType, "disc_radius", "", true,
                                     nullptr);
        const double radius = 2.0;
        light->RootProperty()
            .FindChildByName("disc_radius", FbxNameMatch::eExact)
            .SetValueTyped(&radius, FbxValueType::Number, false);
        // Curve nodes and lights are stored in the order of the cases, because the checks at the
        // end use one index for the three lists.
        intensities.push_back(Animate(intensity, {"Intensity"}, 1.0, {1.0f}));
        lights.push_back(light);
    }

    FbxCamera* camera = FbxCamera::CreateInContainer(mScene, "camera");
    Under(root, "viewer")->SetNodeAttribute(camera);
    // The clip planes are read rather than assumed, so the expected results follow whatever
    // defaults the camera has.
    const double nearPlane = NumberOf(*camera, "NearPlane");
    const double farPlane = NumberOf(*camera, "FarPlane");

    // Without the options only the transforms change.
    FbxSceneRescaler::ConvertScene(FbxUnitScale::cm, root, FbxUnitScale::dm, FbxSceneRescaleOptions{});
    EXPECT_DOUBLE_EQ(mesh->clusters[0][0].ElementAt(3, 0), 3.0);
    EXPECT_FLOAT_EQ(intensities[2]->curves[0].values[0], 1.0f);
    EXPECT_DOUBLE_EQ(NumberOf(*lights[0], "disc_radius"), 2.0);
    EXPECT_DOUBLE_EQ(NumberOf(*camera, "NearPlane"), nearPlane);

    // The optional quantities are still at their starting values, since the first conversion did
    // not touch them. A second conversion by 10 can therefore be checked against a single factor.
    FbxSceneRescaleOptions options;
    options.cameraClipPlanes = true;
    options.skinBindMatrices = true;
    options.lightIntensityCurves = true;
    options.photometricLightSizes = true;
    FbxSceneRescaler::ConvertScene(FbxUnitScale::cm, root, FbxUnitScale::dm, options);
    for (int which = 0; which < 3; ++which) {
        const FbxAffineMatrix& matrix = mesh->clusters[0][which];
        EXPECT_DOUBLE_EQ(matrix.ElementAt(0, 0), 10.0);
        // The factor applies to the axes and to the translation row, so x goes from 3 to 30. The
        // last element stays 1, which keeps the matrix affine.
        EXPECT_DOUBLE_EQ(matrix.ElementAt(3, 0), 30.0);
        EXPECT_DOUBLE_EQ(matrix.ElementAt(3, 2), 50.0);
        EXPECT_DOUBLE_EQ(matrix.ElementAt(3, 3), 1.0);
    }
    EXPECT_DOUBLE_EQ(NumberOf(*camera, "NearPlane"), nearPlane * 10.0);
    EXPECT_DOUBLE_EQ(NumberOf(*camera, "FarPlane"), farPlane * 10.0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].decay);
        EXPECT_FLOAT_EQ(intensities[i]->curves[0].values[0], cases[i].expectedKey);
        // The static value of the curve node's channel takes the same factor as its keys, so the
        // two do not drift apart.
        EXPECT_NEAR(intensities[i]->Value(0), cases[i].expectedKey, 1e-3);
        // The light's own intensity stays; its photometric size follows the unit.
        EXPECT_DOUBLE_EQ(NumberOf(*lights[i], "Intensity"), 100.0);
        EXPECT_DOUBLE_EQ(NumberOf(*lights[i], "disc_radius"), 20.0);
    }
}

}  // namespace
}  // namespace vuvuvu
