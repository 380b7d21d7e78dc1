// Legacy post-read conversions on scenes built here: the switcher's "Camera Index"
// animation moved from the switcher's own camera names to the scene's cameras (FBX 6:
// every layer; FBX 5: the first layer and the static value), and the FBX 5 camera
// background textures connected by name.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyPostRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/base/text/FbxNameTable.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu {
namespace {

// Builds small scenes in memory, runs the legacy post-read conversions on them and compares key
// values, stored index values and texture connections with what is expected. Each test has one
// manager and one scene, and the helpers make their objects in these. Cameras go in first, because
// the order in which they are added gives the one-based positions that the keys are converted to.
// Then come a switcher with its own list of names, a stack with layers, and the keys. The
// conversion runs last, and the curves are read back through the pointers kept from the setup.
class FbxLegacyPostReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mScene = FbxScene::Create(mManager, "scene");
    }
    // Leaves mScene pointing at the destroyed scene, so SetUp has to run before a helper is used
    // again.
    void TearDown() override { mManager->Destroy(); }

    // A camera node of the scene; the camera attribute carries the name unless
    // attributeNamed is false, when only its node does.
    FbxCamera* AddCamera(const char* name, bool attributeNamed = true) {
        FbxNode* node = FbxNode::Create(mManager, name);
        FbxCamera* camera = FbxCamera::Create(mManager, attributeNamed ? name : "");
        node->SetNodeAttribute(camera);
        // The order of these calls matters: the first camera added is index 1 for the converted
        // keys, the second is index 2.
        mScene->AttachSourceObject(node);
        mScene->AttachSourceObject(camera);
        return camera;
    }

    // The position of a name in the list is the index the unconverted keys use, counted from 1.
    // The list may be empty.
    FbxCameraSwitcher* AddSwitcher(std::initializer_list<const char*> names) {
        FbxNode* node = FbxNode::Create(mManager, "Camera Switcher");
        FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(mManager, "");
        for (const char* name : names) switcher->AddCameraName(name);
        node->SetNodeAttribute(switcher);
        mScene->AttachSourceObject(node);
        mScene->AttachSourceObject(switcher);
        // Attaching the switcher to the scene is not enough for the conversions to use it; it must
        // also be set in the camera settings. The test with the "Loose" switcher leaves this step
        // out.
        mScene->GetCameraSettings()->SetCameraSwitcher(switcher);
        return switcher;
    }

    // The order of calls counts here too: the first layer given to a stack is the one the FBX 5
    // conversion changes.
    FbxAnimLayer* AddLayer(FbxAnimStack* stack, const char* name) {
        FbxAnimLayer* layer = FbxAnimLayer::CreateInContainer(mScene, name);
        stack->AttachSourceObject(layer);
        return layer;
    }

    // The "Camera Index" curve on the layer, keyed with the values one second apart.
    static FbxAnimCurve* KeyIndexes(FbxCameraSwitcher& switcher, FbxAnimLayer* layer,
                                    const std::vector<float>& values) {
        // The last argument asks for the curve to be made when the layer has none, which is the
        // case on each new layer here.
        auto* curve =
            static_cast<FbxAnimCurve*>(switcher.CameraIndex.FindChannelCurve(layer, "Camera Index", true));
        // The ASSERT macros need a function that returns void, so this one records the failure and
        // returns null.
        EXPECT_NE(curve, nullptr);
        if (!curve) return nullptr;
        curve->BeginKeyEdit();
        for (size_t i = 0; i < values.size(); ++i) {
            // Times are counted in ticks: the value at position 2 gets its key at 2 *
            // kTicksPerSecond, two seconds in.
            const int32_t key = curve->AddKeyAtTime(FbxTimeValue(FbxTimeValue::kTicksPerSecond * (int64_t)i));
            curve->SetKeyValue(key, values[i]);
        }
        curve->EndKeyEdit();
        return curve;
    }

    static std::vector<float> KeyValues(const FbxAnimCurve& curve) {
        std::vector<float> values;
        for (int32_t k = 0; k < curve.KeyCount(); ++k) values.push_back(curve.KeyValue(k));
        return values;
    }

    static int32_t ChannelIndexValue(FbxCameraSwitcher& switcher, FbxAnimLayer* layer) {
        auto* node = static_cast<FbxAnimCurveNode*>(switcher.CameraIndex.FindCurveNode(layer, false));
        // Stays -100 when the layer has no curve node, since the lookup is told not to create one.
        // No test expects that number, so a missing node shows up as a failure.
        int32_t value = -100;
        if (node) node->ChannelAt(0).GetValueTyped(&value, FbxValueType::Integer);
        return value;
    }

    static void SetChannelIndexValue(FbxCameraSwitcher& switcher, FbxAnimLayer* layer, int32_t value) {
        auto* node = static_cast<FbxAnimCurveNode*>(switcher.CameraIndex.FindCurveNode(layer, false));
        // The node must exist already, so KeyIndexes has to run on this layer first. A failure
        // here leaves this helper but not the test that called it.
        ASSERT_NE(node, nullptr);
        node->ChannelAt(0).SetValueTyped(&value, FbxValueType::Integer, false);
    }

    FbxObjectManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
};

TEST_F(FbxLegacyPostReadTest, SwitcherKeysMoveToTheScenesCameraPositions) {
    // The scene holds CamB then CamA, the switcher names CamA then CamB. Beyond the
    // names, zero, negative and values no int32 holds stay as they were.
    const float huge = 1.0e12f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        void (*convert)(FbxScene&);
    };
    for (const Case& c :
         {Case{"fbx6", &FbxV6ConvertLegacyAnimation}, Case{"fbx5", &FbxV5ConvertCameraSwitcherIndexes}}) {
        SCOPED_TRACE(c.name);
        // Gives each conversion a new manager and scene; otherwise the second would start from
        // keys and cameras left by the first.
        TearDown();
        SetUp();
        AddCamera("CamB");
        AddCamera("CamA");
        FbxCameraSwitcher* switcher = AddSwitcher({"CamA", "CamB"});
        FbxAnimStack* stack = FbxAnimStack::CreateInContainer(mScene, "stack");
        // Key 1 means "CamA" in the switcher's list, and CamA is the scene's second camera, so it
        // becomes 2. Key 2 means "CamB", the first camera, and becomes 1. Key 3 is past the two
        // names and stays 3.
        FbxAnimCurve* curve =
            KeyIndexes(*switcher, AddLayer(stack, "base"), {1.0f, 2.0f, 3.0f, 0.0f, -1.0f, huge, nan});
        ASSERT_NE(curve, nullptr);
        c.convert(*mScene);
        const std::vector<float> values = KeyValues(*curve);
        ASSERT_EQ(values.size(), 7u);
        EXPECT_EQ(values[0], 2.0f);
        EXPECT_EQ(values[1], 1.0f);
        EXPECT_EQ(values[2], 3.0f);
        EXPECT_EQ(values[3], 0.0f);
        EXPECT_EQ(values[4], -1.0f);
        EXPECT_EQ(values[5], huge);
        // NaN is not equal to itself, so an equality check would fail even on an untouched key.
        EXPECT_TRUE(std::isnan(values[6]));
    }
}

TEST_F(FbxLegacyPostReadTest, CameraWithoutANameAnswersToItsNode) {
    AddCamera("Unused");
    AddCamera("Side", false);
    FbxCameraSwitcher* switcher = AddSwitcher({"Side", "Missing"});
    FbxAnimStack* stack = FbxAnimStack::CreateInContainer(mScene, "stack");
    // The two keys reach 2 by different ways: 1 is converted to the position of "Side", while 2
    // names "Missing" and is left alone.
    FbxAnimCurve* curve = KeyIndexes(*switcher, AddLayer(stack, "base"), {1.0f, 2.0f});
    FbxV6ConvertLegacyAnimation(*mScene);
    // "Side" is the second camera; a name no camera has keeps its value.
    EXPECT_EQ(KeyValues(*curve), (std::vector<float>{2.0f, 2.0f}));
}

TEST_F(FbxLegacyPostReadTest, Fbx6RemapsEveryLayerFbx5TheFirstWithItsStaticValue) {
    struct Case {
        const char* name;
        void (*convert)(FbxScene&);
        bool secondLayer;
        bool channelValue;  // FBX 6: the curve node's channel; FBX 5: the curve's static value
    };
    for (const Case& c : {Case{"fbx6", &FbxV6ConvertLegacyAnimation, true, true},
                          Case{"fbx5", &FbxV5ConvertCameraSwitcherIndexes, false, false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AddCamera("CamB");
        AddCamera("CamA");
        FbxCameraSwitcher* switcher = AddSwitcher({"CamA", "CamB"});
        FbxAnimStack* stack = FbxAnimStack::CreateInContainer(mScene, "stack");
        FbxAnimLayer* first = AddLayer(stack, "base");
        FbxAnimLayer* second = AddLayer(stack, "over");
        FbxAnimCurve* firstCurve = KeyIndexes(*switcher, first, {1.0f});
        FbxAnimCurve* secondCurve = KeyIndexes(*switcher, second, {1.0f});
        // Must follow KeyIndexes, which makes the curve node this call looks up.
        SetChannelIndexValue(*switcher, first, 1);
        firstCurve->GetKFCurve()->SetStaticValue(1.0f);
        // A second stack's first layer is converted by both.
        FbxAnimStack* other = FbxAnimStack::CreateInContainer(mScene, "other");
        FbxAnimCurve* otherCurve = KeyIndexes(*switcher, AddLayer(other, "base"), {2.0f});

        c.convert(*mScene);
        EXPECT_EQ(KeyValues(*firstCurve), std::vector<float>{2.0f});
        EXPECT_EQ(KeyValues(*otherCurve), std::vector<float>{1.0f});
        EXPECT_EQ(KeyValues(*secondCurve), std::vector<float>{c.secondLayer ? 2.0f : 1.0f});
        // The index is stored in two places beside the keys, and each version converts a different
        // one. Both start at 1: after FBX 6 the channel is 2 and the static value 1, after FBX 5
        // the channel is 1 and the static value 2.
        EXPECT_EQ(ChannelIndexValue(*switcher, first), c.channelValue ? 2 : 1);
        EXPECT_EQ(firstCurve->GetKFCurve()->StaticValue(), c.channelValue ? 1.0f : 2.0f);
    }
}

TEST_F(FbxLegacyPostReadTest, NothingMovesWithoutASwitcherOrItsNames) {
    AddCamera("CamB");
    AddCamera("CamA");
    // A switcher the scene does not hold as its own.
    FbxNode* node = FbxNode::Create(mManager, "Loose");
    FbxCameraSwitcher* loose = FbxCameraSwitcher::Create(mManager, "");
    loose->AddCameraName("CamA");
    node->SetNodeAttribute(loose);
    mScene->AttachSourceObject(node);
    mScene->AttachSourceObject(loose);
    FbxAnimStack* stack = FbxAnimStack::CreateInContainer(mScene, "stack");
    FbxAnimCurve* curve = KeyIndexes(*loose, AddLayer(stack, "base"), {1.0f});
    FbxV6ConvertLegacyAnimation(*mScene);
    // Both conversions can run on the same curve because neither may change it; a key moved by
    // either would no longer be 1.
    FbxV5ConvertCameraSwitcherIndexes(*mScene);
    EXPECT_EQ(KeyValues(*curve), std::vector<float>{1.0f});

    FbxCameraSwitcher* empty = AddSwitcher({});
    // "more" is the second layer of the stack, out of reach of the FBX 5 conversion, so only the
    // FBX 6 one can test the empty list here.
    FbxAnimCurve* emptyCurve = KeyIndexes(*empty, AddLayer(stack, "more"), {1.0f});
    FbxV6ConvertLegacyAnimation(*mScene);
    EXPECT_EQ(KeyValues(*emptyCurve), std::vector<float>{1.0f});
}

TEST_F(FbxLegacyPostReadTest, BackgroundTexturesConnectByNameTheLastMatchStays) {
    FbxCamera* wood = AddCamera("WoodCam");
    FbxCamera* lone = AddCamera("LoneCam");
    const auto addTexture = [this](const char* name) {
        FbxFileTexture* texture = FbxFileTexture::Create(mManager, name);
        mScene->AttachSourceObject(texture);
        return texture;
    };
    addTexture("wood");  // names compare byte for byte
    addTexture("Wood");
    // Two textures share the name "Wood"; the one added later is the one that must end up
    // connected.
    FbxFileTexture* last = addTexture("Wood");
    addTexture("Other");
    FbxNameTable backgrounds;
    backgrounds.Add("Wood", wood);
    backgrounds.Add("Nowhere", lone);

    // The result is true although "Nowhere" matches no texture: an entry without a match is not an
    // error, and its camera stays unconnected.
    EXPECT_TRUE(FbxV5LinkCameraBackgroundTextures(*mScene, backgrounds));
    ASSERT_EQ(wood->BackgroundTexture.GetSourceCount(), 1);
    EXPECT_EQ(wood->BackgroundTexture.GetSourceAt(0), last);
    EXPECT_EQ(lone->BackgroundTexture.GetSourceCount(), 0);
    // Running again changes nothing.
    EXPECT_TRUE(FbxV5LinkCameraBackgroundTextures(*mScene, backgrounds));
    // The count is still 1, so a second run does not add the texture again beside the first
    // connection.
    ASSERT_EQ(wood->BackgroundTexture.GetSourceCount(), 1);
    EXPECT_EQ(wood->BackgroundTexture.GetSourceAt(0), last);
}

}  // namespace
}  // namespace vuvuvu
