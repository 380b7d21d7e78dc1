/*
 * Checks the stereo camera and the camera switcher, two node attributes created through the shared
 * scene graph fixture. The stereo camera carries the plain camera's defaults plus its own rig
 * properties, and finds its left and right cameras through connections to two of those properties.
 * The switcher holds a camera index and an ordered list of names, and the tests follow that list
 * through adding, clearing, copying and the destruction of the source.
 */
#include "vuvuvu/scenegraph/FbxCameraStereo.h"

#include <gtest/gtest.h>

#include <string>

#include "FbxAttributeTestSupport.h"
#include "FbxSceneGraphTestSupport.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"

namespace vuvuvu {
namespace {

using namespace attribute_test;
using FbxCameraStereoTest = SceneGraphTest;
using FbxCameraSwitcherTest = SceneGraphTest;

TEST_F(FbxCameraStereoTest, HasTheCameraDefaultsAndTheRig) {
    FbxCamera::Create(mManager, "plain");  // the camera template first, then the stereo one
    FbxCameraStereo* stereo = FbxCameraStereo::Create(mManager, "rig");
    ASSERT_NE(stereo, nullptr);
    // Being derived from FbxCamera is what lets a stereo camera serve as the right eye of another
    // rig in the next test.
    EXPECT_TRUE(stereo->GetClassHandle().Inherits(FbxCamera::ClassId));
    EXPECT_EQ(stereo->GetAttributeType(), FbxNodeAttribute::eCameraStereo);
    EXPECT_EQ(TypeName(stereo), "CameraStereo");
    EXPECT_EQ(TypeFlags(stereo), "CameraStereo");
    EXPECT_EQ(Number(stereo, "FieldOfView"), 25.114999771118164);
    EXPECT_EQ(Number(stereo, "FocalLength"), 34.89327621672628);
    EXPECT_EQ(Number(stereo, "AspectWidth"), 320.0);
    EXPECT_EQ(Int(stereo, "Stereo"), FbxCameraStereo::eNone);
    // Item 2 pins the order of the list, because the stored enum value is an index into it.
    EXPECT_STREQ(Prop(stereo, "Stereo").GetEnumItem(2), "Off-axis");
    for (const char* name :
         {"InteraxialSeparation", "ZeroParallax", "ToeInAdjust", "FilmOffsetRightCam", "FilmOffsetLeftCam"}) {
        EXPECT_EQ(Number(stereo, name), 0.0) << name;
        EXPECT_TRUE(Animatable(stereo, name)) << name;
    }
    EXPECT_STREQ(Prop(stereo, "PrecompFileName").GetStringValue().Text(), "");
    EXPECT_STREQ(Prop(stereo, "RelativePrecompFileName").GetStringValue().Text(), "");
    EXPECT_EQ(stereo->GetLeftCamera(), nullptr);
    EXPECT_EQ(stereo->GetRightCamera(), nullptr);
}

// The getters look only at the first connected source and return null when it is not a camera;
// they do not search further.
TEST_F(FbxCameraStereoTest, LeftAndRightAreTheFirstSourceWhenACamera) {
    FbxCameraStereo* stereo = FbxCameraStereo::Create(mManager, "rig");
    FbxCamera* left = FbxCamera::Create(mManager, "left");
    FbxCameraStereo* right = FbxCameraStereo::Create(mManager, "right");
    ASSERT_TRUE(stereo->LeftCamera.ConnectSourceObject(left, 0));
    ASSERT_TRUE(stereo->RightCamera.ConnectSourceObject(right, 0));
    EXPECT_EQ(stereo->GetLeftCamera(), left);
    EXPECT_EQ(stereo->GetRightCamera(), right);

    // A node in first place hides a camera behind it.
    FbxCameraStereo* other = FbxCameraStereo::Create(mManager, "other");
    // Connection order matters: the node takes first place, so the camera connected next is not
    // found.
    ASSERT_TRUE(other->LeftCamera.ConnectSourceObject(Node("node"), 0));
    ASSERT_TRUE(other->LeftCamera.ConnectSourceObject(left, 0));
    EXPECT_EQ(other->GetLeftCamera(), nullptr);

    const int32_t mode = FbxCameraStereo::eParallel;
    // Moves the mode off its default first, so that the Reset below has something to restore.
    stereo->Stereo.SetValueTyped(&mode, FbxValueType::Enum, false);
    stereo->Reset();
    EXPECT_EQ(Int(stereo, "Stereo"), FbxCameraStereo::eNone);
}

TEST_F(FbxCameraSwitcherTest, NamesAndIndex) {
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(mManager, "switch");
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->GetAttributeType(), FbxNodeAttribute::eCameraSwitcher);
    EXPECT_EQ(TypeName(switcher), "CameraSwitcher");
    // Unlike the cameras, the switcher lists no type flags, so the joined text is empty.
    EXPECT_EQ(TypeFlags(switcher), "");
    // The index starts at 1 although the name list is still empty; the two are not tied together.
    EXPECT_EQ(switcher->GetCameraIndex(), 1);
    EXPECT_TRUE(Animatable(switcher, "Camera Index"));
    EXPECT_EQ(switcher->GetCameraNameCount(), 0);
    EXPECT_EQ(switcher->GetCameraName(0), nullptr);

    switcher->SetCameraIndex(3);
    EXPECT_EQ(switcher->GetCameraIndex(), 3);
    // Names keep the order in which they were added, and the repeated "b" stays as a second entry.
    for (const char* name : {"b", "a", "b"}) switcher->AddCameraName(name);
    ASSERT_EQ(switcher->GetCameraNameCount(), 3);
    EXPECT_STREQ(switcher->GetCameraName(0), "b");
    EXPECT_STREQ(switcher->GetCameraName(1), "a");
    EXPECT_STREQ(switcher->GetCameraName(2), "b");
    // Outside the names: null, never a read past the list.
    EXPECT_EQ(switcher->GetCameraName(3), nullptr);
    EXPECT_EQ(switcher->GetCameraName(-1), nullptr);

    switcher->ClearCameraNames();
    EXPECT_EQ(switcher->GetCameraNameCount(), 0);
    switcher->AddCameraName("again");  // names left at destruction are freed with it
}

TEST_F(FbxCameraSwitcherTest, CopyReplacesNamesWithCopies) {
    FbxCameraSwitcher* source = FbxCameraSwitcher::Create(mManager, "source");
    source->AddCameraName("front");
    source->AddCameraName("side");
    source->SetCameraIndex(2);
    FbxCameraSwitcher* target = FbxCameraSwitcher::Create(mManager, "target");
    // An existing name shows that copying replaces the list: two names are expected afterwards,
    // not three.
    target->AddCameraName("old");

    target->CopyFrom(*source);
    ASSERT_EQ(target->GetCameraNameCount(), 2);
    EXPECT_STREQ(target->GetCameraName(0), "front");
    EXPECT_STREQ(target->GetCameraName(1), "side");
    // Compares pointers, not text: each switcher must own its strings, or destroying the source
    // would leave the target with dangling ones.
    EXPECT_NE(target->GetCameraName(0), source->GetCameraName(0));
    EXPECT_EQ(target->GetCameraIndex(), 2);
    EXPECT_EQ(source->GetCameraNameCount(), 2);

    // Copying onto itself must not clear the list before reading from it.
    target->CopyFrom(*target);
    EXPECT_EQ(target->GetCameraNameCount(), 2);
    // A source of another class has no names to give, so the target keeps its own two.
    target->CopyFrom(*Attribute("other class"));
    EXPECT_EQ(target->GetCameraNameCount(), 2);

    // The name must still be readable once its former source is gone.
    FbxObject::Destroy(source);
    EXPECT_STREQ(target->GetCameraName(1), "side");
}

}  // namespace
}  // namespace vuvuvu
