/*
 * Exercises the camera settings of a scene: the producer cameras and their nodes, the default
 * camera's name, the viewing mode and the camera switcher. The base fixture supplies the object
 * manager and SetUp adds an empty document, over which each test builds its own settings object.
 * The settings own the producer cameras and take the switcher's node with them, so ownership is
 * checked by counting the manager's objects or by asking whether an address is still listed.
 * Settings built without a document form the last case, where names can still be set but no camera
 * exists.
 */
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "FbxAttributeTestSupport.h"
#include "FbxSceneGraphTestSupport.h"
#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxDocument.h"

namespace vuvuvu {
namespace {

using namespace attribute_test;
using Rgb = std::array<double, 3>;
using Settings = FbxSceneCameraSettings;

class FbxSceneCameraSettingsTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        // The base SetUp has to run before this, because it creates the manager that the document
        // is made with.
        mScene = FbxDocument::Create(mManager, "scene");
    }
    FbxDocument* mScene = nullptr;
};

TEST_F(FbxSceneCameraSettingsTest, ProducerCamerasSitHiddenAtTheirViews) {
    struct Row {
        Settings::ProducerCamera which;
        const char* name;
        int32_t projection;
        Rgb position;
        Rgb up;
    };
    // Top and bottom sit on the y axis and look along it, so y cannot serve as their up direction
    // and -z takes its place. Projection 0 belongs to the perspective camera and 1 to the six axis
    // views.
    const Row rows[] = {
        {Settings::ePerspective, "Producer Perspective", 0, {0, 75, 300}, {0, 1, 0}},
        {Settings::eFront, "Producer Front", 1, {0, 0, 10000}, {0, 1, 0}},
        {Settings::eBack, "Producer Back", 1, {0, 0, -10000}, {0, 1, 0}},
        {Settings::eLeft, "Producer Left", 1, {-10000, 0, 0}, {0, 1, 0}},
        {Settings::eRight, "Producer Right", 1, {10000, 0, 0}, {0, 1, 0}},
        {Settings::eTop, "Producer Top", 1, {0, 10000, 0}, {0, 0, -1}},
        {Settings::eBottom, "Producer Bottom", 1, {0, -10000, 0}, {0, 0, -1}},
    };
    const int32_t objectsBefore = mManager->GetObjectCount();
    {
        Settings settings(mScene);
        EXPECT_STREQ(settings.GetDefaultCamera(), "Producer Perspective");
        EXPECT_EQ(settings.GetViewingMode(), 0);
        EXPECT_EQ(settings.GetCameraSwitcher(), nullptr);
        // Seven cameras with a node each make the 14 new objects. They live in the manager alone,
        // which is why the scene's member count stays at 0.
        EXPECT_EQ(mManager->GetObjectCount(), objectsBefore + 14);
        EXPECT_EQ(mScene->GetMemberCount(), 0);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            FbxCamera* camera = settings.GetProducerCamera(row.which);
            ASSERT_NE(camera, nullptr);
            FbxNode* node = camera->GetNode(0);
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(node->GetName(), row.name);
            EXPECT_EQ(Int(camera, "CameraProjectionType"), row.projection);
            EXPECT_EQ(Vec3(camera, "Position"), row.position);
            EXPECT_EQ(Vec3(camera, "UpVector"), row.up);
            EXPECT_EQ(Number(camera, "FieldOfView"), 40.0);
            EXPECT_DOUBLE_EQ(Number(camera, "FocalLength"), 21.354493494969105);
            EXPECT_EQ(camera->GetNearPlane(), 0.1);
            EXPECT_EQ(camera->GetFarPlane(), 10000.0);
            // The position is stored twice, on the camera and as the translation of its node, and
            // the two have to agree.
            EXPECT_EQ(Vec3(node, "Lcl Translation"), row.position);
            EXPECT_FALSE(Bool(node, "Show"));
            EXPECT_EQ(Number(node, "Visibility"), 0.0);
        }
        EXPECT_EQ(settings.GetProducerRight(), settings.GetProducerCamera(Settings::eRight));
    }
    // The settings take their nodes and cameras with them.
    EXPECT_EQ(mManager->GetObjectCount(), objectsBefore);
}

TEST_F(FbxSceneCameraSettingsTest, DefaultCamera) {
    Settings settings(mScene);
    FbxErrorState status;
    EXPECT_TRUE(settings.SetDefaultCamera("Producer Top", &status));
    EXPECT_STREQ(settings.GetDefaultCamera(), "Producer Top");
    // This name is accepted although no switcher has been set and no scene member bears it, so it
    // is not subject to the membership check that other names go through below.
    EXPECT_TRUE(settings.SetDefaultCamera("Camera Switcher", &status));

    FbxNode* shot = Node("Shot Cam");
    // Node() creates the node in the manager only. Its name can become the default camera once it
    // is a member of the scene.
    ASSERT_TRUE(mScene->AttachMember(shot));
    EXPECT_TRUE(settings.SetDefaultCamera("Shot Cam", &status));
    EXPECT_STREQ(settings.GetDefaultCamera(), "Shot Cam");
    EXPECT_EQ(status.Code(), 0);

    Node("Outside");  // not a member of the scene
    EXPECT_FALSE(settings.SetDefaultCamera("Outside", &status));
    EXPECT_EQ(status.Code(), 1);
    EXPECT_STREQ(status.MessageText(), "Unable to find specified camera");
    // Names are compared with case, and a refused name leaves the previous default in place.
    EXPECT_FALSE(settings.SetDefaultCamera("producer top", &status));
    EXPECT_STREQ(settings.GetDefaultCamera(), "Shot Cam");

    EXPECT_FALSE(settings.SetDefaultCamera("", &status));
    EXPECT_EQ(status.Code(), 3);
    EXPECT_FALSE(settings.SetDefaultCamera(nullptr, &status));
}

TEST_F(FbxSceneCameraSettingsTest, SetProducerCameraCopiesByExactName) {
    Settings settings(mScene);
    FbxCamera* fileCamera = FbxCamera::Create(mManager, "from file");
    // A value other than the default far plane of 10000, so that a camera that received the copy
    // can be told from an untouched one.
    const double far = 777.0;
    fileCamera->FarPlane.SetValueTyped(&far, FbxValueType::Number, false);
    fileCamera->SetBackgroundFileName("plate.png");

    EXPECT_FALSE(settings.SetProducerCamera("producer front", fileCamera, false));
    EXPECT_FALSE(settings.SetProducerCamera("Producer Front", nullptr, false));
    EXPECT_FALSE(settings.SetProducerCamera("", fileCamera, false));
    EXPECT_TRUE(settings.SetProducerCamera("Producer Front", fileCamera, false));
    EXPECT_EQ(settings.GetProducerFront()->GetFarPlane(), 777.0);
    EXPECT_STREQ(settings.GetProducerFront()->GetBackgroundFileName(), "plate.png");
    // Copying changes the named camera only; its neighbour keeps the default.
    EXPECT_EQ(settings.GetProducerBack()->GetFarPlane(), 10000.0);

    // With connections the other sources of the camera's node join the producer node.
    FbxNode* fileNode = Node("file node");
    ASSERT_TRUE(fileNode->AttachNodeAttribute(fileCamera));
    FbxNode* child = Node("child");
    ASSERT_TRUE(fileNode->AddChild(child));
    // The third argument asks for the connections as well. The file node has two sources, its
    // camera and the child. The child is connected to the producer node, while the file camera is
    // left out, since the producer node keeps its own camera and merely receives the values.
    EXPECT_TRUE(settings.SetProducerCamera("Producer Bottom", fileCamera, true));
    FbxNode* producerNode = settings.GetProducerBottom()->GetNode(0);
    EXPECT_TRUE(producerNode->IsSourceObject(child));
    EXPECT_FALSE(producerNode->IsSourceObject(fileCamera));
    EXPECT_EQ(settings.GetProducerBottom()->GetFarPlane(), 777.0);
}

TEST_F(FbxSceneCameraSettingsTest, CopyResetAndSwitcher) {
    Settings settings(mScene);
    Settings other(mScene);
    const double fov = 60.0;
    other.GetProducerLeft()->FieldOfView.SetValueTyped(&fov, FbxValueType::Number, false);
    other.SetViewingMode(2);
    ASSERT_TRUE(other.SetDefaultCamera("Producer Left"));

    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(mManager, "switcher");
    FbxNode* switcherNode = Node("Camera Switcher");
    switcherNode->SetNodeAttribute(switcher);
    settings.SetCameraSwitcher(switcher);
    settings.SetCameraSwitcher(switcher);  // the same one again stays alive
    EXPECT_TRUE(Listed(switcher));

    // Values are copied into the cameras these settings already own. The switcher is not part of
    // the copy: the other settings have none, yet this one survives.
    settings.Copy(other);
    EXPECT_EQ(Number(settings.GetProducerLeft(), "FieldOfView"), 60.0);
    EXPECT_EQ(settings.GetViewingMode(), 2);
    EXPECT_STREQ(settings.GetDefaultCamera(), "Producer Left");
    EXPECT_EQ(settings.GetCameraSwitcher(), switcher);

    // Puts the cameras and the default name back to their initial state, but again leaves the
    // switcher alone.
    settings.InitProducerCameras();
    EXPECT_EQ(Number(settings.GetProducerLeft(), "FieldOfView"), 40.0);
    EXPECT_STREQ(settings.GetDefaultCamera(), "Producer Perspective");
    EXPECT_EQ(settings.GetCameraSwitcher(), switcher);

    // Replacing the switcher destroys the former one's node and with it the switcher.
    settings.SetCameraSwitcher(nullptr);
    EXPECT_FALSE(Listed(switcherNode));
    EXPECT_FALSE(Listed(switcher));
}

// The settings go with a scene that may have no memory left: the cameras' and
// the switcher's nodes go with them all the same.
TEST_F(FbxSceneCameraSettingsTest, GoWithoutMemoryAndTakeTheirNodes) {
    auto settings = std::make_unique<Settings>(mScene);
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(mManager, "switcher");
    FbxNode* switcherNode = Node("Camera Switcher");
    switcherNode->SetNodeAttribute(switcher);
    settings->SetCameraSwitcher(switcher);
    // Taken once the switcher is in place, so the difference afterwards is destruction alone:
    // seven cameras and one switcher, each with a node, make 16 objects.
    const int32_t before = mManager->GetObjectCount();
    {
        // The limit covers this block only. Destroying the settings has to work without a single
        // allocation, while the checks after the block may allocate again.
        const testing::FbxAllocationLimit none(0);
        settings.reset();
    }
    EXPECT_FALSE(Listed(switcherNode));
    EXPECT_FALSE(Listed(switcher));
    // Each producer camera and its node, and the switcher and its node.
    EXPECT_EQ(mManager->GetObjectCount(), before - 2 * (Settings::kProducerCameraCount + 1));
}

TEST_F(FbxSceneCameraSettingsTest, NoManagerNoCameras) {
    Settings settings(nullptr);
    EXPECT_EQ(settings.GetProducerPerspective(), nullptr);
    EXPECT_STREQ(settings.GetDefaultCamera(), "");
    // The producer names are accepted even when the cameras themselves do not exist. Any other
    // name would have to be found in a scene, and there is none.
    EXPECT_TRUE(settings.SetDefaultCamera("Producer Top"));
    EXPECT_FALSE(settings.SetDefaultCamera("Anything"));
}

}  // namespace
}  // namespace vuvuvu
