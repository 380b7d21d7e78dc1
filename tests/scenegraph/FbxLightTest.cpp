/*
 * Checks a light's property defaults, which of its properties can be animated, and the type and
 * limits of its barn doors. A light reuses the colour property that node attributes have but gives
 * it another default and makes it animatable, so null and camera attributes are created for
 * comparison.
 */
#include "vuvuvu/scenegraph/FbxLight.h"

#include <gtest/gtest.h>

#include <array>

#include "FbxAttributeTestSupport.h"
#include "FbxSceneGraphTestSupport.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxNull.h"

namespace vuvuvu {
namespace {

using namespace attribute_test;
using FbxLightTest = SceneGraphTest;
using Rgb = std::array<double, 3>;

TEST_F(FbxLightTest, Defaults) {
    FbxLight* light = FbxLight::Create(mManager, "lamp");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetAttributeType(), FbxNodeAttribute::eLight);
    EXPECT_EQ(TypeName(light), "Light");
    EXPECT_EQ(TypeFlags(light), "Light");
    EXPECT_EQ(Int(light, "LightType"), FbxLight::ePoint);
    EXPECT_EQ(Number(light, "Intensity"), 100.0);
    EXPECT_EQ(Number(light, "InnerAngle"), 0.0);
    EXPECT_EQ(Number(light, "OuterAngle"), 45.0);
    EXPECT_EQ(Number(light, "Fog"), 50.0);
    EXPECT_EQ(Vec3(light, "Color"), (Rgb{1.0, 1.0, 1.0}));
    EXPECT_EQ(Vec3(light, "ShadowColor"), (Rgb{0.0, 0.0, 0.0}));
    EXPECT_TRUE(Bool(light, "CastLightOnObject"));
    EXPECT_FALSE(Bool(light, "DrawFrontFacingVolumetricLight"));
    EXPECT_STREQ(Prop(light, "FileName").GetStringValue().Text(), "");
    EXPECT_STREQ(Prop(light, "LightType").GetEnumItem(1), "Infinite Light");
    EXPECT_STREQ(Prop(light, "DecayType").GetEnumItem(3), "Cubic");

    // The attribute's "Color" is found again, not made twice.
    int32_t colors = 0;
    const FbxPropertyRef root = light->RootProperty();
    for (FbxPropertyRef p = root.GetFirstChild(); p.IsValid(); p = p.GetNextSibling()) {
        // Wrapping the name in std::string compares the characters; comparing two char pointers
        // would compare addresses.
        if (std::string(p.GetNameText()) == "Color") ++colors;
    }
    EXPECT_EQ(colors, 1);

    // Other attributes keep the attribute's grey.
    EXPECT_EQ(Vec3(FbxNull::Create(mManager, "null"), "Color"), (Rgb{0.8, 0.8, 0.8}));
    EXPECT_EQ(Vec3(FbxCamera::Create(mManager, "camera"), "Color"), (Rgb{0.8, 0.8, 0.8}));
}

TEST_F(FbxLightTest, AnimatableProperties) {
    FbxLight* light = FbxLight::Create(mManager, "lamp");
    for (const char* name :
         {"Color", "Intensity", "InnerAngle", "ShadowColor", "LeftBarnDoor", "EnableBarnDoor"})
        EXPECT_TRUE(Animatable(light, name)) << name;
    for (const char* name : {"DecayType", "CastShadows", "LightType", "FileName", "EnableNearAttenuation"})
        EXPECT_FALSE(Animatable(light, name)) << name;
    // The same property name is not animatable on a null, so the flag belongs to the light's own
    // setup.
    EXPECT_FALSE(Animatable(FbxNull::Create(mManager, "null"), "Color"));
}

TEST_F(FbxLightTest, BarnDoorsAreFloatsWithLimitsOnEveryLight) {
    // Created and then ignored, so that the checks run on a later light and would catch limits
    // applied to the first one only.
    FbxLight::Create(mManager, "first");
    FbxLight* light = FbxLight::Create(mManager, "second");
    for (const char* name : {"LeftBarnDoor", "RightBarnDoor", "TopBarnDoor", "BottomBarnDoor"}) {
        SCOPED_TRACE(name);
        const FbxPropertyRef door = Prop(light, name);
        EXPECT_EQ(door.GetValueType(), FbxValueType::Float);
        EXPECT_EQ(door.GetFloat(), 20.0f);
        EXPECT_EQ(door.GetLimitLow(), -90.0);
        EXPECT_EQ(door.GetLimitHigh(), 90.0);
    }
    // A float cannot hold this value: near 20 its steps are about 0.0000019, so it is rounded to
    // roughly 20.0000019. Reading that back, and not the original double, shows that the door
    // stores a float.
    const double value = 20.000001;
    Prop(light, "TopBarnDoor").SetValueTyped(&value, FbxValueType::Number, false);
    EXPECT_EQ(Number(light, "TopBarnDoor"), static_cast<double>(static_cast<float>(value)));
}

}  // namespace
}  // namespace vuvuvu
