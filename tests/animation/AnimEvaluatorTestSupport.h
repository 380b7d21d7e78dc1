/*
 * Each test starts with a new scene, and the helpers build on it in order: a layer goes on the
 * stack, a curve node joins a property on a layer, and one curve per channel feeds that node.
 * Tests then query the scene's evaluator and compare with the free Expect functions. SetVector and
 * Set write the static value, which shows when no layer animates the property.
 */
#pragma once
// A scene with one stack and its base layer, and curve nodes made of linear
// curves, for the evaluation cache's and the classic evaluator's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimEvalClassic.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {

class AnimEvaluatorTest : public KFCurveTest {
protected:
    // The base class goes first because mManager, which the scene is created with, is inherited
    // from it; the stack must exist before AddLayer, which creates layers in mStack.
    void SetUp() override {
        KFCurveTest::SetUp();
        mScene = FbxScene::Create(mManager, "scene");
        mStack = FbxAnimStack::CreateInContainer(mScene, "stack");
        mBase = AddLayer("base");
    }

    FbxAnimLayer* AddLayer(const char* name) { return FbxAnimLayer::CreateInContainer(mStack, name); }
    FbxAnimEvaluator* Evaluator() const {
        return FbxAnimEvaluator::AsEvaluator(mScene->GetAnimationEvaluator());
    }

    FbxNode* AddNode(const char* name, FbxNode* parent = nullptr) {
        FbxNode* node = FbxNode::CreateInContainer(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    // ASSERT_TRUE returns from this helper only: a refused value marks the test failed, but the
    // test body runs on.
    static void SetVector(const FbxPropertyRef& property, double x, double y, double z) {
        const double values[3] = {x, y, z};
        ASSERT_TRUE(property.SetValueTyped(values, FbxValueType::Vector, false));
    }
    template <typename T>
    static void Set(const FbxPropertyRef& property, T value, FbxValueType type) {
        ASSERT_TRUE(property.SetValueTyped(&value, type, false));
    }

    // A curve through (0 s, at0) and (1 s, at1), linear, held beyond.
    FbxAnimCurve* LinearCurve(double at0, double at1) {
        FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
        // Values are narrowed to float: 0.1 becomes about 0.1000000015, which already misses
        // ExpectVector's default tolerance of 1e-9, so use numbers a float holds exactly.
        curve->SetKey(0, FbxTimeValue(0), static_cast<float>(at0), eKFInterpolationLinear);
        curve->SetKey(1, FbxTimeValue(Ticks(1.0)), static_cast<float>(at1), eKFInterpolationLinear);
        return curve;
    }

    // The property's curve node on the layer, one constant curve per channel.
    FbxAnimCurveNode* Animate(FbxAnimLayer* layer, const FbxPropertyRef& property,
                              std::initializer_list<double> values) {
        FbxAnimCurveNode* curveNode = layer->AddCurveNodeForProperty(property);
        // EXPECT with a return, since the ASSERT macros do not compile in a function that returns
        // a value.
        EXPECT_NE(curveNode, nullptr);
        if (!curveNode) return nullptr;
        int32_t channel = 0;
        for (double value : values) EXPECT_TRUE(curveNode->AttachCurve(LinearCurve(value, value), channel++));
        return curveNode;
    }

    static FbxTimeValue Seconds(double seconds) { return FbxTimeValue(Ticks(seconds)); }

    FbxScene* mScene = nullptr;
    FbxAnimStack* mStack = nullptr;
    FbxAnimLayer* mBase = nullptr;
};

// Only x, y and z are compared; a difference in the fourth component goes unreported.
inline void ExpectVector(const FbxVec4& actual, double x, double y, double z, double tolerance = 1e-9) {
    EXPECT_NEAR(actual[0], x, tolerance);
    EXPECT_NEAR(actual[1], y, tolerance);
    EXPECT_NEAR(actual[2], z, tolerance);
}

// Rows come first, and a node transform has its translation in row 3, with x at [3][0].
inline void ExpectMatrix(const FbxAffineMatrix& actual, const double (&expected)[4][4],
                         double tolerance = 1e-9) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.ElementAt(r, c), expected[r][c], tolerance) << r << "," << c;
    }
}

}  // namespace vuvuvu::testing
