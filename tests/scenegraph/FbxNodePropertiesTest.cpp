/*
 * Checks a node's properties and their traffic with the transform data behind them. A node reads
 * most of its properties through a class template shared by all nodes and stores an entry of its
 * own when its value differs, so several tests make more than one node and count entries.
 * Properties and transform data are separate stores: a plain property write reaches the pivots and
 * limits after SyncTransformDataFromProperties, and SyncPropertiesFromTransformData carries values
 * the other way. The remaining tests cover copying, reads in a foreign table and the lifetime of
 * pooled names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "FbxSceneGraphTestSupport.h"
#include "tests/support/FbxMathExpect.h"
#include "tests/support/FbxNodeTestSupport.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

using FbxNodePropertiesTest = SceneGraphTest;
using testing::ExpectVecEq;
using testing::kDestination;
using testing::kSource;
using testing::V;
// Starts from -1 in each component, so a read that wrote nothing shows as -1, -1, -1 and cannot
// pass for a zero vector. The expectation reports a failed read but lets the test go on.
FbxVec4 ReadVector(const FbxPropertyRef& property) {
    double value[3] = {-1, -1, -1};
    EXPECT_TRUE(property.GetValueTyped(value, FbxValueType::Vector));
    return V(value[0], value[1], value[2]);
}

// Stores X, Y and Z; the fourth component of v is left out because the property takes three
// doubles.
void WriteVector(const FbxPropertyRef& property, const FbxVec4& v) {
    const double value[3] = {v.X(), v.Y(), v.Z()};
    EXPECT_TRUE(property.SetValueTyped(value, FbxValueType::Vector, false));
}

// The -1 is what comes back if the read writes nothing, which keeps a failure apart from a stored
// 0.
double ReadNumber(const FbxPropertyRef& property) {
    double value = -1;
    EXPECT_TRUE(property.GetValueTyped(&value, FbxValueType::Number));
    return value;
}

// A read that writes nothing comes back as false, which would satisfy a caller expecting false;
// the expectation inside is what reports it.
bool ReadBool(const FbxPropertyRef& property) {
    bool value = false;
    EXPECT_TRUE(property.GetValueTyped(&value, FbxValueType::Bool));
    return value;
}

void WriteBool(const FbxPropertyRef& property, bool value) {
    EXPECT_TRUE(property.SetValueTyped(&value, FbxValueType::Bool, false));
}

TEST_F(FbxNodePropertiesTest, NewNodesReadTheDefaults) {
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        FbxNode* node = Node(name);
        EXPECT_EQ(node->GetDefaultAttributeIndex(), -1);
        ExpectVecEq(ReadVector(node->LclTranslation), V(0, 0, 0));
        ExpectVecEq(ReadVector(node->LclScaling), V(1, 1, 1));
        ExpectVecEq(ReadVector(node->GeometricScaling), V(1, 1, 1));
        // The limits are not symmetric by default: the scaling maximum starts at 1 and the minimum
        // at 0.
        ExpectVecEq(ReadVector(node->ScalingMax), V(1, 1, 1));
        ExpectVecEq(ReadVector(node->ScalingMin), V(0, 0, 0));
        EXPECT_EQ(ReadNumber(node->AxisLen), 10.0);
        EXPECT_EQ(ReadNumber(node->Visibility), 1.0);
        EXPECT_TRUE(ReadBool(node->Show));
        EXPECT_TRUE(ReadBool(node->VisibilityInheritance));
        EXPECT_FALSE(ReadBool(node->RotationActive));
        EXPECT_EQ(node->GetInheritType(), 0);
        EXPECT_EQ(node->ShadingMode(), FbxNode::eLightShading);
        EXPECT_EQ(node->GetCullingMode(), FbxNode::eCullingOff);
        EXPECT_TRUE(node->IsVisible());
        EXPECT_EQ(node->GetLookAtTarget(), nullptr);
    }
}

// A new node is visible whatever the class template says, and holds a value of its
// own only where the template says otherwise: the first node made after a change
// of the template's value as every later one, which takes the ids the first kept.
TEST_F(FbxNodePropertiesTest, NewNodesAreVisibleWhateverTheClassTemplateSays) {
    FbxNode* first = Node("first");
    // A value written to this table is what a node without an entry of its own reads, so the loop
    // below can change the default under nodes still to be made.
    FbxPropertyTable* classTemplate = first->Visibility.GetTable()->GetTemplate();
    ASSERT_NE(classTemplate, nullptr);
    const int32_t id = first->Visibility.GetId();
    // The second 1.0 checks that nodes go back to inheriting after other values have been tried.
    // NaN equals nothing, itself included, so it has to count as different from 1 and lead to a
    // local value.
    for (const double templateValue : {1.0, 0.0, 0.5, 1.0, std::nan("")}) {
        SCOPED_TRACE(templateValue);
        ASSERT_TRUE(classTemplate->SetValue(id, &templateValue, FbxValueType::Number, false));
        for (int made = 0; made < 3; ++made) {
            SCOPED_TRACE(made);
            FbxNode* node = Node("node");
            EXPECT_EQ(ReadNumber(node->Visibility), 1.0);
            const FbxPropertyValueSource expected =
                templateValue == 1.0 ? FbxPropertyValueSource::eInherited : FbxPropertyValueSource::eLocal;
            EXPECT_EQ(node->Visibility.GetValueSource(), expected);
            // The visibility entry is the one a new node may hold: with a template value of 0.5
            // the count is 1, with 1.0 it is 0.
            EXPECT_EQ(node->RootProperty().GetTable()->GetEntryCount(), templateValue == 1.0 ? 0 : 1);
        }
    }
}

TEST_F(FbxNodePropertiesTest, EnumItemsAreDeclaredOnceHoweverManyNodes) {
    FbxNode* last = nullptr;
    // Had each node added its items again, three nodes would leave 21 rotation orders instead of
    // 7. Items are numbered from 0, so 6 is the last of them.
    for (int i = 0; i < 3; ++i) last = Node("node");
    EXPECT_EQ(last->RotationOrder.GetEnumCount(), 7);
    EXPECT_STREQ(last->RotationOrder.GetEnumItem(6), "Spheric XYZ");
    EXPECT_EQ(last->QuaternionInterpolate.GetEnumCount(), 5);
    EXPECT_STREQ(last->QuaternionInterpolate.GetEnumItem(4), "Squad");
    EXPECT_EQ(last->InheritType.GetEnumCount(), 3);
    EXPECT_STREQ(last->InheritType.GetEnumItem(2), "Rrs");
}

// Later nodes take the ids the class template answered before, until the template
// changes: then they declare again, and a property the template lost is their own.
TEST_F(FbxNodePropertiesTest, LaterNodesDeclareAgainWhenTheTemplateChanged) {
    Node("first");
    Node("second");
    FbxNode* third = Node("third");
    // The third node stores nothing itself, yet its handles below still give names and flags,
    // because their ids are answered by the template.
    EXPECT_EQ(third->RootProperty().GetTable()->GetEntryCount(), 0);
    EXPECT_STREQ(third->LclTranslation.GetNameText(), "Lcl Translation");
    EXPECT_STREQ(third->VisibilityInheritance.GetNameText(), "Visibility Inheritance");
    EXPECT_STREQ(third->AxisLen.GetNameText(), "AxisLen");
    // The handle points at the node's own table even though the entry lives in the template, so a
    // later write lands on this node and not on the whole class.
    EXPECT_EQ(third->AxisLen.GetTable(), third->RootProperty().GetTable());
    EXPECT_TRUE(third->RotationOrder.TestFlag(eFbxPropertyDeclared));

    // Destroyed through a node, a property only the template holds goes for all.
    const int32_t oldId = third->AxisLen.GetId();
    // The third node has no entry of its own for this property, so the one destroyed is the
    // template's. The id is saved first because the handle is not to be asked for it afterwards.
    ASSERT_TRUE(third->AxisLen.DestroyEntry());
    FbxNode* fourth = Node("fourth");
    ASSERT_TRUE(fourth->AxisLen.IsValid());
    // A node that reused the remembered id here would point at an entry that no longer exists.
    EXPECT_NE(fourth->AxisLen.GetId(), oldId);
    EXPECT_EQ(ReadNumber(fourth->AxisLen), 10.0);
    EXPECT_TRUE(fourth->AxisLen.TestFlag(eFbxPropertyDeclared));
    // The template has lost the property, so the fourth node must hold the entry itself, with the
    // usual default of 10 and the declared flag.
    EXPECT_NE(fourth->RootProperty().GetTable()->GetOwnEntry(fourth->AxisLen.GetId()), nullptr);
    FbxNode* fifth = Node("fifth");
    // What the fourth node declared is its own and not put back into the template, so the fifth
    // declares again and gets yet another id.
    EXPECT_NE(fifth->AxisLen.GetId(), fourth->AxisLen.GetId());
    EXPECT_EQ(ReadNumber(fifth->AxisLen), 10.0);
}

// Each handle member names its own property of the node's own table, on the
// first node (which builds the class template) as on later ones.
TEST_F(FbxNodePropertiesTest, EachHandleNamesItsProperty) {
    for (const char* nodeName : {"first", "second", "third"}) {
        FbxNode* node = Node(nodeName);
        // Each row gives a handle and the name it must have. A new handle member needs a row here,
        // and the count of 71 has to follow both here and in the sibling walk of the next test.
        const std::pair<FbxPropertyRef, const char*> handles[] = {
            {node->LclTranslation, "Lcl Translation"},
            {node->LclRotation, "Lcl Rotation"},
            {node->LclScaling, "Lcl Scaling"},
            {node->Visibility, "Visibility"},
            {node->VisibilityInheritance, "Visibility Inheritance"},
            {node->QuaternionInterpolate, "QuaternionInterpolate"},
            {node->RotationOffset, "RotationOffset"},
            {node->RotationPivot, "RotationPivot"},
            {node->ScalingOffset, "ScalingOffset"},
            {node->ScalingPivot, "ScalingPivot"},
            {node->TranslationActive, "TranslationActive"},
            {node->TranslationMin, "TranslationMin"},
            {node->TranslationMax, "TranslationMax"},
            {node->TranslationMinX, "TranslationMinX"},
            {node->TranslationMinY, "TranslationMinY"},
            {node->TranslationMinZ, "TranslationMinZ"},
            {node->TranslationMaxX, "TranslationMaxX"},
            {node->TranslationMaxY, "TranslationMaxY"},
            {node->TranslationMaxZ, "TranslationMaxZ"},
            {node->RotationOrder, "RotationOrder"},
            {node->RotationSpaceForLimitOnly, "RotationSpaceForLimitOnly"},
            {node->RotationStiffnessX, "RotationStiffnessX"},
            {node->RotationStiffnessY, "RotationStiffnessY"},
            {node->RotationStiffnessZ, "RotationStiffnessZ"},
            {node->AxisLen, "AxisLen"},
            {node->PreRotation, "PreRotation"},
            {node->PostRotation, "PostRotation"},
            {node->RotationActive, "RotationActive"},
            {node->RotationMin, "RotationMin"},
            {node->RotationMax, "RotationMax"},
            {node->RotationMinX, "RotationMinX"},
            {node->RotationMinY, "RotationMinY"},
            {node->RotationMinZ, "RotationMinZ"},
            {node->RotationMaxX, "RotationMaxX"},
            {node->RotationMaxY, "RotationMaxY"},
            {node->RotationMaxZ, "RotationMaxZ"},
            {node->InheritType, "InheritType"},
            {node->ScalingActive, "ScalingActive"},
            {node->ScalingMin, "ScalingMin"},
            {node->ScalingMax, "ScalingMax"},
            {node->ScalingMinX, "ScalingMinX"},
            {node->ScalingMinY, "ScalingMinY"},
            {node->ScalingMinZ, "ScalingMinZ"},
            {node->ScalingMaxX, "ScalingMaxX"},
            {node->ScalingMaxY, "ScalingMaxY"},
            {node->ScalingMaxZ, "ScalingMaxZ"},
            {node->GeometricTranslation, "GeometricTranslation"},
            {node->GeometricRotation, "GeometricRotation"},
            {node->GeometricScaling, "GeometricScaling"},
            {node->MinDampRangeX, "MinDampRangeX"},
            {node->MinDampRangeY, "MinDampRangeY"},
            {node->MinDampRangeZ, "MinDampRangeZ"},
            {node->MaxDampRangeX, "MaxDampRangeX"},
            {node->MaxDampRangeY, "MaxDampRangeY"},
            {node->MaxDampRangeZ, "MaxDampRangeZ"},
            {node->MinDampStrengthX, "MinDampStrengthX"},
            {node->MinDampStrengthY, "MinDampStrengthY"},
            {node->MinDampStrengthZ, "MinDampStrengthZ"},
            {node->MaxDampStrengthX, "MaxDampStrengthX"},
            {node->MaxDampStrengthY, "MaxDampStrengthY"},
            {node->MaxDampStrengthZ, "MaxDampStrengthZ"},
            {node->PreferedAngleX, "PreferedAngleX"},
            {node->PreferedAngleY, "PreferedAngleY"},
            {node->PreferedAngleZ, "PreferedAngleZ"},
            {node->LookAtProperty, "LookAtProperty"},
            {node->UpVectorProperty, "UpVectorProperty"},
            {node->Show, "Show"},
            {node->NegativePercentShapeSupport, "NegativePercentShapeSupport"},
            {node->DefaultAttributeIndex, "DefaultAttributeIndex"},
            {node->Freeze, "Freeze"},
            {node->LODBox, "LODBox"},
        };
        ASSERT_EQ(std::size(handles), 71u);
        for (const auto& [handle, name] : handles) {
            // Three separate checks: the name catches two handles swapped by mistake, the owner
            // catches a handle bound to another node or to the template, and the lookup by exact
            // name shows that both ways lead to the same property.
            EXPECT_STREQ(handle.GetNameText(), name) << nodeName;
            EXPECT_EQ(handle.GetOwner(), node) << name;
            EXPECT_TRUE(handle.IsSameAs(node->RootProperty().FindChildByName(name, FbxNameMatch::eExact)))
                << name;
        }
    }
}

TEST_F(FbxNodePropertiesTest, OnlyTheLocalTransformAndVisibilityAreAnimatable) {
    FbxNode* node = Node("node");
    int declared = 0;
    // Walks the root's children by sibling links, so it also meets a property that has no handle
    // member; the count at the end would then differ from 71.
    for (FbxPropertyRef p = node->RootProperty().GetFirstChild(); p.IsValid(); p = p.GetNextSibling()) {
        ++declared;
        EXPECT_TRUE(p.TestFlag(eFbxPropertyDeclared)) << p.GetNameText();
        const std::string name = p.GetNameText();
        // The names are compared in full, spaces included. Limits, pivots and all other properties
        // must not carry the animatable flag.
        const bool animatable = name == "Lcl Translation" || name == "Lcl Rotation" ||
                                name == "Lcl Scaling" || name == "Visibility";
        EXPECT_EQ(p.TestFlag(eFbxPropertyAnimatable), animatable) << name;
    }
    EXPECT_EQ(declared, 71);
}

// A node's first entries come with its own block: a node that holds more moves
// them out, and a table instancing another node's is filled in when that node goes.
TEST_F(FbxNodePropertiesTest, OwnValuesOutlastTheNodesEntryRoom) {
    FbxNode* parent = Node("parent");
    FbxNode* node = Node("node");
    ASSERT_TRUE(parent->AddChild(node));
    const FbxPropertyRef vectors[] = {node->LclTranslation, node->LclRotation, node->LclScaling,
                                      node->RotationOffset, node->ScalingPivot};
    // After each write the values written so far are read again, so a move that lost or mixed up
    // entries fails at the write that caused it. The x component is the index: after the third
    // write, x must read 0, 1 and 2.
    for (size_t i = 0; i < std::size(vectors); ++i) {
        WriteVector(vectors[i], V(double(i), 1.0, 2.0));
        for (size_t j = 0; j <= i; ++j) ExpectVecEq(ReadVector(vectors[j]), V(double(j), 1.0, 2.0));
    }
    // Moving the entries out must not disturb what else the node holds, such as its link to the
    // parent.
    EXPECT_EQ(node->GetParent(), parent);

    FbxNode* fresh = Node("fresh");
    WriteVector(fresh->LclTranslation, V(4, 5, 6));
    // The copy is an instance, so the translation it reads is still the one held by the node it
    // was made from.
    auto* copy =
        static_cast<FbxNode*>(fresh->Duplicate(FbxObject::CloneType::eFromInstance, nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    // Destroying comes before the first read on purpose: 4, 5, 6 can then come just from what was
    // filled into the copy's own table.
    FbxObject::Destroy(fresh);
    ExpectVecEq(ReadVector(copy->LclTranslation), V(4, 5, 6));
    // The copy must also still take new values once the node it instanced is gone.
    WriteVector(copy->LclRotation, V(7, 8, 9));
    ExpectVecEq(ReadVector(copy->LclRotation), V(7, 8, 9));
}

TEST_F(FbxNodePropertiesTest, TypedAccess) {
    FbxNode* node = Node("node");
    const double half = 0.5;
    node->Visibility.SetValueTyped(&half, FbxValueType::Number, false);
    // Visibility is a number, but IsVisible answers yes or no: 0.5 counts as visible, and so does
    // NaN below. SetVisible(false) is what hides the node here.
    EXPECT_TRUE(node->IsVisible());
    const double nan = std::nan("");
    node->Visibility.SetValueTyped(&nan, FbxValueType::Number, false);
    EXPECT_TRUE(node->IsVisible());
    EXPECT_TRUE(node->SetVisible(false));
    EXPECT_FALSE(node->IsVisible());

    EXPECT_TRUE(node->SetInheritType(2));
    EXPECT_EQ(node->GetInheritType(), 2);
    // The typed setter writes the property and the transform data together, so no sync is needed
    // in between.
    EXPECT_EQ(node->TransformData().InheritType(), 2);

    EXPECT_TRUE(node->ActivateRotationSettings(true));
    EXPECT_TRUE(ReadBool(node->RotationActive));
    EXPECT_TRUE(node->RotationLimits().IsActive());
    // ActivateRotationSettings switched on both the property and the limit record.
    // StoreRotationActive leaves the record alone, so it stays active after false is stored.
    EXPECT_TRUE(node->StoreRotationActive(false));
    EXPECT_TRUE(node->RotationLimits().IsActive());

    FbxNode* target = Node("target");
    EXPECT_TRUE(node->SetLookAtTarget(target));
    EXPECT_EQ(node->GetLookAtTarget(), target);
    EXPECT_EQ(node->GetUpVectorTarget(), nullptr);
    // With no target set and none given, the call answers false.
    EXPECT_FALSE(node->SetUpVectorTarget(nullptr));
    // The material is accepted as a target, so the setter answers true, but the getter gives back
    // nodes and therefore answers null.
    EXPECT_TRUE(node->SetUpVectorTarget(Material("not a node")));
    EXPECT_EQ(node->GetUpVectorTarget(), nullptr);
    // A target is no child: the hierarchy is untouched.
    EXPECT_EQ(target->GetParent(), nullptr);
}

TEST_F(FbxNodePropertiesTest, PivotSetFollowsThePropertiesAfterReading) {
    FbxNode* plain = Node("plain");
    // All properties still have their defaults, and syncing those must not mark the source set as
    // changed.
    plain->SyncTransformDataFromProperties();
    EXPECT_TRUE(plain->PivotSets().IsUnchanged(kSource));
    ExpectVecEq(plain->PivotGeometricScaling(kSource), V(1, 1, 1));

    FbxNode* node = Node("node");
    // The destination set is given a value first, so that its reset by the sync below can be seen.
    node->SetPivotPreRotation(kDestination, V(9, 9, 9));
    WriteVector(node->GeometricTranslation, V(1, 0, 0));
    WriteVector(node->PreRotation, V(0, 0, 30));
    WriteVector(node->RotationPivot, V(1, 2, 3));
    // Order 6 is the spheric one: the source set keeps it, while the transform data falls back to
    // order 0.
    const int32_t spheric = 6;
    node->RotationOrder.SetValueTyped(&spheric, FbxValueType::Enum, false);
    WriteBool(node->RotationSpaceForLimitOnly, true);
    node->SyncTransformDataFromProperties();
    ExpectVecEq(node->PivotGeometricTranslation(kSource), V(1, 0, 0));
    ExpectVecEq(node->PivotPreRotation(kSource), V(0, 0, 30));
    EXPECT_EQ(node->PivotRotationOrder(kSource), 6);
    EXPECT_TRUE(node->PivotRotationSpaceForLimitOnly(kSource));
    // The destination set starts over.
    ExpectVecEq(node->PivotPreRotation(kDestination), V(0, 0, 0));
    const FbxNodeTransformData& data = node->TransformData();
    // The flags are compared whole. The geometric translation was written too, but it raises no
    // offset bit, so the rotation pivot is the only one there.
    EXPECT_EQ(data.RotationFlags(), FbxNodeTransformData::PreRotationSet);
    EXPECT_EQ(data.OffsetFlags(), FbxNodeTransformData::RotationPivotSet);
    EXPECT_EQ(data.RotationOrder().Value(), 0);
    EXPECT_TRUE(data.RotationSpaceForLimitOnly());
}

TEST_F(FbxNodePropertiesTest, LimitRecordsFollowTheProperties) {
    FbxNode* node = Node("node");
    WriteBool(node->TranslationActive, true);
    WriteBool(node->TranslationMinY, true);
    WriteVector(node->TranslationMin, V(-1, -2, -3));
    // Sets an axis bit without ScalingActive. The two are independent: the record must show the Z
    // maximum as set while the record as a whole stays inactive.
    WriteBool(node->ScalingMaxZ, true);
    node->SyncTransformDataFromProperties();
    const FbxTransformLimits& translation = node->TranslationLimits();
    EXPECT_TRUE(translation.IsActive());
    EXPECT_TRUE(translation.IsMinYActive());
    EXPECT_FALSE(translation.IsMinXActive());
    ExpectVecEq(translation.MinVector(), V(-1, -2, -3));
    EXPECT_FALSE(node->RotationLimits().IsActive());
    EXPECT_FALSE(node->ScalingLimits().IsActive());
    EXPECT_TRUE(node->ScalingLimits().IsMaxZActive());
    // The maximum vector was not written, so the property's default of 1 arrives in the record.
    ExpectVecEq(node->ScalingLimits().MaxVector(), V(1, 1, 1));

    WriteBool(node->TranslationActive, false);
    // The record changes when this sync runs, not when the property is written, and the sync has
    // to switch a limit off as well as on.
    node->SyncTransformDataFromProperties();
    EXPECT_FALSE(node->TranslationLimits().IsActive());
}

TEST_F(FbxNodePropertiesTest, PropertiesFollowTheTransformData) {
    FbxNode* node = Node("node");
    // From here on the values go into the pivot set and the limit record directly, and
    // SyncPropertiesFromTransformData then has to carry them to the properties.
    node->SetPivotScalingPivot(kSource, V(4, 5, 6));
    node->SetPivotRotationOrder(kSource, 3);
    node->SetPivotQuaternionInterpolation(kSource, 2);
    node->SetPivotGeometricScaling(kSource, V(2, 2, 2));
    node->RotationLimits().Activate(true);
    // The arguments are the X, Y and Z axes in turn, so just Y is limited. That is why
    // RotationMaxY must read true and RotationMaxX false below.
    node->RotationLimits().SetMaxActive(false, true, false);
    node->RotationLimits().SetMax(V(0, 45, 0));
    node->SyncPropertiesFromTransformData();
    ExpectVecEq(ReadVector(node->ScalingPivot), V(4, 5, 6));
    ExpectVecEq(ReadVector(node->GeometricScaling), V(2, 2, 2));
    // The starting -1 is no valid order, so a read that wrote nothing cannot pass for a result.
    int32_t order = -1;
    node->RotationOrder.GetValueTyped(&order, FbxValueType::Enum);
    EXPECT_EQ(order, 3);
    int32_t mode = -1;
    node->QuaternionInterpolate.GetValueTyped(&mode, FbxValueType::Enum);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(ReadBool(node->RotationActive));
    EXPECT_TRUE(ReadBool(node->RotationMaxY));
    EXPECT_FALSE(ReadBool(node->RotationMaxX));
    ExpectVecEq(ReadVector(node->RotationMax), V(0, 45, 0));

    // And back again, unchanged.
    FbxNode* copy = Node("copy");
    node->SyncPropertiesFromTransformData();
    copy->CopyFrom(*node);
    // Rebuilds the copy's transform data from its properties alone, so a value that the first sync
    // had failed to write would be missing here.
    copy->SyncTransformDataFromProperties();
    // Compares the complete records, so the active state, axis bits and vectors have to survive
    // the way out and back together.
    EXPECT_TRUE(copy->RotationLimits() == node->RotationLimits());
    ExpectVecEq(copy->PivotScalingPivot(kSource), V(4, 5, 6));
}

// A node holds target rotations only once one is set; reading one first answers zero.
TEST_F(FbxNodePropertiesTest, TargetRotationsReadZeroUntilSetAndCopyBoth) {
    FbxNode* plain = Node("plain");
    FbxNode* aimed = Node("aimed");
    ExpectVecEq(plain->PostTargetRotation(), FbxVec4());
    ExpectVecEq(plain->UpTargetRotation(), FbxVec4());
    // The fourth component is checked by itself, so that it too is known to read 0 before anything
    // is set.
    EXPECT_EQ(plain->UpTargetRotation()[3], 0.0);

    aimed->SetUpTargetRotation(V(4, 5, 6));
    ExpectVecEq(aimed->UpTargetRotation(), V(4, 5, 6));
    // Setting one of the two rotations must leave the other readable as zero, not undefined.
    ExpectVecEq(aimed->PostTargetRotation(), FbxVec4());
    aimed->SetPostTargetRotation(V(1, 2, 3));
    ExpectVecEq(aimed->PostTargetRotation(), V(1, 2, 3));
    // The second set call must write into what the first one made and not start over, or 4, 5, 6
    // would be lost.
    ExpectVecEq(aimed->UpTargetRotation(), V(4, 5, 6));

    FbxNode* copy = Node("copy");
    copy->CopyFrom(*aimed);
    ExpectVecEq(copy->PostTargetRotation(), V(1, 2, 3));
    ExpectVecEq(copy->UpTargetRotation(), V(4, 5, 6));
    // A node without any gives its zeros, as it reads them.
    copy->CopyFrom(*plain);
    ExpectVecEq(copy->PostTargetRotation(), FbxVec4());
    ExpectVecEq(copy->UpTargetRotation(), FbxVec4());
    // Resetting the copy must not reach back to the node it took its values from.
    ExpectVecEq(aimed->PostTargetRotation(), V(1, 2, 3));
}

TEST_F(FbxNodePropertiesTest, CopyTakesPivotsAndTransformDataButNoRelations) {
    FbxNode* source = Node("source");
    source->SetPivotRotationOffset(kSource, V(1, 2, 3));
    // Both sets are given something, source and destination alike, since the copy has to take over
    // each of them.
    source->SetPivotGeometricRotation(kDestination, V(0, 90, 0));
    source->SetPivotQuaternionInterpolation(kDestination, 4);
    source->SetPivotRotationOrder(kSource, 5);
    source->SetInheritType(1);
    source->TranslationLimits().SetMin(V(-5, -5, -5));
    source->SetCullingMode(FbxNode::eCullingOnCW);
    source->SetShadingMode(FbxNode::eWireFrame);
    source->SetPostTargetRotation(V(0, 0, 7));
    source->SetVisible(false);
    // A child name, a character link and a real child are added so that the three counts checked
    // at the end have something to leave behind.
    source->AddChildName("child");
    source->AddCharacterLink(source, 0, 1, 2);
    source->AddChild(Node("child"));

    FbxNode* copy = Node("copy");
    copy->CopyFrom(*source);
    EXPECT_STREQ(copy->GetName(), "source");
    ExpectVecEq(copy->PivotRotationOffset(kSource), V(1, 2, 3));
    ExpectVecEq(copy->PivotGeometricRotation(kDestination), V(0, 90, 0));
    EXPECT_EQ(copy->PivotQuaternionInterpolation(kDestination), 4);
    // The set's order is not copied; the transform data's is.
    EXPECT_EQ(copy->PivotRotationOrder(kSource), 0);
    EXPECT_EQ(copy->TransformData().RotationOrder().Value(), 5);
    EXPECT_EQ(copy->TransformData().InheritType(), 1);
    EXPECT_EQ(copy->GetInheritType(), 1);
    ExpectVecEq(copy->TranslationLimits().MinVector(), V(-5, -5, -5));
    EXPECT_EQ(copy->GetCullingMode(), FbxNode::eCullingOnCW);
    EXPECT_EQ(copy->ShadingMode(), FbxNode::eWireFrame);
    ExpectVecEq(copy->PostTargetRotation(), V(0, 0, 7));
    EXPECT_FALSE(copy->IsVisible());
    // The source has one of each of these. They describe its place among other objects, so the
    // copy must start with none.
    EXPECT_EQ(copy->GetChildNameCount(), 0);
    EXPECT_EQ(copy->GetCharacterLinkCount(), 0);
    EXPECT_EQ(copy->GetChildCount(), 0);

    // Another class copies nothing.
    FbxObject* material = Material("material");
    // The material differs in class, so not even its name is taken over: the copy still has the
    // name it got from the node.
    copy->CopyFrom(*material);
    EXPECT_STREQ(copy->GetName(), "source");
}

// The table-taking reads skip the lookup by key: handed another object's table,
// they would read whichever property has the same id there.
TEST_F(FbxNodePropertiesTest, ReadsInAnotherObjectsTableAnswerNothing) {
    FbxNode* node = Node("node");
    WriteVector(node->LclTranslation, V(4, 5, 6));
    WriteVector(node->LclScaling, V(2, 2, 2));
    FbxCamera* camera = FbxCamera::Create(mManager, "camera");
    // Both tables belong to the same manager's objects but to different classes, so an id from one
    // does not mean the same property in the other.
    FbxPropertyTable* own = node->GetPropertyTable();
    FbxPropertyTable* other = camera->GetPropertyTable();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    const struct {
        const char* name;
        FbxPropertyRef property;
        double first;  // the x value the node holds
    } cases[] = {
        {"translation", node->LclTranslation, 4},
        {"scaling", node->LclScaling, 2},
        {"visibility", node->Visibility, 1},
    };
    // Asking with each property's own value type lets one loop handle the vectors and the number.
    // A vector read fills three doubles, so the array has room for three, and the number uses the
    // first.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        double value[3] = {-1, -1, -1};
        EXPECT_TRUE(each.property.GetValueTypedIn(*own, value, each.property.GetValueType()));
        EXPECT_EQ(value[0], each.first);
        // Put back to -1 so that the check after the failing read shows that the output was left
        // untouched.
        value[0] = -1;
        EXPECT_FALSE(each.property.GetValueTypedIn(*other, value, each.property.GetValueType()));
        EXPECT_EQ(value[0], -1);
        // Asked for a single double, a vector property gives its x component, here 4 for the
        // translation and 2 for the scaling.
        EXPECT_EQ(each.property.GetDoubleIn(*own), each.first);
        // This call has no success result, so 0.0 is its answer in a foreign table. The cases hold
        // 4, 2 and 1, so that cannot be mistaken for the right value.
        EXPECT_EQ(each.property.GetDoubleIn(*other), 0.0);
    }
}

// A property name stays pooled while some property holds it and no longer:
// fresh names (and labels) on nodes that go leave the pool as it was, and a name
// a live node still holds stays whole, found, and the one a new holder gets.
TEST_F(FbxNodePropertiesTest, PropertyNamesLeaveThePoolWithTheirLastProperty) {
    FbxNode* keeper = Node("Keeper");
    const FbxPropertyRef kept =
        FbxPropertyRef::CreateDynamic(keeper, FbxNumberDataType, "SharedTag", "Kept label", false, nullptr);
    ASSERT_TRUE(kept.IsValid());
    // Counted once the keeper and its extra property exist, so the names and labels they hold are
    // already in the number that each round must come back to.
    const int32_t before = FbxNamePool::Count();
    for (int round = 0; round < 20; ++round) {
        FbxNode* passing = Node("Passing");
        for (int i = 0; i < 50; ++i) {
            // The round is part of the name, as in Fresh3_7, so no name comes back in a later
            // round. One that stayed behind would raise the count for good.
            const std::string name = "Fresh" + std::to_string(round) + "_" + std::to_string(i);
            ASSERT_TRUE(FbxPropertyRef::CreateDynamic(passing, FbxNumberDataType, name.c_str(),
                                                      ("Label of " + name).c_str(), false, nullptr)
                            .IsValid());
        }
        // A second holder of the kept name and label, gone with its node.
        ASSERT_TRUE(FbxPropertyRef::CreateDynamic(passing, FbxNumberDataType, "SharedTag", "Kept label",
                                                  false, nullptr)
                        .IsValid());
        // The node has to go before the count is taken, since its properties hold 50 fresh names
        // and 50 fresh labels until then.
        FbxObject::Destroy(passing);
        // Asserted in each round, so the message names the first one that left something behind. A
        // count that came out too low would mean that a name still in use had been dropped.
        ASSERT_EQ(FbxNamePool::Count(), before) << "round " << round;
    }

    // The passing nodes released this name 20 times while the keeper still held it, so the text
    // must be intact and the lookup must still find the same property.
    EXPECT_STREQ(kept.GetNameText(), "SharedTag");
    EXPECT_STREQ(kept.GetLabel(false).Text(), "Kept label");
    EXPECT_TRUE(keeper->RootProperty().FindChildByName("SharedTag", FbxNameMatch::eExact).IsSameAs(kept));
    const FbxPropertyRef again =
        FbxPropertyRef::CreateDynamic(Node("Next"), FbxNumberDataType, "SharedTag", "", false, nullptr);
    // EXPECT_EQ on two character pointers compares the addresses, not the text, so this holds just
    // when both properties share one pooled string.
    EXPECT_EQ(again.GetNameText(), kept.GetNameText()) << "one pooled copy, compared as a pointer";
}

}  // namespace
}  // namespace vuvuvu
