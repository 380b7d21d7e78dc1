// One animated take written as FBX 7 (curve nodes and curves) and as FBX 6 (a take's
// channels), read through the importer: the two scenes' curves give equal values at
// the keys and between them, and the values the keys say.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

struct TakesCrossImport : FbxFixtureImport {
    using FbxFixtureImport::FbxFixtureImport;

    // The first curve of the channel of Cube's property on the stack's first layer.
    FbxAnimCurve* Curve(const char* property, int32_t channel) const {
        FbxNode* cube = nullptr;
        for (int32_t i = 0; i < FbxCountSourcesOfClass(*scene, FbxNode::ClassId); ++i) {
            auto* node = static_cast<FbxNode*>(FbxSourceOfClassAt(*scene, FbxNode::ClassId, i));
            if (std::strcmp(node->GetName(), "Cube") == 0) cube = node;
        }
        auto* stack =
            static_cast<FbxAnimStack*>(FbxFindSourceOfClass(*scene, FbxAnimStack::ClassId, "Take 001"));
        if (!cube || !stack || !stack->GetLayer(0)) return nullptr;
        const FbxPropertyRef found = cube->RootProperty().FindChildByName(property, FbxNameMatch::eExact);
        auto* node = dynamic_cast<FbxAnimCurveNode*>(found.FindCurveNode(stack->GetLayer(0), false));
        return node ? FbxAnimCurveNode::ChannelCurveOf(channel, 0, node) : nullptr;
    }
};

TEST(FbxLegacyTakesCrossCheckTest, Fbx6TakesAndFbx7CurvesEvaluateAlike) {
    const TakesCrossImport fbx7("crosstakes7_7400.fbx");
    ASSERT_TRUE(fbx7.ok);
    // (property, channel, keys as seconds and values; linear between them)
    const struct {
        const char* property;
        int32_t channel;
        double values[3];
    } curves[] = {{"Lcl Translation", 0, {0.0, 2.0, 1.0}}, {"Lcl Rotation", 2, {0.0, 45.0, 90.0}}};
    for (const char* fixture : {"crosstakes6_6100.fbx", "crosstakes6_ascii_6100.fbx"}) {
        const TakesCrossImport fbx6(fixture);
        ASSERT_TRUE(fbx6.ok);
        for (const auto& c : curves) {
            FbxAnimCurve* seven = fbx7.Curve(c.property, c.channel);
            FbxAnimCurve* six = fbx6.Curve(c.property, c.channel);
            ASSERT_NE(seven, nullptr) << c.property;
            ASSERT_NE(six, nullptr) << fixture << " " << c.property;
            EXPECT_EQ(six->KeyCount(), seven->KeyCount()) << fixture << " " << c.property;
            for (int32_t step = 0; step <= 8; ++step) {
                const double t = step * 0.25;
                FbxTimeValue time;
                time.SetSeconds(t);
                const int32_t key = t < 1.0 ? 0 : 1;
                const double f = t - key;
                const double expected =
                    key >= 2 ? c.values[2] : c.values[key] + f * (c.values[key + 1] - c.values[key]);
                EXPECT_NEAR(six->Evaluate(time), seven->Evaluate(time), 1e-5)
                    << fixture << " " << c.property << " " << t;
                EXPECT_NEAR(six->Evaluate(time), expected, 1e-5) << fixture << " " << c.property << " " << t;
            }
        }
        // Both stacks span the take's two seconds.
        auto* stack6 =
            static_cast<FbxAnimStack*>(FbxFindSourceOfClass(*fbx6.scene, FbxAnimStack::ClassId, "Take 001"));
        ASSERT_NE(stack6, nullptr);
        EXPECT_DOUBLE_EQ(stack6->GetLocalSpan().stop.Seconds(), 2.0);
    }
}

}  // namespace
}  // namespace vuvuvu::testing
