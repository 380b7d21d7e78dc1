// FBX 6 models read whole: the node's own fields, the attribute its block holds or
// links to by name, the producer cameras and the stereo camera's embedded file,
// binary and text alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/base/time/FbxTimeMode.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyAttributeSections.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraStereo.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxSceneLightSettings.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/FbxTimeMarker.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu::testing {
namespace {

const char* const kModelFiles[] = {"models6_6100.fbx", "models6_ascii_6100.fbx"};

FbxVec4 ModelVector(const FbxPropertyRef& property) {
    double v[3] = {};
    property.GetValueTyped(v, FbxValueType::Vector);
    return FbxVec4(v[0], v[1], v[2], 0.0);
}

void ExpectModelVector(const FbxPropertyRef& property, double x, double y, double z) {
    const FbxVec4 v = ModelVector(property);
    EXPECT_DOUBLE_EQ(v[0], x);
    EXPECT_DOUBLE_EQ(v[1], y);
    EXPECT_DOUBLE_EQ(v[2], z);
}

class FbxLegacyModelSectionsTest : public FbxLegacySceneReaderTest {
protected:
    void Read(const std::string& path) {
        mV6.reset();
        ASSERT_TRUE(V6().FileOpen(path.c_str())) << path;
        ASSERT_TRUE(V6().Read(mScene)) << Status().MessageText();
    }

    FbxNode* Node(const char* name) const {
        for (int32_t i = 0; i < mScene->GetSourceObjectCount(); ++i) {
            FbxObject* member = mScene->GetSourceObject(i);
            if (member->IsA(FbxNode::ClassId) && std::string(member->GetName()) == name)
                return static_cast<FbxNode*>(member);
        }
        return nullptr;
    }

    template <typename T>
    T* Attribute(const char* nodeName) const {
        FbxNode* node = Node(nodeName);
        EXPECT_NE(node, nullptr) << nodeName;
        FbxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        EXPECT_TRUE(attribute && attribute->IsA(T::ClassId)) << nodeName;
        return attribute && attribute->IsA(T::ClassId) ? static_cast<T*>(attribute) : nullptr;
    }
};

TEST_F(FbxLegacyModelSectionsTest, ModelFieldsSetVersionFlagShadingCullingAndTargets) {
    struct Case {
        const char* node;
        bool legacy;
        int32_t shading;
        int32_t culling;
        double postTargetX;
    };
    // No "Version" is an old model (100); "Hidden" never hides in FBX 6; an unknown
    // shading letter or a culling text of another case gives the defaults.
    const Case cases[] = {{"Old", true, FbxNode::eTextureShading, FbxNode::eCullingOnCW, 1.0},
                          {"New", false, FbxNode::eHardShading, FbxNode::eCullingOff, 0.0},
                          {"V231", true, FbxNode::eHardShading, FbxNode::eCullingOff, 0.0}};
    for (const char* file : kModelFiles) {
        SCOPED_TRACE(file);
        Read(FixturePath(file));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.node);
            FbxNode* node = Node(c.node);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->IsLegacyModelVersion(), c.legacy);
            EXPECT_EQ(node->ShadingMode(), c.shading);
            EXPECT_EQ(node->GetCullingMode(), c.culling);
            EXPECT_DOUBLE_EQ(node->PostTargetRotation()[0], c.postTargetX);
            EXPECT_TRUE(node->IsVisible());
        }
        EXPECT_DOUBLE_EQ(Node("Old")->UpTargetRotation()[2], 6.0);
    }
}

TEST_F(FbxLegacyModelSectionsTest, SubtypesMakeTheirAttributeKinds) {
    struct Case {
        const char* node;
        const FbxClassHandle* objectClass;
        int32_t kind;  // skeleton or marker type, -1 none
    };
    const Case cases[] = {{"Old", &FbxNull::ClassId, -1},
                          {"BoneOld", &FbxSkeleton::ClassId, FbxSkeleton::eLimbNode},
                          {"Limb", &FbxSkeleton::ClassId, FbxSkeleton::eLimb},
                          {"Lamp201", &FbxLight::ClassId, -1},
                          {"Cam", &FbxCamera::ClassId, -1},
                          {"Effector", &FbxMarker::ClassId, FbxMarker::eEffectorIK},
                          {"Marker", &FbxMarker::ClassId, FbxMarker::eStandard},
                          {"Cube", &FbxMesh::ClassId, -1},
                          {"Surface", &FbxNurbs::ClassId, -1},
                          {"Grid", &FbxPatch::ClassId, -1}};
    for (const char* file : kModelFiles) {
        SCOPED_TRACE(file);
        Read(FixturePath(file));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.node);
            FbxNode* node = Node(c.node);
            ASSERT_NE(node, nullptr);
            FbxNodeAttribute* attribute = node->GetNodeAttribute();
            ASSERT_NE(attribute, nullptr);
            EXPECT_TRUE(attribute->IsA(*c.objectClass));
            if (c.kind < 0) continue;
            if (attribute->IsA(FbxSkeleton::ClassId))
                EXPECT_EQ(static_cast<FbxSkeleton*>(attribute)->SkeletonType(), c.kind);
            else
                EXPECT_EQ(static_cast<FbxMarker*>(attribute)->GetType(), c.kind);
        }
        // Surfaces of the newer kinds come as geometry objects, never from a model.
        ASSERT_NE(Node("Unknown"), nullptr);
        EXPECT_EQ(Node("Unknown")->GetNodeAttribute(), nullptr);
        EXPECT_EQ(Attribute<FbxMesh>("Cube")->ControlPointCount(), 4);
    }
}

TEST_F(FbxLegacyModelSectionsTest, SkeletonSizesLightsAndMarkersReadTheirFields) {
    for (const char* file : kModelFiles) {
        SCOPED_TRACE(file);
        Read(FixturePath(file));
        // Outside "Properties" an old limb node's size was in hundredths.
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(Attribute<FbxSkeleton>("BoneOld")->Size), 50.0);
        FbxSkeleton* boneNew = Attribute<FbxSkeleton>("BoneNew");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(boneNew->Size), 0.5);
        EXPECT_DOUBLE_EQ(boneNew->LimbNodeColor().Green(), 0.5);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(Attribute<FbxSkeleton>("Limb")->LimbLength), 7.5);

        // A light below version 202 keeps its class's colour, intensity and cone.
        FbxLight* fresh = FbxLight::Create(mManager, "fresh");
        FbxLight* old = Attribute<FbxLight>("Lamp201");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(old->Intensity), FbxAttributeDouble(fresh->Intensity));
        EXPECT_EQ(FbxAttributeInt(old->LightType), 2);
        EXPECT_FALSE(FbxAttributeBool(old->CastLight));
        FbxLight* kept = Attribute<FbxLight>("Lamp202");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(kept->Intensity), 42.0);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(kept->OuterAngle), 30.0);
        ExpectModelVector(kept->Color, 1.0, 0.0, 0.0);
        EXPECT_TRUE(FbxAttributeBool(kept->CastLight));
        // A spot light's "HotSpot" and "Cone angle" of the time become its inner and
        // outer angles once the read ends.
        FbxLight* spot = Attribute<FbxLight>("Spot");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(spot->InnerAngle), 20.0);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(spot->OuterAngle), 40.0);
        FbxObject::Destroy(fresh);

        FbxMarker* effector = Attribute<FbxMarker>("Effector");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(effector->Size), 3.0);
        ExpectModelVector(effector->Color, 1.0, 0.0, 0.0);
        const FbxPropertyRef reach =
            effector->RootProperty().FindChildByName("IK Reach Translation", FbxNameMatch::eExact);
        ASSERT_TRUE(reach.IsValid());
        EXPECT_DOUBLE_EQ(reach.GetDouble(), 0.5);

        // Without "Properties" the colour comes from the "Color" channel's defaults.
        FbxMarker* standin = FbxMarker::Create(mManager, "standin");
        const FbxVec4 before = ModelVector(standin->Color);
        ExpectModelVector(Attribute<FbxMarker>("Marker")->Color, 0.25, before[1], before[2]);
        FbxObject::Destroy(standin);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(Attribute<FbxCamera>("Cam")->OrthoZoom), 2.5);
    }
}

TEST_F(FbxLegacyModelSectionsTest, AttributeLinkedByNameIsSharedWithoutTheModelsEntries) {
    for (const char* file : kModelFiles) {
        SCOPED_TRACE(file);
        Read(FixturePath(file));
        FbxLight* linked = Attribute<FbxLight>("Linked");
        ASSERT_NE(linked, nullptr);
        EXPECT_STREQ(linked->GetName(), "SharedLight");
        // The model's "N" entry is not read onto an attribute it did not create.
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(linked->Intensity), 33.0);
        // A link to an object of another class leaves the node without attribute.
        ASSERT_NE(Node("LinkedWrong"), nullptr);
        EXPECT_EQ(Node("LinkedWrong")->GetNodeAttribute(), nullptr);
    }
}

// "NodeAttributeRefTo" finds its object through the reference table: the node gets a
// copy of it under the model's attribute name; a name no reference holds gets a light
// of its own.
TEST_F(FbxLegacyModelSectionsTest, AttributeThroughAReferenceIsACopyOfItsObject) {
    for (const char* file : kModelFiles) {
        SCOPED_TRACE(file);
        Read(FixturePath(file));
        FbxLight* shared = Attribute<FbxLight>("Linked");
        FbxLight* copy = Attribute<FbxLight>("ByRef");
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, shared);
        EXPECT_STREQ(copy->GetName(), "ByRefLight");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(copy->Intensity), 33.0);
        FbxLight* own = Attribute<FbxLight>("RefGone");
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, shared);
        EXPECT_STREQ(own->GetName(), "GoneLight");
        FbxLight* fresh = FbxLight::Create(mManager, "");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(own->Intensity), FbxAttributeDouble(fresh->Intensity));
        FbxObject::Destroy(fresh);
    }
}

TEST_F(FbxLegacyModelSectionsTest, EveryReadStartsWithoutThePreviousFilesCamera) {
    Read(FixturePath(kModelFiles[0]));
    EXPECT_DOUBLE_EQ(FbxLastLegacyCamera().position[1], 4000.0);
    // A file without cameras: a producer camera of it would meet zero vectors.
    mScene = FbxScene::Create(mManager, "");
    Read(FixturePath("cross6_6100.fbx"));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(FbxLastLegacyCamera().position[i], 0.0);
        EXPECT_EQ(FbxLastLegacyCamera().up[i], 0.0);
        EXPECT_EQ(FbxLastLegacyCamera().interest[i], 0.0);
    }
}

TEST_F(FbxLegacyModelSectionsTest, ProducerCameraTakesItsCameraSectionOverItsProperties) {
    for (const char* file : kModelFiles) {
        SCOPED_TRACE(file);
        Read(FixturePath(file));
        // The file's producer node gives the scene's own camera its values and goes.
        EXPECT_EQ(Node("Producer Top"), nullptr);
        FbxCamera* top = mScene->GetCameraSettings()->GetProducerCamera(FbxSceneCameraSettings::eTop);
        ASSERT_NE(top, nullptr);
        ExpectModelVector(top->Position, 0.0, 4000.0, 0.0);
        ExpectModelVector(top->UpVector, 0.0, 0.0, -1.0);
        // Its node, not animated, stands where the camera does now, not at the default.
        ASSERT_NE(top->GetNode(0), nullptr);
        ExpectModelVector(top->GetNode(0)->LclTranslation, 0.0, 4000.0, 0.0);
    }
}

TEST_F(FbxLegacyModelSectionsTest, SwitcherBecomesTheScenesAcrossRepeatedReads) {
    // The second read clears the scene, switcher included, before reading it again.
    for (const char* file : {kModelFiles[0], kModelFiles[1], kModelFiles[0]}) {
        SCOPED_TRACE(file);
        Read(FixturePath(file));
        FbxCameraSwitcher* switcher = mScene->GetCameraSettings()->GetCameraSwitcher();
        ASSERT_NE(switcher, nullptr);
        ASSERT_EQ(switcher->GetCameraNameCount(), 2);
        EXPECT_STREQ(switcher->GetCameraName(0), "Cam");
        EXPECT_STREQ(switcher->GetCameraName(1), "Other");
    }
}

TEST_F(FbxLegacyModelSectionsTest, HostilePrecompNamesWriteNothingOutsideTheMediaFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(ScratchPath("models6_precomp")) / "inner";
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    const fs::path copy = folder / "models6.fbx";
    fs::copy_file(FixturePath("models6_6100.fbx"), copy);
    Read(copy.string());
    const fs::path media = fs::path(V6().GetFieldFile()->MediaFolder(false).Text());
    int32_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.parent_path())) {
        if (!entry.is_regular_file() || entry.path() == copy) continue;
        const std::string relative = fs::relative(entry.path(), folder).string();
        EXPECT_EQ(relative.rfind(media.filename().string(), 0), 0u) << relative;
        ++written;
    }
    // The names' last parts are still written, inside the media folder.
    EXPECT_GT(written, 0);
    EXPECT_FALSE(fs::exists("/abs/x"));
    fs::remove_all(folder.parent_path());
}

TEST_F(FbxLegacyModelSectionsTest, Version5SettingsReachTheLightTimeAndCameraSettings) {
    for (const char* file : kModelFiles) {
        SCOPED_TRACE(file);
        Read(FixturePath(file));
        const FbxSceneLightSettings& light = *mScene->GetLightSettings();
        EXPECT_DOUBLE_EQ(light.GetAmbientColor().Blue(), 0.3);
        EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetAmbientColor().Green(), 0.2);
        // A start past the reset end is stored as that end; the smaller end is raised.
        EXPECT_EQ(light.GetFogEnable(), 1);
        EXPECT_DOUBLE_EQ(light.GetFogStart(), 1000.0);
        EXPECT_DOUBLE_EQ(light.GetFogEnd(), 1000.0);
        // A count of 2^31 - 1 ends at the one plane there; the intensity is clamped.
        EXPECT_EQ(light.ShadowPlaneCount(), 1);
        EXPECT_EQ(light.GetShadowEnable(), 1);
        EXPECT_DOUBLE_EQ(light.GetShadowIntensity(), 300.0);

        FbxGlobalSettings& settings = *mScene->GetGlobalSettings();
        // The rate text wins over the legacy id.
        EXPECT_EQ(settings.GetTimeMode(), FbxTimeModeFromText("25"));
        EXPECT_EQ(settings.GetTimeProtocol(), 1);
        EXPECT_EQ(settings.GetSnapOnFrameMode(), 2);
        // Stored times count in the file's base: half a second to two.
        EXPECT_EQ(settings.GetTimelineSpan().start.Ticks(), FbxTimeValue::kTicksPerSecond / 2);
        EXPECT_EQ(settings.GetTimelineSpan().stop.Ticks(), 2 * FbxTimeValue::kTicksPerSecond);
        ASSERT_EQ(settings.GetTimeMarkerCount(), 1);
        const FbxTimeMarker marker = settings.GetTimeMarker(0);
        EXPECT_STREQ(marker.name.Text(), "Start");
        EXPECT_EQ(marker.time.Ticks(), FbxTimeValue::kTicksPerSecond);
        EXPECT_TRUE(marker.loop);
        EXPECT_EQ(settings.GetCurrentTimeMarkerIndex(), 0);
        EXPECT_STREQ(settings.GetDefaultCamera().Text(), "Producer Top");
        EXPECT_EQ(mScene->GetCameraSettings()->GetViewingMode(), 2);
    }
    // A "FrameRate" of "0" takes the legacy id; no time line gives one second.
    Read(FixturePath("models6_timemode_6100.fbx"));
    FbxGlobalSettings& settings = *mScene->GetGlobalSettings();
    EXPECT_EQ(settings.GetTimeMode(), FbxTimeModeFromLegacyId(3));
    EXPECT_EQ(settings.GetTimelineSpan().start.Ticks(), 0);
    EXPECT_EQ(settings.GetTimelineSpan().stop.Ticks(), FbxTimeValue::kTicksPerSecond);
}

TEST_F(FbxLegacyModelSectionsTest, TextureFileNamesAreCleanedAndGoboMediaFollowIt) {
    for (const char* file : kModelFiles) {
        SCOPED_TRACE(file);
        Read(FixturePath(file));
        FbxFileTexture* wood = nullptr;
        for (int32_t i = 0; i < mScene->GetSourceObjectCount() && !wood; ++i) {
            if (mScene->GetSourceObject(i)->IsA(FbxFileTexture::ClassId))
                wood = static_cast<FbxFileTexture*>(mScene->GetSourceObject(i));
        }
        ASSERT_NE(wood, nullptr);
        EXPECT_STREQ(wood->FileNameText().Text(), "/tex/wood.png");
        EXPECT_FALSE(wood->RelativeFileNameText().IsEmpty());
        // The light named the texture's media: it gets the texture's file.
        EXPECT_STREQ(Attribute<FbxLight>("Gobo")->FileName.GetStringValue().Text(), "/tex/wood.png");
    }
    // Off, no name is touched.
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Texture", false);
    Read(FixturePath(kModelFiles[0]));
    EXPECT_STREQ(Attribute<FbxLight>("Gobo")->FileName.GetStringValue().Text(), "WoodClip");
}

}  // namespace
}  // namespace vuvuvu::testing
