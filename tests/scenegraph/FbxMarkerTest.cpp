/*
 * Tests the null, marker, optical reference and generic node classes, mostly through their
 * properties and type names. The marker gets the most attention, because its kind decides which
 * extra properties exist: changing the kind adds and removes them. A helper turns their presence
 * into a short pattern string, so each test can compare the whole set at once.
 */
#include "vuvuvu/scenegraph/FbxMarker.h"

#include <gtest/gtest.h>

#include <array>

#include "FbxAttributeTestSupport.h"
#include "FbxSceneGraphTestSupport.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxOpticalReference.h"

namespace vuvuvu {
namespace {

using namespace attribute_test;
using FbxMarkerTest = SceneGraphTest;
using Rgb = std::array<double, 3>;

// The order matters: each position in the pattern strings below stands for the name at the same
// place here.
const char* const kKindProperties[] = {"Occlusion", "IK Reach Translation", "IK Reach Rotation", "IK Pull",
                                       "IK Pull Hips"};

// Which kind properties the marker has, one letter each, in kKindProperties order.
std::string KindProperties(const FbxMarker* marker) {
    std::string present;
    // An IK effector has all but the first property and gives "-xxxx"; an optical marker has only
    // the first and gives "x----".
    for (const char* name : kKindProperties) present += Prop(marker, name).IsValid() ? "x" : "-";
    return present;
}

TEST_F(FbxMarkerTest, NullDefaultsAndCopy) {
    FbxNull* null = FbxNull::Create(mManager, "locator");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->GetAttributeType(), FbxNodeAttribute::eNull);
    EXPECT_EQ(TypeName(null), "Null");
    EXPECT_EQ(TypeFlags(null), "Null");
    EXPECT_EQ(Number(null, "Size"), 100.0);
    EXPECT_EQ(Int(null, "Look"), FbxNull::eCross);
    EXPECT_STREQ(Prop(null, "Look").GetEnumItem(0), "None");

    const double size = 5.0;
    null->Size.SetValueTyped(&size, FbxValueType::Number, false);
    FbxNull* copy = FbxNull::Create(mManager, "copy");
    copy->CopyFrom(*null);
    EXPECT_EQ(Number(copy, "Size"), 5.0);
    // Reset brings back the class default of 100, not the value the object was last given.
    null->Reset();
    EXPECT_EQ(Number(null, "Size"), 100.0);
}

TEST_F(FbxMarkerTest, NewMarker) {
    FbxMarker* marker = FbxMarker::Create(mManager, "m");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetAttributeType(), FbxNodeAttribute::eMarker);
    EXPECT_EQ(marker->GetType(), FbxMarker::eStandard);
    EXPECT_EQ(Int(marker, "Look"), FbxMarker::eCube);
    EXPECT_STREQ(Prop(marker, "Look").GetEnumItem(9), "Stick");
    EXPECT_EQ(Number(marker, "Size"), 100.0);
    EXPECT_TRUE(Bool(marker, "DrawLink"));
    EXPECT_FALSE(Bool(marker, "ShowLabel"));
    EXPECT_EQ(Vec3(marker, "IKPivot"), (Rgb{0.0, 0.0, 0.0}));
    EXPECT_EQ(Vec3(marker, "Color"), (Rgb{1.0, 0.0, 0.0}));
    // A second marker must be red as well, which would fail if the colour were set up only for the
    // first one made.
    EXPECT_EQ(Vec3(FbxMarker::Create(mManager, "second"), "Color"), (Rgb{1.0, 0.0, 0.0}));
    EXPECT_EQ(KindProperties(marker), "-----");
    EXPECT_EQ(TypeFlags(marker), "Marker");
}

TEST_F(FbxMarkerTest, KindsMakeAndRemoveTheirProperties) {
    struct Step {
        int32_t kind;
        const char* typeName;
        const char* present;
    };
    // All steps run on one marker, so every change must also remove what the previous kind added:
    // going from IK effector to optical turns "-xxxx" into "x----". The unknown kind 7 is kept as
    // given but is named and equipped like a standard marker.
    const Step steps[] = {
        {FbxMarker::eEffectorIK, "IKEffector", "-xxxx"},
        {FbxMarker::eOptical, "OpticalMarker", "x----"},
        {FbxMarker::eEffectorFK, "FKEffector", "-----"},
        {FbxMarker::eStandard, "Marker", "-----"},
        {7, "Marker", "-----"},
    };
    FbxMarker* marker = FbxMarker::Create(mManager, "m");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.kind);
        marker->SetType(step.kind);
        EXPECT_EQ(marker->GetType(), step.kind);
        EXPECT_EQ(TypeName(marker), step.typeName);
        EXPECT_EQ(KindProperties(marker), step.present);
    }
    marker->SetType(FbxMarker::eOptical);
    const FbxPropertyRef occlusion = marker->GetOcclusionProperty();
    ASSERT_TRUE(occlusion.IsValid());
    EXPECT_TRUE(occlusion.TestFlag(eFbxPropertyAnimatable));
    // SetType makes this property on demand, and it does not carry the declared mark.
    EXPECT_FALSE(occlusion.TestFlag(eFbxPropertyDeclared));
    EXPECT_TRUE(occlusion.GetDataType().IsSameAs(FbxOcclusionDataType));
    EXPECT_EQ(occlusion.GetDouble(), 0.0);
}

TEST_F(FbxMarkerTest, IKValuesOnlyOnIKEffectors) {
    FbxMarker* marker = FbxMarker::Create(mManager, "m");
    // On a standard marker the IK setters do nothing: no property is created, and the getter
    // answers 0.0 instead of the 4.0 just passed.
    marker->SetIKPull(3.0);
    marker->SetIKReachRotation(4.0);
    EXPECT_EQ(KindProperties(marker), "-----");
    EXPECT_EQ(marker->GetIKReachRotation(), 0.0);

    marker->SetType(FbxMarker::eEffectorIK);
    // The four values differ from one another, so a setter that wrote to the wrong property would
    // show up.
    marker->SetIKReachTranslation(0.5);
    marker->SetIKReachRotation(0.25);
    marker->SetIKPull(0.75);
    marker->SetIKPullHips(1.0);
    EXPECT_EQ(marker->GetIKReachTranslation(), 0.5);
    EXPECT_EQ(marker->GetIKReachRotation(), 0.25);
    EXPECT_EQ(Number(marker, "IK Pull"), 0.75);
    EXPECT_EQ(Number(marker, "IK Pull Hips"), 1.0);
    EXPECT_TRUE(Animatable(marker, "IK Pull Hips"));

    // The same kind again keeps the values.
    marker->SetType(FbxMarker::eEffectorIK);
    EXPECT_EQ(marker->GetIKReachTranslation(), 0.5);

    // A copy takes the kind with the property values.
    FbxMarker* copy = FbxMarker::Create(mManager, "copy");
    // The copy starts as a standard marker without IK properties, so CopyFrom has to bring the
    // kind and the properties along with the values.
    copy->CopyFrom(*marker);
    EXPECT_EQ(copy->GetType(), FbxMarker::eEffectorIK);
    EXPECT_EQ(copy->GetIKReachTranslation(), 0.5);
    // Changing the copy's kind removes only its own properties; the source still shows "-xxxx".
    copy->SetType(FbxMarker::eStandard);
    EXPECT_EQ(KindProperties(copy), "-----");
    EXPECT_EQ(KindProperties(marker), "-xxxx");
}

TEST_F(FbxMarkerTest, OpticalReferenceAndGenericNode) {
    FbxOpticalReference* optical = FbxOpticalReference::Create(mManager, "ref");
    ASSERT_NE(optical, nullptr);
    EXPECT_EQ(optical->GetAttributeType(), FbxNodeAttribute::eOpticalReference);
    EXPECT_EQ(TypeName(optical), "Optical");
    // The type name and type flags differ here: the object is named "Optical" but flagged as
    // "Marker".
    EXPECT_EQ(TypeFlags(optical), "Marker");
    EXPECT_EQ(Vec3(optical, "Color"), (Rgb{0.8, 0.8, 0.8}));

    FbxGenericNode* generic = FbxGenericNode::Create(mManager, "gen");
    ASSERT_NE(generic, nullptr);
    // A generic node is not a node attribute, and it starts with no properties at all.
    EXPECT_FALSE(generic->GetClassHandle().Inherits(FbxNodeAttribute::ClassId));
    EXPECT_EQ(TypeName(generic), "GenericNode");
    EXPECT_EQ(TypeFlags(generic), "GenericNode");
    EXPECT_STREQ(generic->GetNamePrefix().Text(), "");
    EXPECT_FALSE(generic->RootProperty().GetFirstChild().IsValid());
    // Properties can be added to a single object at run time, and are then found by name like any
    // other.
    const FbxPropertyRef added =
        FbxPropertyRef::CreateDynamic(generic, FbxNumberDataType, "FromFile", "", true, nullptr);
    EXPECT_TRUE(added.IsValid());
    EXPECT_TRUE(Prop(generic, "FromFile").IsValid());
}

}  // namespace
}  // namespace vuvuvu
