/*
 * Checks what node attribute records become once the FBX 7 reader has read them, and how camera
 * switchers are filled and renumbered. The first test reads whole attribute fixtures and looks the
 * results up by record id. The second runs the switcher pass alone, before and after the scene
 * owns a switcher. The last opens no fixture: it builds cameras, a switcher and an animated index
 * in memory and has the reader translate the keys. Tests that loop over file forms call Renew
 * before opening the next form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/objects/FbxRgba.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu::fbx7_attributes_test {

using testing::kSceneForms;

class FbxAttributeReadTest : public testing::FbxReaderV7Test {
protected:
    template <typename T>
    T* Attribute(int64_t id) const {
        // An unknown id and an object of another class both come back as null, so one ASSERT_NE in
        // a test covers both. The class check comes first because static_cast itself checks
        // nothing.
        FbxObject* object = mReader->FindObjectById(id);
        return object && object->IsA(T::ClassId) ? static_cast<T*>(object) : nullptr;
    }
    static std::vector<double> Vector(const FbxPropertyRef& property) {
        // The outcome of the read is not reported. The vectors expected in this file have at least
        // one nonzero component, so an array left at its zeros fails the comparison.
        double value[3] = {};
        property.GetValueTyped(value, FbxValueType::Vector);
        return {value[0], value[1], value[2]};
    }
};

TEST_F(FbxAttributeReadTest, EachSubtypeReadsIntoItsClassWithItsLegacyFields) {
    for (const char* form : kSceneForms) {
        Renew();
        SCOPED_TRACE(form);
        // The section has to be open before ReadObjects runs. A failed ASSERT leaves the whole
        // test, so later forms are then not tried.
        ASSERT_TRUE(OpenSection(std::string("attributes7") + form));
        ASSERT_TRUE(ReadObjects());

        const FbxNull* null = Attribute<FbxNull>(300);
        ASSERT_NE(null, nullptr);
        EXPECT_EQ(FbxAttributeDouble(null->Size), 2.5);

        // The subtype table: skeleton kinds and their legacy sizes and colours.
        struct SkeletonRow {
            int64_t id;
            int32_t type;
            double size;
        };
        // The rows spell out SkeletonRow because nested bare braces would give the range-for no
        // type to deduce.
        for (const SkeletonRow& row :
             {SkeletonRow{301, FbxSkeleton::eLimbNode, 50.0}, SkeletonRow{302, FbxSkeleton::eLimb, 4.0},
              SkeletonRow{303, FbxSkeleton::eRoot, 7.0}}) {
            const FbxSkeleton* skeleton = Attribute<FbxSkeleton>(row.id);
            ASSERT_NE(skeleton, nullptr) << row.id;
            EXPECT_EQ(skeleton->SkeletonType(), row.type) << row.id;
            EXPECT_EQ(FbxAttributeDouble(skeleton->Size), row.size) << row.id;
        }
        // No null check is needed: the loop above has already asserted that 302 is an FbxSkeleton.
        const FbxSkeleton* arm = Attribute<FbxSkeleton>(302);
        EXPECT_EQ(FbxAttributeDouble(arm->LimbLength), 3.0);
        const FbxRgba red = arm->LimbNodeColor();
        // The parentheses around both vectors keep the preprocessor from taking the commas in the
        // braces as further macro arguments.
        EXPECT_EQ(std::vector<double>({red.Red(), red.Green(), red.Blue(), red.Alpha()}),
                  (std::vector<double>{1.0, 0.0, 0.0, 1.0}));
        ASSERT_NE(Attribute<FbxSkeleton>(304), nullptr);
        EXPECT_EQ(Attribute<FbxSkeleton>(304)->SkeletonType(), FbxSkeleton::eEffector);

        // A camera record without the display fields gets their defaults.
        const FbxCamera* camera = Attribute<FbxCamera>(305);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(Vector(camera->Position), (std::vector<double>{1.0, 2.0, 3.0}));
        EXPECT_TRUE(FbxAttributeBool(camera->ShowInfoOnMoving));
        EXPECT_FALSE(FbxAttributeBool(camera->ShowAudio));
        EXPECT_EQ(Vector(camera->AudioColor), (std::vector<double>{0.0, 1.0, 0.0}));
        EXPECT_EQ(FbxAttributeDouble(camera->OrthoZoom), 1.0);

        // An IK effector has its four IK properties even when the record holds none.
        const FbxMarker* reach = Attribute<FbxMarker>(306);
        ASSERT_NE(reach, nullptr);
        EXPECT_EQ(reach->GetType(), FbxMarker::eEffectorIK);
        EXPECT_EQ(reach->GetIKReachTranslation(), 0.0);
        // The path is split at "|" alone, so the spaces stay part of the one property name.
        EXPECT_TRUE(reach->RootProperty().FindByPath("IK Pull Hips", "|", FbxNameMatch::eExact).IsValid());

        // Without a "Properties" block the colour comes from the "Color" channel.
        const FbxMarker* dot = Attribute<FbxMarker>(307);
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->GetType(), FbxMarker::eStandard);
        // Quarters and halves are exact in binary, so comparing for equality needs no tolerance.
        EXPECT_EQ(Vector(dot->Color), (std::vector<double>{0.25, 0.5, 0.75}));

        FbxCameraSwitcher* switcher = Attribute<FbxCameraSwitcher>(308);
        ASSERT_NE(switcher, nullptr);
        EXPECT_EQ(FbxAttributeInt(switcher->CameraIndex, FbxValueType::Integer), 2);
        // Asserted rather than expected, so that a short list stops the test before the names are
        // indexed.
        ASSERT_EQ(switcher->GetCameraNameCount(), 2);
        EXPECT_STREQ(switcher->GetCameraName(0), "CamA");
        EXPECT_STREQ(switcher->GetCameraName(1), "CamB");

        // A subtype no class carries gets a run-time class below the attributes.
        const FbxObject* plugin = mReader->FindObjectById(309);
        // There is no C++ class to cast to, so the object is kept as an FbxObject and told apart
        // by its run-time class name.
        ASSERT_NE(plugin, nullptr);
        EXPECT_TRUE(plugin->IsA(FbxNodeAttribute::ClassId));
        EXPECT_STREQ(plugin->GetRuntimeClassHandle().Name(), "NodeAttribute_PluginThing");
        // A record of id 0 makes nothing.
        EXPECT_EQ(mReader->FindObjectById(0), nullptr);
    }
}

// The scene's own switcher takes the top-level block; a scene without one reads nothing.
TEST_F(FbxAttributeReadTest, TheSwitcherSectionReadsIntoTheScenesSwitcher) {
    for (const char* form : kSceneForms) {
        Renew();
        SCOPED_TRACE(form);
        ASSERT_TRUE(OpenSection(std::string("switcher7") + form));
        // The scene has no switcher yet. This call covers that path, and the expectations below
        // rest on the second pass.
        mReader->PassReadCameraSwitchers(*mScene);
        FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(mManager, "Switcher");
        mScene->GetCameraSettings()->SetCameraSwitcher(switcher);
        // Wherever the first pass left the read position, the second has to start from the
        // beginning of the block to find the section again.
        mReader->GetFieldFile()->RewindReadBlock();
        mReader->PassReadCameraSwitchers(*mScene);
        EXPECT_EQ(FbxAttributeInt(switcher->CameraIndex, FbxValueType::Integer), 3);
        ASSERT_EQ(switcher->GetCameraNameCount(), 2);
        EXPECT_STREQ(switcher->GetCameraName(0), "Left");
        EXPECT_STREQ(switcher->GetCameraName(1), "Right");
    }
}

// File index 1 names CamA and 2 CamB; the scene holds CamB, then a nameless camera on
// node CamA. Keys are truncated, and only finite ones within the names change.
TEST_F(FbxAttributeReadTest, SwitcherKeysCountIntoTheScenesCameras) {
    // Attachment order gives the scene's numbering, counted from 1: CamB becomes 1 and the
    // nameless camera 2. Swapping the two AttachSourceObject calls below would change the expected
    // keys.
    FbxCamera* camB = FbxCamera::Create(mManager, "CamB");
    FbxCamera* nameless = FbxCamera::Create(mManager, "");
    FbxNode* camANode = FbxNode::Create(mManager, "CamA");
    camANode->SetNodeAttribute(nameless);
    mScene->AttachSourceObject(camB);
    mScene->AttachSourceObject(nameless);

    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(mManager, "Switcher");
    FbxNode::Create(mManager, "SwitcherNode")->SetNodeAttribute(switcher);
    mScene->GetCameraSettings()->SetCameraSwitcher(switcher);
    // The order of these names is the file's numbering, which is the reverse of the scene's, so a
    // key left untranslated shows up.
    switcher->AddCameraName("CamA");
    switcher->AddCameraName("CamB");

    FbxAnimStack* stack = FbxAnimStack::Create(mManager, "Take");
    FbxAnimLayer* layer = FbxAnimLayer::Create(mManager, "Base");
    mScene->AttachSourceObject(stack);
    stack->AttachSourceObject(layer);
    auto* curveNode = static_cast<FbxAnimCurveNode*>(switcher->CameraIndex.FindCurveNode(layer, true));
    ASSERT_NE(curveNode, nullptr);
    FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
    ASSERT_TRUE(curveNode->AttachCurve(curve, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With two names, 1 becomes 2, 2 becomes 1, and 1.7 is cut to 1 and so becomes 2. The values
    // 0, 3 and -1 lie outside 1 to 2 and stay. 1e30 does not fit an integer and NaN has no integer
    // value, so both must be ruled out before any conversion.
    const float keys[] = {1.0f, 2.0f, 1.7f, 0.0f, 3.0f, -1.0f, 1e30f, nan};
    for (int32_t k = 0; k < int32_t(std::size(keys)); ++k) {
        // Times rise by 1000 from 0, so keys keep the order of the array and key k can be compared
        // with entry k afterwards.
        const int32_t index = curve->AddKeyAtTime(FbxTimeValue(int64_t(k) * 1000));
        curve->SetKeyValue(index, keys[k]);
    }

    mReader->ResolveCameraSwitcherCameras(*mScene);
    // One entry shorter than keys: NaN equals nothing, itself included, so the eighth key is
    // tested with isnan.
    const float expected[] = {2.0f, 1.0f, 2.0f, 0.0f, 3.0f, -1.0f, 1e30f};
    ASSERT_EQ(curve->KeyCount(), int32_t(std::size(keys)));
    for (int32_t k = 0; k < int32_t(std::size(expected)); ++k)
        EXPECT_EQ(curve->KeyValue(k), expected[k]) << k;
    EXPECT_TRUE(std::isnan(curve->KeyValue(7)));
}

}  // namespace vuvuvu::fbx7_attributes_test
