// FBX 5 models, node attributes and scene-wide settings read from the fixtures of
// fbxmodels5.py: the early layout (5.0, binary and text) with top-level models and
// settings, and the later layout (5.8) with models in "Objects" and "Version5".

#include "vuvuvu/fileio/legacy/internal/FbxLegacyV5Sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyGlobalSettings.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/objects/FbxRgba.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxOpticalReference.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxSceneLightSettings.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu::testing {
namespace {

// Each pair is the same content in the binary and the text form. The tests loop over both with one
// set of expected values, so a changed expectation has to hold for either form.
const char* const kEarlyFiles[] = {"models5_early_5000.fbx", "models5_early_ascii_5000.fbx"};
const char* const kLaterFiles[] = {"models5_later_5800.fbx", "models5_later_ascii_5800.fbx"};

// Reads a vector property as three doubles. The array starts at zero, so a read that stores
// nothing gives 0, 0, 0 rather than stray values; the fourth component is set to 0 and carries no
// meaning.
FbxVec4 V5Vector(const FbxPropertyRef& property) {
    double v[3] = {};
    property.GetValueTyped(v, FbxValueType::Vector);
    return FbxVec4(v[0], v[1], v[2], 0.0);
}

// Compares the first three components only, so vectors may differ in the fourth without a failure.
void ExpectV5Vector(const FbxVec4& v, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(v[0], x);
    EXPECT_DOUBLE_EQ(v[1], y);
    EXPECT_DOUBLE_EQ(v[2], z);
}

// Drives the FBX 5 section readers one at a time on an open fixture. Open gives a new scene and
// reader, ReadModels runs the model pass, and Node and Attribute then look up the results in the
// reader's node table, not in the scene. That table lives and dies with the reader, so look-ups
// belong after ReadModels and before the next Open.
class FbxLegacyV5SectionsTest : public FbxLegacySceneReaderTest {
protected:
    // A fresh scene, and the fixture open with the FBX 5 reader in its first section.
    FbxFieldFile& Open(const char* fixture) {
        // Tests call this once for each fixture, so the scene made in SetUp is replaced too:
        // counts taken on the scene must not include what an earlier fixture left there.
        mScene = FbxScene::Create(mManager, "");
        // The node, look-at, up-vector and camera background tables are the reader's. A kept
        // reader could answer a look-up with a node of the fixture before.
        mV5.reset();
        EXPECT_TRUE(V5().FileOpen(FixturePath(fixture).c_str())) << fixture;
        // The options are read after the file is open and before the first section is, and the
        // section readers called later run under them.
        EXPECT_TRUE(V5().GetReadOptions(true));
        FbxFieldFile& file = *V5().GetFieldFile();
        EXPECT_TRUE(file.OpenFirstSection());
        return file;
    }

    // The fixture's models: top level in the early layout, inside "Objects" later.
    void ReadModels(const char* fixture, bool objects) {
        // A failed ASSERT in here returns from this method only, not from the test that called it.
        // The tests therefore check the nodes they look up once more.
        FbxFieldFile& file = Open(fixture);
        if (objects) {
            ASSERT_TRUE(file.OpenReadField("Objects") && file.EnterReadBlock());
        }
        ASSERT_TRUE(FbxV5ReadModels(V5(), mScene)) << Status().MessageText();
        if (objects) {
            // Takes the file back out to the section, undoing the two steps above in reverse
            // order.
            file.LeaveReadBlock();
            file.CloseReadField();
        }
    }

    // The cast is unchecked and relies on the node table holding nodes alone. For a name held
    // twice this gives a single node; the entries have to be walked to see both.
    FbxNode* Node(const char* name) { return static_cast<FbxNode*>(V5().GetNodeTable().Find(name)); }

    // The node's attribute as the class asked for. A missing node or an attribute of another class
    // is reported as a failure, and the result is then null; the class is tested before the cast,
    // so a wrong one is never reached through a T pointer.
    template <typename T>
    T* Attribute(const char* name) {
        FbxNode* node = Node(name);
        EXPECT_NE(node, nullptr) << name;
        FbxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        EXPECT_TRUE(attribute && attribute->IsA(T::ClassId)) << name;
        return attribute && attribute->IsA(T::ClassId) ? static_cast<T*>(attribute) : nullptr;
    }

    // Every node read joins the root, as the hierarchy pass would place them.
    void PlaceNodesUnderRoot() {
        // Needed before a section reader that is given only the scene: the model pass leaves its
        // nodes in the reader's table, where such a reader cannot find them.
        FbxNameTable& nodes = V5().GetNodeTable();
        for (int32_t i = 0; i < nodes.Count(); ++i)
            mScene->GetRootNode()->AddChild(static_cast<FbxNode*>(nodes.ItemAt(i)));
    }
};

TEST_F(FbxLegacyV5SectionsTest, ModelsHideShadeAndTarget) {
    struct Case {
        const char* node;
        bool visible;
        bool legacy;
        int32_t shading;
        int32_t culling;
    };
    // FBX 5 hides on "True" in any letter case; no "Version" is an old model.
    const Case cases[] = {{"Hide", false, true, FbxNode::eTextureShading, FbxNode::eCullingOff},
                          {"Show", true, false, FbxNode::eHardShading, FbxNode::eCullingOnCCW},
                          {"Looker", true, true, FbxNode::eHardShading, FbxNode::eCullingOff}};
    for (const char* fixture : kEarlyFiles) {
        SCOPED_TRACE(fixture);
        ReadModels(fixture, false);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.node);
            FbxNode* node = Node(c.node);
            ASSERT_NE(node, nullptr);
            // Visibility is checked twice, through the node's own answer and through its Show
            // property, since the two must agree.
            EXPECT_EQ(node->IsVisible(), c.visible);
            EXPECT_EQ(FbxAttributeBool(node->Show), c.visible);
            EXPECT_EQ(node->IsLegacyModelVersion(), c.legacy);
            EXPECT_EQ(node->ShadingMode(), c.shading);
            EXPECT_EQ(node->GetCullingMode(), c.culling);
        }
        FbxNode* looker = Node("Looker");
        // Both tables are keyed by the name of the model aimed at, and the item is the node that
        // aims. Looking up "Looker" would be the wrong way round.
        EXPECT_EQ(V5().GetLookAtTable().Find("Target"), looker);
        EXPECT_EQ(V5().GetUpVectorTable().Find("Up"), looker);
        EXPECT_DOUBLE_EQ(looker->PostTargetRotation()[0], 1.0);
        // Child names stop at the first empty one and lose their prefix.
        ASSERT_EQ(looker->GetChildNameCount(), 2);
        EXPECT_STREQ(looker->GetChildName(0), "A");
        EXPECT_STREQ(looker->GetChildName(1), "B");
        // Both "Dup" models make a node of the node table.
        int32_t dups = 0;
        // Counted by walking the table, because Find answers with one item however many share the
        // name. ItemAt gives the name an entry is filed under through its second argument.
        for (int32_t i = 0; i < V5().GetNodeTable().Count(); ++i) {
            const char* name = nullptr;
            V5().GetNodeTable().ItemAt(i, &name);
            dups += std::string(name) == "Dup" ? 1 : 0;
        }
        EXPECT_EQ(dups, 2);
    }
}

TEST_F(FbxLegacyV5SectionsTest, EarlyLayoutLimitsAndPivots) {
    for (const char* fixture : kEarlyFiles) {
        SCOPED_TRACE(fixture);
        ReadModels(fixture, false);
        FbxNode* limited = Node("Limited");
        ASSERT_NE(limited, nullptr);
        const FbxTransformLimits& translation = limited->TranslationLimits();
        EXPECT_TRUE(translation.IsActive());
        EXPECT_TRUE(translation.IsMinXActive() && translation.IsMinYActive() && translation.IsMinZActive());
        EXPECT_TRUE(translation.IsMaxXActive() && translation.IsMaxYActive() && translation.IsMaxZActive());
        // The lower and the upper limit are the same point, 5, 0, 0, so the translation is held
        // there, with all six axis flags on.
        ExpectV5Vector(translation.MinVector(), 5.0, 0.0, 0.0);
        ExpectV5Vector(translation.MaxVector(), 5.0, 0.0, 0.0);
        // Active and limited are separate things: the rotation limits are switched on as a whole
        // here, yet no axis has a limit of its own.
        EXPECT_TRUE(limited->RotationLimits().IsActive());
        EXPECT_FALSE(limited->RotationLimits().HasAxisLimits());
        const FbxTransformLimits& scaling = limited->ScalingLimits();
        // The other way round for scaling: its minimum of 2, 1, 1 is kept although the limits are
        // inactive. A reader that skipped the values of inactive limits would lose it.
        EXPECT_FALSE(scaling.IsActive());
        ExpectV5Vector(scaling.MinVector(), 2.0, 1.0, 1.0);
        ExpectV5Vector(limited->PivotPreRotation(FbxNodePivotSets::SourceSet), 10.0, 0.0, 0.0);
        ExpectV5Vector(limited->PivotPostRotation(FbxNodePivotSets::SourceSet), 0.0, 0.0, 30.0);
        // An order other than 0 is needed to tell a value that was read from the default, which
        // the check on "Show" below expects.
        EXPECT_EQ(limited->PivotRotationOrder(FbxNodePivotSets::SourceSet), 6);
        // A model without "Limits" keeps the defaults: nothing active, XYZ order.
        EXPECT_FALSE(Node("Show")->TranslationLimits().IsActive());
        EXPECT_EQ(Node("Show")->PivotRotationOrder(FbxNodePivotSets::SourceSet), 0);

        // "Package" is pivot set 0, "File" set 1 only.
        FbxNode* pivoted = Node("Pivoted");
        ASSERT_NE(pivoted, nullptr);
        // The source set must be made active as well as filled. The 4, 5, 6 is then looked for in
        // both sets, to show that what goes to the destination set does not spill into the source
        // set.
        EXPECT_EQ(pivoted->PivotState(FbxNodePivotSets::SourceSet), FbxNodePivotSets::SetActive);
        ExpectV5Vector(pivoted->PivotRotationPivot(FbxNodePivotSets::SourceSet), 1.0, 2.0, 3.0);
        ExpectV5Vector(pivoted->PivotPreRotation(FbxNodePivotSets::DestinationSet), 4.0, 5.0, 6.0);
        ExpectV5Vector(pivoted->PivotPreRotation(FbxNodePivotSets::SourceSet), 0.0, 0.0, 0.0);
    }
}

TEST_F(FbxLegacyV5SectionsTest, ChannelDefaultsGiveValuesWithoutCurves) {
    for (const char* fixture : kEarlyFiles) {
        SCOPED_TRACE(fixture);
        ReadModels(fixture, false);
        FbxNode* node = Node("Channels");
        ASSERT_NE(node, nullptr);
        // A channel that has only a default puts its value straight on the property. The counts
        // below show the other half: no curve node is made in the scene, and nothing is connected
        // to the translation.
        ExpectV5Vector(V5Vector(node->LclTranslation), 1.0, 2.0, 3.0);
        EXPECT_DOUBLE_EQ(node->Visibility.GetDouble(), 0.25);
        EXPECT_EQ(FbxCountSourcesOfClass(*mScene, FbxAnimCurveNode::ClassId), 0);
        EXPECT_EQ(node->LclTranslation.GetSourceCount(), 0);
    }
}

TEST_F(FbxLegacyV5SectionsTest, TypesMakeTheirAttributes) {
    // One model and the attribute its type must give. The class is held by pointer so that null
    // can stand for a model that has a node but no attribute.
    struct Case {
        const char* node;
        const FbxClassHandle* objectClass;  // null: no attribute
        int32_t kind;                       // skeleton or marker type, -1 none
    };
    const Case cases[] = {{"Empty", &FbxNull::ClassId, -1},
                          {"Mark", &FbxMarker::ClassId, FbxMarker::eStandard},
                          {"Optic", &FbxMarker::ClassId, FbxMarker::eOptical},
                          {"Reach", &FbxMarker::ClassId, FbxMarker::eEffectorIK},
                          {"Fk", &FbxMarker::ClassId, FbxMarker::eEffectorFK},
                          {"Base", &FbxSkeleton::ClassId, FbxSkeleton::eRoot},
                          {"Arm", &FbxSkeleton::ClassId, FbxSkeleton::eLimb},
                          {"Bone", &FbxSkeleton::ClassId, FbxSkeleton::eLimbNode},
                          {"Tip", &FbxSkeleton::ClassId, FbxSkeleton::eEffector},
                          {"Lamp", &FbxLight::ClassId, -1},
                          {"OldCam", &FbxCamera::ClassId, -1},
                          {"Camera Switcher", &FbxCameraSwitcher::ClassId, -1},
                          {"Ref", &FbxOpticalReference::ClassId, -1},
                          {"Spline", nullptr, -1}};
    for (const char* fixture : kEarlyFiles) {
        SCOPED_TRACE(fixture);
        ReadModels(fixture, false);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.node);
            FbxNode* node = Node(c.node);
            ASSERT_NE(node, nullptr);
            FbxNodeAttribute* attribute = node->GetNodeAttribute();
            // "Spline" is still expected in the node table; it is only the attribute that is not
            // made.
            if (!c.objectClass) {
                EXPECT_EQ(attribute, nullptr);
                continue;
            }
            ASSERT_NE(attribute, nullptr);
            EXPECT_TRUE(attribute->IsA(*c.objectClass));
            // An attribute has to be connected to the scene as well as to its node; being
            // reachable through the node alone is not enough.
            EXPECT_TRUE(mScene->IsSourceObject(attribute));
            // Past this line a kind is compared, and whatever is not a skeleton is cast to a
            // marker unchecked. A new row with a kind of 0 or more must therefore name one of
            // these two classes.
            if (c.kind < 0) continue;
            if (attribute->IsA(FbxSkeleton::ClassId))
                EXPECT_EQ(static_cast<FbxSkeleton*>(attribute)->SkeletonType(), c.kind);
            else
                EXPECT_EQ(static_cast<FbxMarker*>(attribute)->GetType(), c.kind);
        }
    }
}

// NURBS and patches read in their model's block; the early layout gives each its one
// layer for the whole surface, and a refused NURBS stays on its node.
TEST_F(FbxLegacyV5SectionsTest, EarlySurfacesAreReadInTheirModelsAndKept) {
    for (const char* fixture : {"surfaces5_early_5000.fbx", "surfaces5_early_ascii_5000.fbx"}) {
        SCOPED_TRACE(fixture);
        ReadModels(fixture, false);
        FbxNurbs* sheet = Attribute<FbxNurbs>("Sheet");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->GetUOrder(), 2);
        EXPECT_EQ(sheet->GetVStep(), 6);
        ASSERT_EQ(sheet->ControlPointCount(), 4);
        // The fourth component of the third control point. A value other than 1 shows that it
        // comes from the file and is not filled in.
        EXPECT_EQ(sheet->ControlPoints()[2][3], 2.0);
        ASSERT_EQ(sheet->KnotCountU(), 4);
        EXPECT_EQ(sheet->KnotsU()[2], 1.0);
        EXPECT_EQ(sheet->LayerCount(), 1);
        FbxPatch* quad = Attribute<FbxPatch>("Quad");
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->GetUType(), 3);
        EXPECT_EQ(quad->GetVType(), 4);
        ASSERT_EQ(quad->ControlPointCount(), 4);
        EXPECT_EQ(quad->ControlPoints()[3][0], 1.0);
        EXPECT_EQ(quad->LayerCount(), 1);
        // The refusal shows in the status only. ReadModels has already asserted that the model
        // pass answered true, so one bad surface does not stop the others, and "Odd" keeps its
        // type and its four control points.
        FbxNurbs* odd = Attribute<FbxNurbs>("Odd");
        ASSERT_NE(odd, nullptr);
        EXPECT_EQ(odd->GetUType(), FbxNurbsParameters::ePeriodic);
        EXPECT_EQ(odd->ControlPointCount(), 4);
        EXPECT_EQ(Status().Code(), 3);
        EXPECT_STREQ(Status().Message().Text(), "Type of nurb unknown");
    }
}

TEST_F(FbxLegacyV5SectionsTest, AttributeFields) {
    for (const char* fixture : kEarlyFiles) {
        SCOPED_TRACE(fixture);
        ReadModels(fixture, false);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(Attribute<FbxNull>("Empty")->Size), 42.0);
        ExpectV5Vector(V5Vector(Attribute<FbxMarker>("Mark")->Color), 1.0, 0.0, 0.0);
        FbxMarker* reach = Attribute<FbxMarker>("Reach");
        EXPECT_DOUBLE_EQ(reach->GetIKReachTranslation(), 0.5);
        EXPECT_DOUBLE_EQ(reach->GetIKReachRotation(), 0.25);
        // The getters above are not enough: the reach must also exist as a property under exactly
        // this name, since that is how it is found by name among the marker's properties.
        EXPECT_TRUE(
            reach->RootProperty().FindChildByName("IK Reach Translation", FbxNameMatch::eExact).IsValid());
        // An old limb node's size outside "Properties" is in hundredths.
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(Attribute<FbxSkeleton>("Bone")->Size), 50.0);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(Attribute<FbxSkeleton>("Arm")->LimbLength), 7.5);

        // Light fields count from "LightTypeVersion" 202 on; type and cast always.
        FbxLight* old = Attribute<FbxLight>("Lamp201");
        // A new light supplies the default intensity, so the test holds no number of its own for
        // it. "Lamp201" is one version short of 202: its intensity must stay at that default,
        // while its type, 2, is read.
        FbxLight* fresh = FbxLight::Create(mManager, "");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(old->Intensity), FbxAttributeDouble(fresh->Intensity));
        EXPECT_EQ(FbxAttributeInt(old->LightType), 2);
        FbxLight* lamp = Attribute<FbxLight>("Lamp");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(lamp->Intensity), 42.0);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(lamp->OuterAngle), 30.0);
        EXPECT_EQ(FbxAttributeInt(lamp->LightType), 1);
        EXPECT_FALSE(FbxAttributeBool(lamp->CastLight));

        FbxCameraSwitcher* switcher = Attribute<FbxCameraSwitcher>("Camera Switcher");
        // The index and the names are separate data: index 2 beside three names, which keep the
        // order checked here.
        EXPECT_EQ(switcher->GetCameraIndex(), 2);
        ASSERT_EQ(switcher->GetCameraNameCount(), 3);
        EXPECT_STREQ(switcher->GetCameraName(0), "OldCam");
        EXPECT_STREQ(switcher->GetCameraName(1), "NewCam");
        EXPECT_STREQ(switcher->GetCameraName(2), "LoneCam");
    }
}

TEST_F(FbxLegacyV5SectionsTest, EarlyCameraTable) {
    for (const char* fixture : kEarlyFiles) {
        SCOPED_TRACE(fixture);
        ReadModels(fixture, false);
        // Version 100: integer aspect fields, the lens by angle, the academy film when
        // no format is named, display mode 9 = fit and crop.
        FbxCamera* old = Attribute<FbxCamera>("OldCam");
        // "OldCam" takes the oldest path through the camera table. Nearly all its values differ
        // from those of "NewCam" below, so a field read by the rule of the wrong version shows.
        ExpectV5Vector(V5Vector(old->Position), 1.0, 2.0, 3.0);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(old->Roll), 15.0);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(old->AspectWidth), 640.0);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(old->AspectHeight), 480.0);
        EXPECT_EQ(old->GetFilmFormat(), 3);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(old->FieldOfView), 50.0);
        // The one display mode number is spread over four separate flags. The two that must be off
        // are checked too, as a mode taken for another could set those as well.
        EXPECT_TRUE(FbxAttributeBool(old->BackPlateFitImage));
        EXPECT_FALSE(FbxAttributeBool(old->BackPlateCenter));
        EXPECT_FALSE(FbxAttributeBool(old->BackPlateKeepRatio));
        EXPECT_TRUE(FbxAttributeBool(old->BackPlateCrop));
        EXPECT_FALSE(FbxAttributeBool(old->ShowGrid));
        EXPECT_TRUE(FbxAttributeBool(old->ShowName));
        ExpectV5Vector(V5Vector(old->FrameColor), 1.0, 0.0, 0.0);
        EXPECT_TRUE(FbxAttributeBool(old->UseDepthOfField));
        EXPECT_EQ(FbxAttributeInt(old->FocusSource), 2);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(old->FocusDistance), 4.0);
        EXPECT_TRUE(FbxAttributeBool(old->UseRealTimeDOFAndAA));
        // The background's texture name is kept as the relative file name, and the same "Wood" is
        // the key in the background table below. "NewCam" has its background in the plain file
        // name instead.
        EXPECT_STREQ(old->GetBackgroundRelativeFileName(), "Wood");
        // Version 210: real aspect fields, the film behind a prefix, the focal length.
        FbxCamera* fresh = Attribute<FbxCamera>("NewCam");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(fresh->AspectWidth), 320.0);
        EXPECT_EQ(fresh->GetFilmFormat(), 7);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(fresh->FocalLength), 50.0);
        EXPECT_STREQ(fresh->GetBackgroundFileName(), "Video::Clip");
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(fresh->OrthoZoom), 3.0);
        EXPECT_EQ(Attribute<FbxCamera>("LoneCam")->GetCameraFormat(), 3);
        // The background table names each camera's texture.
        EXPECT_EQ(V5().GetCameraBackgroundTable().Count(), 2);
        EXPECT_EQ(V5().GetCameraBackgroundTable().Find("Wood"), old);
        EXPECT_EQ(V5().GetCameraBackgroundTable().Find("Nowhere"), Attribute<FbxCamera>("LoneCam"));
    }
}

TEST_F(FbxLegacyV5SectionsTest, LaterLayoutReadsPropertiesAndSkipsOldRows) {
    for (const char* fixture : kLaterFiles) {
        SCOPED_TRACE(fixture);
        ReadModels(fixture, true);
        FbxCamera* camera = Attribute<FbxCamera>("Cam");
        // A new camera gives the default near plane to compare with, so this holds even if the
        // library's default changes.
        FbxCamera* defaults = FbxCamera::Create(mManager, "");
        ExpectV5Vector(V5Vector(camera->Position), 1.0, 2.0, 3.0);
        // This and the checks down to the empty background table show that the old rows are passed
        // over: the roll is 0, the near plane is the default, and no background is named or filed.
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(camera->Roll), 0.0);
        EXPECT_DOUBLE_EQ(camera->GetNearPlane(), defaults->GetNearPlane());
        EXPECT_EQ(camera->GetBackgroundRelativeFileName(), nullptr);
        EXPECT_EQ(V5().GetCameraBackgroundTable().Count(), 0);
        FbxNode* hide = Node("Hide");
        ASSERT_NE(hide, nullptr);
        EXPECT_FALSE(hide->IsVisible());
        // The later layout takes no limits from this model: neither the whole nor any single axis
        // is switched on.
        EXPECT_FALSE(hide->TranslationLimits().IsActive());
        EXPECT_FALSE(hide->TranslationLimits().HasAxisLimits());
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(Attribute<FbxNull>("Hide")->Size), 8.0);
    }
}

TEST_F(FbxLegacyV5SectionsTest, EarlySettingsFillLightsProducerCamerasAndTime) {
    for (const char* fixture : kEarlyFiles) {
        SCOPED_TRACE(fixture);
        FbxFieldFile& file = Open(fixture);
        FbxGlobalSettings& global = *mScene->GetGlobalSettings();
        // Taken before the read, because the check further down is that the read leaves it alone.
        // A fixed name would tie the test to the scene's default.
        const FbxCharString defaultBefore = global.GetDefaultCamera();
        // Needs only the open section and the scene. No models are read first, so the producer
        // cameras checked below cannot come from the model pass.
        FbxV5ReadEarlySettings(file, *mScene);
        const FbxSceneLightSettings& light = *mScene->GetLightSettings();
        EXPECT_DOUBLE_EQ(light.GetAmbientColor().Red(), 0.1);
        // A start past the end stops at the end; the end then cannot fall below it.
        EXPECT_DOUBLE_EQ(light.GetFogStart(), 1000.0);
        EXPECT_DOUBLE_EQ(light.GetFogEnd(), 1000.0);
        // A count of 2^31 - 1 ends at the one plane there.
        EXPECT_EQ(light.ShadowPlaneCount(), 1);
        EXPECT_DOUBLE_EQ(light.GetShadowIntensity(), 0.0);
        // The early layout's default camera goes to the camera settings only.
        FbxSceneCameraSettings& cameras = *mScene->GetCameraSettings();
        EXPECT_STREQ(cameras.GetDefaultCamera(), "Producer Front");
        EXPECT_EQ(global.GetDefaultCamera(), defaultBefore);
        EXPECT_EQ(cameras.GetViewingMode(), 1);
        // The producer camera is reached through the camera settings and not through the node
        // table, which is still empty in this test.
        FbxCamera* top = cameras.GetProducerTop();
        ASSERT_NE(top, nullptr);
        ExpectV5Vector(V5Vector(top->Position), 0.0, 4000.0, 0.0);
        EXPECT_DOUBLE_EQ(FbxAttributeDouble(top->Roll), 5.0);
        EXPECT_EQ(global.GetTimeMarkerCount(), 1);
        EXPECT_EQ(global.GetTimeProtocol(), 1);
    }
}

TEST_F(FbxLegacyV5SectionsTest, Version5BlockAndTheBottomCameraName) {
    for (const char* fixture : kLaterFiles) {
        SCOPED_TRACE(fixture);
        FbxFieldFile& file = Open(fixture);
        // Finds its block from the open section, like the early settings, but the same settings
        // stand one level deeper in this layout.
        FbxV5ReadVersion5Block(file, *mScene);
        const FbxSceneLightSettings& light = *mScene->GetLightSettings();
        // A count of 0 reads nothing more of the block.
        EXPECT_EQ(light.ShadowPlaneCount(), 0);
        EXPECT_FALSE(light.GetShadowEnable());
        EXPECT_DOUBLE_EQ(light.GetAmbientColor().Green(), 0.2);
        EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMarkerCount(), 1);
        // FBX 5 knows no bottom producer camera by its model name; FBX 6 does.
        EXPECT_EQ(mScene->GetGlobalSettings()->GetDefaultCamera(), FbxCharString("Model::Producer Bottom"));
        // The first read has moved the file on, so the block is found again only after going back.
        // The second read writes into the same scene, which is why everything expected of the
        // first, the single time marker above all, is checked before it.
        file.RewindReadBlock();
        FbxReadLegacyVersion5Block(file, *mScene);
        EXPECT_EQ(mScene->GetGlobalSettings()->GetDefaultCamera(), FbxCharString("Producer Bottom"));
    }
}

TEST_F(FbxLegacyV5SectionsTest, GobosReachTheNamedLightOnly) {
    for (const char* fixture : kEarlyFiles) {
        SCOPED_TRACE(fixture);
        ReadModels(fixture, false);
        // The gobo reader gets the scene and not the FBX 5 reader, so the lights must hang in the
        // scene by now. Without this step it would have no "Lamp" to give the file name to.
        PlaceNodesUnderRoot();
        FbxFieldFile& file = *V5().GetFieldFile();
        // The model pass has gone through the section already; the gobo manager stands in that
        // same section.
        file.RewindReadBlock();
        FbxV5ReadGoboManager(file, *mScene);
        FbxLight* lamp = Attribute<FbxLight>("Lamp");
        EXPECT_EQ(lamp->FileName.GetStringValue(), FbxCharString("gobos/spot.tga"));
        // The three drawing flags are not all alike, so a reader that mixed them up or set them
        // together would fail.
        EXPECT_TRUE(FbxAttributeBool(lamp->DrawGroundProjection));
        EXPECT_FALSE(FbxAttributeBool(lamp->DrawVolumetricLight));
        EXPECT_TRUE(FbxAttributeBool(lamp->DrawFrontFacingVolumetricLight));
        // A link to a gobo the manager does not list changes nothing.
        EXPECT_TRUE(Attribute<FbxLight>("Lamp201")->FileName.GetStringValue().IsEmpty());
    }
}

TEST_F(FbxLegacyV5SectionsTest, SwitcherSectionFillsTheScenesSwitcher) {
    for (const char* fixture : kEarlyFiles) {
        SCOPED_TRACE(fixture);
        // Without a switcher of the scene's own the section is skipped.
        FbxFieldFile& file = Open(fixture);
        // With no switcher to fill, this call must simply come back; the second one below, after
        // going back in the file, shows that the section can still be read.
        FbxV5ReadCameraSwitcherSection(file, *mScene);
        FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(mManager, "");
        // A name put in beforehand tells replacing from adding: the count of 2 below would be 3 if
        // the section only added its names.
        switcher->AddCameraName("Dropped");
        mScene->GetCameraSettings()->SetCameraSwitcher(switcher);
        file.RewindReadBlock();
        FbxV5ReadCameraSwitcherSection(file, *mScene);
        EXPECT_EQ(switcher->GetCameraIndex(), 3);
        ASSERT_EQ(switcher->GetCameraNameCount(), 2);
        EXPECT_STREQ(switcher->GetCameraName(0), "One");
        EXPECT_STREQ(switcher->GetCameraName(1), "Two");
    }
}

TEST_F(FbxLegacyV5SectionsTest, TheDocumentReadMergesEqualMaterialsAndTextures) {
    for (const char* fixture : {"merges5_5800.fbx", "merges5_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        // Open is not used here: Read goes through the whole document from the start, so it needs
        // a file that is just opened, with no section entered yet.
        mScene = FbxScene::Create(mManager, "");
        mV5.reset();
        ASSERT_TRUE(V5().FileOpen(FixturePath(fixture).c_str()));
        ASSERT_TRUE(V5().Read(mScene)) << Status().MessageText();
        // Three equal materials collapse into the first; "Wood 1" and "Wood2" are one.
        ASSERT_EQ(mScene->GetMaterialCount(), 1);
        EXPECT_STREQ(mScene->GetMaterial(0)->GetName(), "Red");
        ASSERT_EQ(mScene->GetTextureCount(), 1);
        EXPECT_STREQ(mScene->GetTexture(0)->GetName(), "Wood 1");
        // The merged ones' names give the kept ones to what is read afterwards.
        EXPECT_EQ(V5().FindObjectByFullName("Material::Red Copy"), mScene->GetMaterial(0));
        EXPECT_EQ(V5().FindObjectByFullName("Texture::Wood2"), mScene->GetTexture(0));
    }
}

// Textures without "TextureName" lose their names, so the merged one is filed under a
// key its name no longer gives: that entry must name the kept texture all the same, or
// the connections read after the merge reach the destroyed one.
TEST_F(FbxLegacyV5SectionsTest, AMergedTexturesEntryNamesTheKeptOneWhateverItsName) {
    // One file and one read, so the scene from SetUp and the reader V5() makes on first use will
    // do, with nothing to reset.
    ASSERT_TRUE(V5().FileOpen(FixturePath("merges5_unnamed_5800.fbx").c_str()));
    ASSERT_TRUE(V5().Read(mScene)) << Status().MessageText();
    ASSERT_EQ(mScene->GetTextureCount(), 1);
    // The kept texture has lost its name as well, so both look-ups rest on the names the entries
    // were filed under, not on what the texture answers now.
    EXPECT_EQ(V5().FindObjectByFullName("Texture::Wood 1"), mScene->GetTexture(0));
    EXPECT_EQ(V5().FindObjectByFullName("Texture::Wood2"), mScene->GetTexture(0));
}

}  // namespace
}  // namespace vuvuvu::testing
