// Baking pivots into plain translation, rotation and scaling must leave every
// global transform where it was, at every sampled time, for the node, the nodes
// below it and the points and skins that hang on it.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/animation/AnimEvaluatorTestSupport.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu::testing {
namespace {

using PivotConversionTest = AnimEvaluatorTest;
constexpr FbxNodePivotSets::Set kSource = FbxNodePivotSets::SourceSet;
constexpr double kFrameRate = 30.0;

std::vector<FbxTimeValue> PivotSampleTimes() {
    std::vector<FbxTimeValue> times;
    for (int frame : {0, 3, 7, 15, 22, 30}) times.emplace_back(Ticks(frame / kFrameRate));
    return times;
}

std::vector<FbxAffineMatrix> PivotGlobals(const std::vector<FbxNode*>& nodes) {
    std::vector<FbxAffineMatrix> globals;
    for (FbxTimeValue time : PivotSampleTimes()) {
        for (FbxNode* node : nodes) globals.push_back(node->EvaluateTransformAt(time).value());
    }
    return globals;
}

void ExpectSameMatrices(const std::vector<FbxAffineMatrix>& before, const std::vector<FbxAffineMatrix>& after,
                        double tolerance) {
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(after[i].ElementAt(r, c), before[i].ElementAt(r, c), tolerance)
                    << "matrix " << i << " element " << r << "," << c;
            }
        }
    }
}

FbxVec4 Vec(double x, double y, double z) {
    return {x, y, z, 0.0};
}

// The hand-computed case: scaled 2x about (1, 0, 0), then turned a quarter
// about Z around it, the origin goes to (-1, 0, 0), then to (1, -2, 0). Baked
// with the pivots kept in place, that is the translation; with the pivot moved
// into the offset first, the node's frame starts at the pivot, which stays at
// (1, 0, 0).
TEST_F(PivotConversionTest, AStaticPivotBecomesTheTranslationItImplies) {
    struct Case {
        bool keepPivots;
        double translation[3];
    };
    for (const Case& c : {Case{true, {1.0, -2.0, 0.0}}, Case{false, {1.0, 0.0, 0.0}}}) {
        SCOPED_TRACE(c.keepPivots ? "pivots kept" : "pivots moved");
        FbxNode* node = AddNode("n");
        node->SetPivotRotationPivot(kSource, Vec(1.0, 0.0, 0.0));
        node->SetPivotScalingPivot(kSource, Vec(1.0, 0.0, 0.0));
        SetVector(node->LclRotation, 0.0, 0.0, 90.0);
        SetVector(node->LclScaling, 2.0, 2.0, 2.0);
        ExpectVector(node->EvaluateTransformAt(FbxTimeValue(0)).value().ExtractTranslation(), 1.0, -2.0, 0.0);

        mScene->GetRootNode()->ZeroPivotSetAndConvertAnimation(kFrameRate, c.keepPivots, false);

        const double* t = c.translation;
        ExpectVector(FbxReadVectorProperty(node->LclTranslation), t[0], t[1], t[2]);
        ExpectVector(FbxReadVectorProperty(node->LclRotation), 0.0, 0.0, 90.0);
        ExpectVector(FbxReadVectorProperty(node->LclScaling), 2.0, 2.0, 2.0);
        for (const FbxVec4& pivot : {node->PivotRotationPivot(kSource), node->PivotRotationOffset(kSource),
                                     node->PivotScalingPivot(kSource)})
            ExpectVector(pivot, 0.0, 0.0, 0.0);
        ExpectVector(node->EvaluateTransformAt(FbxTimeValue(0)).value().ExtractTranslation(), t[0], t[1],
                     t[2]);
        FbxObject::Destroy(node);
    }
}

struct PivotCase {
    const char* name;
    std::function<void(FbxNode&)> pivots;
};

// A parent and a child, both with the case's pivots, animated in translation,
// rotation and scaling: globals before and after agree at frames between keys
// too (the curves are resampled at the frame rate).
TEST_F(PivotConversionTest, AnimatedHierarchiesKeepTheirGlobalTransforms) {
    const PivotCase cases[] = {
        {"rotation offset only", [](FbxNode& n) { n.SetPivotRotationOffset(kSource, Vec(3.0, -1.0, 2.0)); }},
        {"rotation and scaling pivots, scaling offset",
         [](FbxNode& n) {
             n.SetPivotRotationPivot(kSource, Vec(1.0, 2.0, -0.5));
             n.SetPivotScalingPivot(kSource, Vec(-1.0, 0.5, 2.0));
             n.SetPivotScalingOffset(kSource, Vec(0.25, 0.0, 1.0));
             n.SetPivotRotationOffset(kSource, Vec(0.0, 4.0, 0.0));
         }},
        {"pre- and post-rotation in order ZXY, limits on",
         [](FbxNode& n) {
             n.SetPivotPreRotation(kSource, Vec(30.0, 0.0, 10.0));
             n.SetPivotPostRotation(kSource, Vec(0.0, -20.0, 5.0));
             n.SetPivotRotationOrder(kSource, FbxRotationOrder::EulerZXY);
             n.SetPivotRotationPivot(kSource, Vec(0.5, 0.5, 0.0));
             n.ActivateRotationSettings(true);
         }},
        {"limits clamp what the source evaluates",
         [](FbxNode& n) {
             n.SetPivotRotationPivot(kSource, Vec(0.0, 1.0, 0.0));
             FbxWriteProperty(n.RotationMaxZ, FbxValueType::Bool, true);
             FbxWriteVectorProperty(n.RotationMax, Vec(0.0, 0.0, 40.0));
             FbxWriteProperty(n.RotationActive, FbxValueType::Bool, true);
             n.SyncTransformDataFromProperties();
         }},
    };
    for (const PivotCase& c : cases) {
        for (const bool keepPivots : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (keepPivots ? ", pivots kept" : ", pivots moved"));
            FbxNode* parent = AddNode("parent");
            FbxNode* child = AddNode("child", parent);
            for (FbxNode* node : {parent, child}) {
                c.pivots(*node);
                SetVector(node->LclTranslation, 1.0, 0.5, -2.0);
            }
            // A child's translation goes through the parent's whole matrix but its
            // rotation and scaling through the parent's rotation and scale apart:
            // under a parent scaled unevenly, a moved frame would not carry what it
            // holds rigidly. The parent scales evenly, the child unevenly.
            SetVector(parent->LclScaling, 1.5, 1.5, 1.5);
            SetVector(child->LclScaling, 1.5, 1.0, 0.5);
            FbxAnimCurveNode* parentRotation = mBase->AddCurveNodeForProperty(parent->LclRotation);
            parentRotation->AttachCurve(LinearCurve(0.0, 80.0), 2);
            FbxAnimCurveNode* childRotation = mBase->AddCurveNodeForProperty(child->LclRotation);
            childRotation->AttachCurve(LinearCurve(10.0, -50.0), 0);
            childRotation->AttachCurve(LinearCurve(0.0, 30.0), 1);
            mBase->AddCurveNodeForProperty(child->LclScaling)->AttachCurve(LinearCurve(1.0, 3.0), 1);
            mBase->AddCurveNodeForProperty(parent->LclTranslation)->AttachCurve(LinearCurve(0.0, 6.0), 2);
            std::vector<FbxAffineMatrix> expected = PivotGlobals({parent, child});
            if (!keepPivots) {
                // Moving a pivot into the offset moves the node's frame by the
                // pivot (less the scaling offset); what the frame holds stays.
                std::vector<FbxAffineMatrix> frames;
                for (FbxNode* node : {parent, child}) {
                    FbxAffineMatrix move;
                    const FbxVec4 pivot = node->PivotRotationPivot(kSource);
                    const FbxVec4 offset = node->PivotScalingOffset(kSource);
                    move.StoreTranslation(
                        Vec(pivot[0] - offset[0], pivot[1] - offset[1], pivot[2] - offset[2]));
                    frames.push_back(move);
                }
                for (size_t i = 0; i < expected.size(); ++i)
                    expected[i] = expected[i].Multiply(frames[i % 2]);
            }

            parent->ZeroPivotSetAndConvertAnimation(kFrameRate, keepPivots, false);

            ExpectSameMatrices(expected, PivotGlobals({parent, child}), 1e-4);
            for (FbxNode* node : {parent, child}) {
                ExpectVector(node->PivotRotationOffset(kSource), 0.0, 0.0, 0.0);
                ExpectVector(node->PivotRotationPivot(kSource), 0.0, 0.0, 0.0);
                EXPECT_EQ(node->PivotRotationOrder(kSource), 0);
            }
            FbxObject::Destroy(child);
            FbxObject::Destroy(parent);
        }
    }
}

// The mesh's points land where the geometric transform put them, and a skin
// bound to a bone whose pivot moved deforms the same.
TEST_F(PivotConversionTest, PointsAndBindMatricesFollowTheMovedFrames) {
    FbxNode* bone = AddNode("bone");
    bone->SetPivotRotationPivot(kSource, Vec(0.0, 2.0, 0.0));
    SetVector(bone->LclRotation, 0.0, 0.0, 45.0);
    FbxNode* body = AddNode("body");
    body->SetPivotGeometricTranslation(kSource, Vec(0.0, 0.0, 5.0));
    body->SetPivotGeometricScaling(kSource, Vec(2.0, 2.0, 2.0));
    FbxMesh* mesh = FbxMesh::Create(mManager, "mesh");
    mesh->PutControlPoint(Vec(1.0, 2.0, 3.0), 0);
    ASSERT_TRUE(body->AttachNodeAttribute(mesh));
    FbxSkin* skin = FbxSkin::Create(mManager, "skin");
    FbxCluster* cluster = FbxCluster::Create(mManager, "cluster");
    ASSERT_TRUE(skin->RootProperty().ConnectSourceObject(cluster, 0));
    ASSERT_GE(mesh->AttachDeformer(skin), 0);
    cluster->AttachLinkNode(bone);
    const FbxAffineMatrix boneAtBind = bone->EvaluateTransformAt(FbxTimeValue(0)).value();
    cluster->SetBindLinkMatrix(boneAtBind);
    // What the skin applies to a bound point: the bone's move since the bind.
    const auto skinning = [&] {
        return bone->EvaluateTransformAt(FbxTimeValue(0))
            .value()
            .Multiply(cluster->GetBindLinkMatrix().Inverse());
    };
    const FbxAffineMatrix skinningBefore = skinning();

    mScene->GetRootNode()->ZeroPivotSetAndConvertAnimation(kFrameRate, false, false);

    ExpectVector(mesh->ControlPointAt(0), 2.0, 4.0, 11.0);
    ExpectVector(body->PivotGeometricTranslation(kSource), 0.0, 0.0, 0.0);
    ExpectVector(body->PivotGeometricScaling(kSource), 1.0, 1.0, 1.0);
    ExpectSameMatrices({skinningBefore}, {skinning()}, 1e-9);
}

}  // namespace
}  // namespace vuvuvu::testing
