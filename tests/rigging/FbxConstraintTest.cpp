/*
 * Exercises the constraint classes through a live object manager: how each kind is registered,
 * which properties it gets, in what order and with what defaults, and how its queries read those
 * properties. Each test starts with a new manager, makes its objects in it and leaves them to the
 * manager's destruction. Two numberings run through the checks: a full property list starts with
 * the three properties every kind has, while OwnProperty counts from the first one the kind adds.
 * So own index 0 is entry 3 of the full list.
 */
#include "vuvuvu/rigging/FbxConstraint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vuvuvu/fileio/internal/FbxNameCodecs.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/rigging/FbxConstraintKinds.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

class FbxConstraintTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    // Goes through the class registry rather than a typed Create, so one loop can build every kind
    // from a string. The runtime class is tested before the downcast; a failed creation or a class
    // outside the constraint family gives null, which callers must check or rule out.
    FbxConstraint* MakeByName(const char* className) {
        FbxObject* object =
            mManager->CreateObjectOfClass(FbxObjectManager::FindClassByName(className), "constraint");
        return object && object->RuntimeClassInherits(FbxConstraint::ClassId)
                   ? static_cast<FbxConstraint*>(object)
                   : nullptr;
    }

    // Follows the sibling chain under the root property, so the names come in chain order and
    // properties nested deeper are left out.
    static std::vector<std::string> PropertyNamesOf(const FbxObject& object) {
        std::vector<std::string> names;
        for (FbxPropertyRef p = object.RootProperty().GetFirstChild(); p.IsValid(); p = p.GetNextSibling())
            names.emplace_back(p.GetName().Text());
        return names;
    }

    FbxObjectManager* mManager = nullptr;
};

// W is expected to be 1 whatever was stored: the offset test writes vectors with W of 0 and 7, and
// both read back as 1. The comparisons are exact because the values are only stored and read, not
// computed.
void ExpectConstraintOffset(const FbxVec4& actual, double x, double y, double z) {
    EXPECT_EQ(actual.X(), x);
    EXPECT_EQ(actual.Y(), y);
    EXPECT_EQ(actual.Z(), z);
    EXPECT_EQ(actual.W(), 1.0);
}

TEST_F(FbxConstraintTest, EachKindIsRegisteredWithItsTypeSubtypeAndKind) {
    struct Case {
        const char* className;
        const char* subtype;
        FbxConstraintKind kind;
    } cases[] = {
        {"FbxConstraint", "Constraint", FbxConstraintKind::eNone},
        {"FbxConstraintAim", "Aim", FbxConstraintKind::eAim},
        {"FbxConstraintParent", "Parent-Child", FbxConstraintKind::eParent},
        {"FbxConstraintPosition", "Position From Positions", FbxConstraintKind::ePosition},
        {"FbxConstraintRotation", "Rotation From Rotations", FbxConstraintKind::eRotation},
        {"FbxConstraintScale", "Scale From Scales", FbxConstraintKind::eScale},
        {"FbxConstraintSingleChainIK", "Single Chain IK", FbxConstraintKind::eSingleChainIK},
        {"FbxConstraintCustom", "Custom", FbxConstraintKind::eCustom},
    };
    EXPECT_EQ(FbxUpper().constraint.Get(), FbxConstraint::ClassId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const FbxClassHandle handle = FbxObjectManager::FindClassByName(c.className);
        // A failed ASSERT leaves the whole test, not just this case, because the lines below need
        // a valid handle.
        ASSERT_TRUE(handle);
        // All kinds share the type "Constraint" and differ by subtype alone, so both lookups must
        // lead to the same handle.
        EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Constraint", c.subtype), handle);
        FbxConstraint* constraint = MakeByName(c.className);
        ASSERT_NE(constraint, nullptr);
        EXPECT_EQ(constraint->GetClassHandle(), handle);
        EXPECT_EQ(constraint->ConstraintKind(), c.kind);
        EXPECT_TRUE(FbxAttributeBool(constraint->Active()));
        EXPECT_FALSE(FbxAttributeBool(constraint->Lock()));
        EXPECT_EQ(constraint->Weight().GetDouble(), 100.0);
        EXPECT_TRUE(constraint->Weight().TestFlag(eFbxPropertyAnimatable));
    }
    EXPECT_EQ(FbxConstraintCustom::ClassId.Parent(), FbxConstraint::ClassId);
    EXPECT_EQ(FbxConstraint::ClassId.Parent(), FbxObject::ClassId);
}

TEST_F(FbxConstraintTest, AnAimConstraintListsItsPropertiesInOrderWithDefaults) {
    FbxConstraintAim* aim = FbxConstraintAim::Create(mManager, "aim");
    const std::vector<std::string> expected = {"Active",        "Lock",
                                               "Weight",        "Constrained Object",
                                               "Aim At Object", "World Up Object",
                                               "WorldUpType",   "RotationOffset",
                                               "WorldUpVector", "UpVector",
                                               "AimVector",     "AffectX",
                                               "AffectY",       "AffectZ"};
    EXPECT_EQ(PropertyNamesOf(*aim), expected);
    // Own index 3 is WorldUpType, entry 6 in the list above. In the same way 7 is AimVector, 8 is
    // AffectX and 5 is WorldUpVector.
    EXPECT_EQ(FbxAttributeInt(aim->OwnProperty(3)), 4);
    const FbxVec4 aimVector = FbxReadVectorProperty(aim->OwnProperty(7));
    EXPECT_EQ(aimVector.X(), 1.0);
    EXPECT_EQ(aimVector.Y(), 0.0);
    EXPECT_TRUE(aim->OwnProperty(7).TestFlag(eFbxPropertyAnimatable));
    EXPECT_FALSE(aim->OwnProperty(8).TestFlag(eFbxPropertyAnimatable));
    // The list has 14 names, 3 of them common, so own indexes run from 0 to 10 and 11 is the first
    // past the end.
    EXPECT_FALSE(aim->OwnProperty(11).IsValid());
    // A second one takes the same values from the class template.
    FbxConstraintAim* second = FbxConstraintAim::Create(mManager, "second");
    EXPECT_EQ(FbxReadVectorProperty(second->OwnProperty(5)).Y(), 1.0);
    EXPECT_EQ(FbxAttributeInt(second->OwnProperty(3)), 4);
}

TEST_F(FbxConstraintTest, SpotDefaultsOfTheOtherKinds) {
    FbxConstraintParent* parent = FbxConstraintParent::Create(mManager, "parent");
    // The row is streamed into the message because a bare failure would not tell which of the
    // flags was wrong.
    for (int32_t row = 2; row < 8; ++row) EXPECT_TRUE(FbxAttributeBool(parent->OwnProperty(row))) << row;
    for (int32_t row = 8; row < 11; ++row) EXPECT_FALSE(FbxAttributeBool(parent->OwnProperty(row))) << row;
    FbxConstraintScale* scale = FbxConstraintScale::Create(mManager, "scale");
    EXPECT_STREQ(scale->OwnProperty(5).GetName().Text(), "Scaling");
    EXPECT_EQ(FbxReadVectorProperty(scale->OwnProperty(5)).X(), 0.0);
    EXPECT_STREQ(FbxConstraintPosition::Create(mManager, "p")->OwnProperty(5).GetName().Text(),
                 "Translation");
    EXPECT_STREQ(FbxConstraintRotation::Create(mManager, "r")->OwnProperty(5).GetName().Text(), "Rotation");
    FbxConstraintSingleChainIK* ik = FbxConstraintSingleChainIK::Create(mManager, "ik");
    EXPECT_STREQ(ik->OwnProperty(8).GetName().Text(), "Twist");
    EXPECT_EQ(FbxReadVectorProperty(ik->OwnProperty(7)).Y(), 1.0);
    // A custom constraint adds nothing of its own; the three are Active, Lock and Weight.
    EXPECT_EQ(PropertyNamesOf(*MakeByName("FbxConstraintCustom")).size(), 3u);
}

TEST_F(FbxConstraintTest, ObjectQueriesReadTheKindsReferenceProperties) {
    FbxObject* target = FbxObject::Create(mManager, "target");
    FbxObject* a = FbxObject::Create(mManager, "a");
    FbxObject* b = FbxObject::Create(mManager, "b");
    for (const char* className : {"FbxConstraintAim", "FbxConstraintParent", "FbxConstraintPosition",
                                  "FbxConstraintRotation", "FbxConstraintScale"}) {
        SCOPED_TRACE(className);
        FbxConstraint* constraint = MakeByName(className);
        // For these five kinds own property 0 refers to the constrained object and own property 1
        // to the sources. Sources keep their connection order, so b, connected second, is
        // SourceAt(1); an index on either side of the range gives null.
        constraint->OwnProperty(0).ConnectSourceObject(target, 0);
        constraint->OwnProperty(1).ConnectSourceObject(a, 0);
        constraint->OwnProperty(1).ConnectSourceObject(b, 0);
        EXPECT_EQ(constraint->ConstrainedObject(), target);
        EXPECT_EQ(constraint->SourceCount(), 2);
        EXPECT_EQ(constraint->SourceAt(1), b);
        EXPECT_EQ(constraint->SourceAt(2), nullptr);
        EXPECT_EQ(constraint->SourceAt(-1), nullptr);
    }
    FbxConstraintSingleChainIK* ik = FbxConstraintSingleChainIK::Create(mManager, "ik");
    // The same two slots are connected here, yet the general queries still answer null and 0: this
    // kind does not report its references through them.
    ik->OwnProperty(0).ConnectSourceObject(a, 0);
    ik->OwnProperty(1).ConnectSourceObject(b, 0);
    EXPECT_EQ(ik->ConstrainedObject(), nullptr);
    EXPECT_EQ(ik->SourceCount(), 0);
}

TEST_F(FbxConstraintTest, ParentOffsetsAreFoundByTheSourcesCurrentName) {
    FbxConstraintParent* parent = FbxConstraintParent::Create(mManager, "parent");
    FbxObject* source = FbxObject::Create(mManager, "hand");
    ExpectConstraintOffset(parent->SourceRotationOffset(source), 0.0, 0.0, 0.0);
    ExpectConstraintOffset(parent->SourceRotationOffset(nullptr), 0.0, 0.0, 0.0);
    // Setting an offset does not create the property that holds it. With none present the value is
    // dropped, and the next check finds the property still missing.
    parent->SetSourceRotationOffset(source, FbxVec4(1.0, 2.0, 3.0, 0.0));
    EXPECT_FALSE(parent->RotationOffsetProperty(source).IsValid());
    // The offset is looked up by a name built from the source's name and ".Offset R", so a
    // property made by hand under that name is picked up by the getter and, from then on, by the
    // setter.
    const FbxPropertyRef rotation =
        FbxPropertyRef::CreateDynamic(parent, FbxVectorDataType, "hand.Offset R", "", true, nullptr);
    FbxWriteVectorProperty(rotation, FbxVec4(10.0, 20.0, 30.0, 0.0));
    ExpectConstraintOffset(parent->SourceRotationOffset(source), 10.0, 20.0, 30.0);
    parent->SetSourceRotationOffset(source, FbxVec4(4.0, 5.0, 6.0, 7.0));
    ExpectConstraintOffset(parent->SourceRotationOffset(source), 4.0, 5.0, 6.0);
    // Rotation and translation offsets are held apart; writing the first leaves the second at its
    // zero default.
    ExpectConstraintOffset(parent->SourceTranslationOffset(source), 0.0, 0.0, 0.0);
    // After the rename the lookup no longer matches the property named for "hand", so the getter
    // falls back to zeros.
    source->SetCurrentName("renamed");
    ExpectConstraintOffset(parent->SourceRotationOffset(source), 0.0, 0.0, 0.0);
}

TEST_F(FbxConstraintTest, TheFbx6NameCodecDecodesConstraintNames) {
    FbxScene* scene = FbxScene::Create(mManager, "scene");
    FbxConstraintAim* aim = FbxConstraintAim::Create(mManager, "Aim_ncl1_3");
    // Decoding is run on the scene, so the constraint has to be a member first for its name to be
    // reached; "Aim_ncl1_3" then loses its suffix and becomes "Aim".
    scene->AttachMember(aim);
    EXPECT_TRUE(FbxNameCodecV6().DecodeScene(scene));
    EXPECT_STREQ(aim->GetName(), "Aim");
}

}  // namespace
}  // namespace vuvuvu
