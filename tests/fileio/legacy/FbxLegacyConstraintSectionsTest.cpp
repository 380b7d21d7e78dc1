// Constraints of FBX 6 and FBX 5 files (fbxconstraints.py): the class of each kind,
// the "Offset" field of version-101 parent constraints, the import option that leaves
// constraints out, and the constrained-object links turned round after a read.

#include <cstring>
#include <string>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyConstraintSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/internal/FbxRiggingRecordReads.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxConstraintKinds.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

// Option path that OptionOffLeavesConstraintsOut sets to false before its reads. The other tests
// leave it alone and, apart from the FBX 5 offset test, which sets its own switch, expect
// constraints to be read.
constexpr char kConstraintOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Constraint";
// The tests loop over both files of a pair and expect the same objects and values from each, so a
// change to one fixture needs the same change in its partner.
const char* const kConstraintFiles6[] = {"constraints6_6100.fbx", "constraints6_ascii_6100.fbx"};
const char* const kConstraintFiles5[] = {"constraints5_5800.fbx", "constraints5_ascii_5800.fbx"};

// Walks the scene's source objects in order and returns the first whose name matches, whatever its
// class. With duplicate names the earlier object wins. Null means absent, which several tests
// check for.
FbxObject* ConstraintMember(const FbxScene& scene, const char* name) {
    for (int32_t i = 0; i < scene.GetSourceObjectCount(); ++i) {
        FbxObject* member = scene.GetSourceObject(i);
        if (std::strcmp(member->GetName(), name) == 0) return member;
    }
    return nullptr;
}

// Null stands for a missing object as well as for one that is no constraint, so a single ASSERT_NE
// in a test covers both. The cast is done after the class check has passed.
FbxConstraint* ConstraintNamed(const FbxScene& scene, const char* name) {
    FbxObject* member = ConstraintMember(scene, name);
    return member && member->IsA(FbxConstraint::ClassId) ? static_cast<FbxConstraint*>(member) : nullptr;
}

// The exact match matters here: the fixtures hold names that differ by a single character at the
// end, such as "Foot.Offset R2" beside names ending in ".Offset R".
FbxPropertyRef ConstraintProperty(const FbxObject& object, const char* name) {
    return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
}

struct Triple {
    double x, y, z;
};

// The array starts at -1 because no test expects that value. If the typed read writes nothing, the
// comparison fails, even where the expected vector is {0, 0, 0}.
Triple ConstraintVector(const FbxObject& object, const char* name) {
    double value[3] = {-1.0, -1.0, -1.0};
    ConstraintProperty(object, name).GetValueTyped(value, FbxValueType::Vector);
    return {value[0], value[1], value[2]};
}

// Uses EXPECT rather than ASSERT, so one wrong component does not hide the others; the text in
// "where" tells which property and constraint were compared.
void ExpectTriple(const Triple& actual, const Triple& expected, const std::string& where) {
    EXPECT_DOUBLE_EQ(actual.x, expected.x) << where;
    EXPECT_DOUBLE_EQ(actual.y, expected.y) << where;
    EXPECT_DOUBLE_EQ(actual.z, expected.z) << where;
}

// Gives the tests two ways into the shared scene: ReadV6 runs a whole document read, while ReadV5
// calls the section readers one by one and so has to keep their order itself.
class FbxLegacyConstraintSectionsTest : public FbxLegacySceneReaderTest {
protected:
    // Drops the previous reader first, so that no state of an earlier file carries over. The open
    // is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value; callers assert the returned result of the read.
    bool ReadV6(const char* fixture) {
        mV6.reset();
        EXPECT_TRUE(V6().FileOpen(FixturePath(fixture).c_str())) << fixture;
        return V6().Read(mScene);
    }

    // The FBX 5 Objects and Connections sections, then the links turned round as the
    // document read's end does.
    void ReadV5(const char* fixture) {
        mV5.reset();
        ASSERT_TRUE(V5().FileOpen(FixturePath(fixture).c_str()));
        FbxFieldFile& file = *V5().GetFieldFile();
        ASSERT_TRUE(file.OpenFirstSection());
        FbxObjectTypeList types;
        // Fills the type list that ReadObjectsSection takes below, so it has to run before the
        // objects are read.
        V5().ReadDefinitions(mScene, types);
        // Reading the definitions moves through the same block that holds the objects; the rewind
        // lets the next section be looked up from the start.
        file.RewindReadBlock();
        V5().ReadObjectsSection(mScene, types);
        // Connections name objects, so they are read once the objects exist. The reversal after
        // them works on the links made here and would find nothing to turn if it ran earlier.
        V5().ReadConnections();
        FbxReverseConstrainedObjectLinks(*mScene);
    }

    // Counterpart of ConstraintNamed for scene nodes: the class check keeps a constraint or
    // character of the same name from being taken for a node.
    FbxNode* Node(const char* name) const {
        FbxObject* member = ConstraintMember(*mScene, name);
        return member && member->IsA(FbxNode::ClassId) ? static_cast<FbxNode*>(member) : nullptr;
    }
};

TEST_F(FbxLegacyConstraintSectionsTest, Fbx6KindsComeFromTheirRegisteredClass) {
    struct Case {
        const char* name;
        FbxConstraintKind kind;
    };
    const Case cases[] = {{"Parent101", FbxConstraintKind::eParent},
                          {"Aim101", FbxConstraintKind::eAim},
                          {"Pos", FbxConstraintKind::ePosition},
                          {"IK", FbxConstraintKind::eSingleChainIK}};
    for (const char* fixture : kConstraintFiles6) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadV6(fixture)) << Status().MessageText();
        for (const Case& c : cases) {
            const FbxConstraint* constraint = ConstraintNamed(*mScene, c.name);
            ASSERT_NE(constraint, nullptr) << c.name;
            EXPECT_EQ(constraint->ConstraintKind(), c.kind) << c.name;
            // The reader's own lookup uses the class name, "::" and the object name, for example
            // "Constraint::Pos". It must give the very object that the scene search found, not a
            // second one.
            EXPECT_EQ(V6().FindObjectByFullName((std::string("Constraint::") + c.name).c_str()), constraint);
        }
        // The property block reached the constraint.
        bool locked = false;
        // The flag starts as false and the file sets it, so true can come from nothing but the
        // value read.
        ConstraintNamed(*mScene, "Pos")->Lock().GetValueTyped(&locked, FbxValueType::Bool);
        EXPECT_TRUE(locked);
        // No class for the subtype: a constraint of a class made for it.
        const FbxObject* odd = ConstraintMember(*mScene, "Odd");
        ASSERT_NE(odd, nullptr);
        EXPECT_TRUE(odd->IsA(FbxConstraint::ClassId));
        EXPECT_EQ(static_cast<const FbxConstraint*>(odd)->ConstraintKind(), FbxConstraintKind::eNone);
        // Characters are read by their own row, as characters.
        const FbxObject* hero = ConstraintMember(*mScene, "Hero");
        ASSERT_NE(hero, nullptr);
        EXPECT_TRUE(hero->IsA(FbxCharacter::ClassId));
    }
}

TEST_F(FbxLegacyConstraintSectionsTest, Fbx6OffsetFieldOnlyForParentsOfVersion101) {
    struct Case {
        const char* constraint;
        const char* property;
        Triple expected;
    };
    const Case cases[] = {
        // The "Offset" field replaces the block's values of the first name that ends
        // in ".Offset R" and of its translation twin.
        {"Parent101", "Hand.Offset R", {10, 20, 30}},
        {"Parent101", "Hand.Offset T", {1, 2, 3}},
        // Text after ".Offset R": not an offset property.
        {"Parent101", "Foot.Offset R2", {7, 7, 7}},
        // Another version, another kind: the block's values stay.
        {"Parent102", "Hand.Offset R", {1, 1, 1}},
        {"Parent102", "Hand.Offset T", {2, 2, 2}},
        {"Aim101", "Hand.Offset R", {1, 1, 1}},
    };
    for (const char* fixture : kConstraintFiles6) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadV6(fixture)) << Status().MessageText();
        for (const Case& c : cases) {
            const FbxConstraint* constraint = ConstraintNamed(*mScene, c.constraint);
            ASSERT_NE(constraint, nullptr) << c.constraint;
            // Each row compares one vector property. For Parent101, "Hand.Offset R" must read {10,
            // 20, 30} from the field, while the same property of Parent102 must still hold the {1,
            // 1, 1} of its block.
            ExpectTriple(ConstraintVector(*constraint, c.property), c.expected,
                         std::string(c.constraint) + " " + c.property);
        }
        // The parent constraint answers them for its source Hand.
        const auto* parent = static_cast<const FbxConstraintParent*>(ConstraintNamed(*mScene, "Parent101"));
        // Asks by source node instead of by property name. The answers must agree with the
        // "Hand.Offset R" and "Hand.Offset T" vectors checked above.
        const FbxVec4 rotation = parent->SourceRotationOffset(Node("Hand"));
        const FbxVec4 translation = parent->SourceTranslationOffset(Node("Hand"));
        // Y is the middle of {10, 20, 30} and Z, on the next line, the last of {1, 2, 3}.
        // Different numbers in each place would show swapped components or a rotation taken for a
        // translation.
        EXPECT_DOUBLE_EQ(rotation.Y(), 20.0);
        EXPECT_DOUBLE_EQ(translation.Z(), 3.0);
        EXPECT_DOUBLE_EQ(translation.W(), 1.0);
    }
}

TEST_F(FbxLegacyConstraintSectionsTest, Fbx6LinksAreTurnedRoundAfterTheRead) {
    for (const char* fixture : kConstraintFiles6) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadV6(fixture)) << Status().MessageText();
        FbxConstraint* position = ConstraintNamed(*mScene, "Pos");
        FbxConstraint* parent = ConstraintNamed(*mScene, "Parent101");
        FbxConstraint* ik = ConstraintNamed(*mScene, "IK");
        ASSERT_TRUE(position && parent && ik);
        EXPECT_EQ(position->ConstrainedObject(), Node("Child"));
        // The link has to be moved, not copied: once the node is a source of the property, no
        // destination may remain.
        EXPECT_EQ(ConstraintProperty(*position, "Constrained Object").GetDestinationCount(), 0);
        // The constrained node must not be counted among the constraint's sources; Hand is the
        // single one.
        EXPECT_EQ(position->SourceCount(), 1);
        EXPECT_EQ(position->SourceAt(0), Node("Hand"));
        EXPECT_EQ(parent->ConstrainedObject(), Node("Child"));
        EXPECT_EQ(parent->SourceAt(0), Node("Hand"));
        // Both joints turn round; the effector was a source all along.
        EXPECT_EQ(ConstraintProperty(*ik, "First Joint").GetSourceAt(0), Node("Root"));
        EXPECT_EQ(ConstraintProperty(*ik, "End Joint").GetSourceAt(0), Node("Tip"));
        EXPECT_EQ(ConstraintProperty(*ik, "First Joint").GetDestinationCount(), 0);
        EXPECT_EQ(ConstraintProperty(*ik, "Effector").GetSourceAt(0), Node("Target"));
    }
}

TEST_F(FbxLegacyConstraintSectionsTest, OptionOffLeavesConstraintsOut) {
    // Set once, ahead of all reads, and left off for both loops, so it has to take effect in the
    // FBX 6 document read and in the FBX 5 section reads alike.
    ASSERT_TRUE(mSettings->SetBoolOption(kConstraintOption, false));
    for (const char* fixture : kConstraintFiles6) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadV6(fixture)) << Status().MessageText();
        for (const char* name : {"Parent101", "Parent102", "Aim101", "Pos", "IK"}) {
            EXPECT_EQ(ConstraintMember(*mScene, name), nullptr) << name;
            // Besides being absent from the scene, the constraint must not be left in the reader's
            // lookup by full name.
            EXPECT_EQ(V6().FindObjectByFullName((std::string("Constraint::") + name).c_str()), nullptr);
        }
        // Guards the null checks above: they would also hold for a scene into which nothing had
        // been read.
        EXPECT_NE(Node("Hand"), nullptr);
    }
    for (const char* fixture : kConstraintFiles5) {
        SCOPED_TRACE(fixture);
        ReadV5(fixture);
        for (const char* name : {"Aim", "Pos", "IK", "Parent101"})
            EXPECT_EQ(ConstraintMember(*mScene, name), nullptr);
    }
}

TEST_F(FbxLegacyConstraintSectionsTest, Fbx5KindsByTheirExactSubtype) {
    struct Case {
        const char* subtype;
        FbxConstraintKind kind;
    };
    // The comparison is exact: "Aim" gives eAim, but "Aim " with a trailing space and "aim" in
    // lower case give eNone. Empty and null names are accepted and also give eNone.
    const Case kinds[] = {{"Position From Positions", FbxConstraintKind::ePosition},
                          {"Rotation From Rotations", FbxConstraintKind::eRotation},
                          {"Scale From Scales", FbxConstraintKind::eScale},
                          {"Parent-Child", FbxConstraintKind::eParent},
                          {"Single Chain IK", FbxConstraintKind::eSingleChainIK},
                          {"Aim", FbxConstraintKind::eAim},
                          {"Character", FbxConstraintKind::eCharacter},
                          {"Aim ", FbxConstraintKind::eNone},
                          {"aim", FbxConstraintKind::eNone},
                          {"Custom", FbxConstraintKind::eNone},
                          {"", FbxConstraintKind::eNone},
                          {nullptr, FbxConstraintKind::eNone}};
    for (const Case& c : kinds)
        EXPECT_EQ(FbxV5ConstraintKindFromName(c.subtype), c.kind) << (c.subtype ? c.subtype : "null");

    // Reuses the Case struct, but here the first field holds the name of an object in the file,
    // not a subtype.
    const Case read[] = {
        {"Aim", FbxConstraintKind::eAim},          {"Pos", FbxConstraintKind::ePosition},
        {"Rot", FbxConstraintKind::eRotation},     {"Scale", FbxConstraintKind::eScale},
        {"IK", FbxConstraintKind::eSingleChainIK}, {"Parent101", FbxConstraintKind::eParent}};
    for (const char* fixture : kConstraintFiles5) {
        SCOPED_TRACE(fixture);
        // ReadV5 does not itself empty the scene, and ConstraintMember returns the first match, so
        // an object left from the first file could answer for the second. A new scene rules that
        // out.
        mScene = FbxScene::Create(mManager, "");
        ReadV5(fixture);
        for (const Case& c : read) {
            const FbxConstraint* constraint = ConstraintNamed(*mScene, c.subtype);
            ASSERT_NE(constraint, nullptr) << c.subtype;
            EXPECT_EQ(constraint->ConstraintKind(), c.kind) << c.subtype;
        }
        // Subtypes that name no kind make no constraint; characters are characters.
        for (const char* name : {"Blank", "Custom"}) EXPECT_EQ(ConstraintMember(*mScene, name), nullptr);
        const FbxObject* hero = ConstraintMember(*mScene, "Hero");
        ASSERT_NE(hero, nullptr);
        EXPECT_TRUE(hero->IsA(FbxCharacter::ClassId));
        // The "Properties" block fills the switches it names.
        bool locked = false;
        bool active = true;
        // Both switches start opposite to the value expected, locked at false and active at true,
        // so the checks pass only if the reads write to them.
        ConstraintNamed(*mScene, "Aim")->Lock().GetValueTyped(&locked, FbxValueType::Bool);
        ConstraintNamed(*mScene, "Pos")->Active().GetValueTyped(&active, FbxValueType::Bool);
        EXPECT_TRUE(locked);
        EXPECT_FALSE(active);
        // Links turned round.
        EXPECT_EQ(ConstraintNamed(*mScene, "Pos")->ConstrainedObject(), Node("Child"));
        EXPECT_EQ(ConstraintNamed(*mScene, "Pos")->SourceAt(0), Node("Hand"));
        EXPECT_EQ(ConstraintNamed(*mScene, "Aim")->ConstrainedObject(), Node("Child"));
        const FbxConstraint* ik = ConstraintNamed(*mScene, "IK");
        EXPECT_EQ(ConstraintProperty(*ik, "First Joint").GetSourceAt(0), Node("Root"));
        EXPECT_EQ(ConstraintProperty(*ik, "End Joint").GetSourceAt(0), Node("Tip"));
    }
}

// FBX 5 blocks hold no offset properties of their own: here the constraint has them
// before its block is read, the first holding ".Offset R" anywhere in its name.
TEST_F(FbxLegacyConstraintSectionsTest, Fbx5OffsetPropertyIsTheFirstHoldingTheText) {
    // Runs both files with the switch on and then off, four rounds in all, and each round opens
    // the file afresh and builds its own constraint.
    for (const bool constraintsOn : {true, false}) {
        for (const char* fixture : kConstraintFiles5) {
            SCOPED_TRACE(std::string(fixture) + (constraintsOn ? "" : " with constraints off"));
            mV5.reset();
            ASSERT_TRUE(V5().FileOpen(FixturePath(fixture).c_str()));
            FbxFieldFile& file = *V5().GetFieldFile();
            ASSERT_TRUE(file.OpenFirstSection());
            // The ninth constraint record is Parent101.
            ASSERT_TRUE(file.OpenReadField("Objects") && file.EnterReadBlock());
            // The index counts from zero, so 8 is the ninth record. ReadLegacyConstraintV5 is
            // called with the file standing inside this record's block, which is why both blocks
            // are entered first.
            ASSERT_TRUE(file.OpenReadFieldAt("Constraint", 8) && file.EnterReadBlock());

            FbxConstraintParent* parent = FbxConstraintParent::Create(mManager, "Parent101");
            // The order of creation is the point of the test. "Foot.Offset R2" comes before
            // "Hand.Offset R" and contains ".Offset R", so it is the one filled here, although the
            // FBX 6 rule would pass it over for not ending there.
            for (const char* name : {"Foot.Offset R2", "Foot.Offset T2", "Hand.Offset R", "Hand.Offset T"})
                ASSERT_TRUE(FbxPropertyRef::CreateDynamic(parent, FbxVectorDataType, name, "", true, nullptr)
                                .IsValid());
            FbxLegacySectionContext context(file, Status(), *mManager);
            context.options[FbxReadSwitches::eConstraint] = constraintsOn;
            // Hands the property block back to the V5 reader, which has the same file open. The
            // callback must be in place before the constraint is read.
            context.readProperties = [this](FbxObject& object) { return V5().ReadObjectProperties(object); };
            // The return value follows the switch: true when the constraint was read, false when
            // constraints are turned off.
            EXPECT_EQ(ReadLegacyConstraintV5(context, *parent), constraintsOn);

            // With the switch off the new properties keep their zeros, which shows that the offset
            // field is left unread as well.
            const Triple rotation = constraintsOn ? Triple{10, 20, 30} : Triple{0, 0, 0};
            const Triple translation = constraintsOn ? Triple{1, 2, 3} : Triple{0, 0, 0};
            ExpectTriple(ConstraintVector(*parent, "Foot.Offset R2"), rotation, "Foot.Offset R2");
            ExpectTriple(ConstraintVector(*parent, "Foot.Offset T2"), translation, "Foot.Offset T2");
            // Zero in both cases: the search stops at the first match, so the later Hand pair is
            // not filled.
            ExpectTriple(ConstraintVector(*parent, "Hand.Offset R"), {0, 0, 0}, "Hand.Offset R");
            // The constraint was created on the manager and not attached to a scene, so the test
            // destroys it before the next round makes another of the same name.
            FbxObject::Destroy(parent);
        }
    }
}

// A constraint whose link already runs the right way (a source, no destination)
// keeps it; turning the links round twice changes nothing more.
TEST_F(FbxLegacyConstraintSectionsTest, LinksWithoutDestinationKeepTheirSources) {
    // Builds the links by hand, so that a link in the right direction and one in the wrong
    // direction go through the same call.
    FbxNode* child = FbxNode::Create(mManager, "Child");
    FbxNode* other = FbxNode::Create(mManager, "Other");
    auto* rightWay = FbxConstraintPosition::Create(mManager, "RightWay");
    auto* wrongWay = FbxConstraintAim::Create(mManager, "WrongWay");
    // The reversal is given the scene, so the constraints must be attached to it to be reached.
    // The casts give the list a single element type.
    for (FbxObject* object : {static_cast<FbxObject*>(child), static_cast<FbxObject*>(other),
                              static_cast<FbxObject*>(rightWay), static_cast<FbxObject*>(wrongWay)})
        mScene->AttachSourceObject(object);
    const FbxPropertyRef rightLink = ConstraintProperty(*rightWay, "Constrained Object");
    const FbxPropertyRef wrongLink = ConstraintProperty(*wrongWay, "Constrained Object");
    ASSERT_TRUE(rightLink.ConnectSourceObject(child, 0));
    // The wrong link starts with Other as its source and Child as its destination. After the first
    // pass Child is the one source, Other is gone and no destination is left.
    ASSERT_TRUE(wrongLink.ConnectSourceObject(other, 0));
    ASSERT_TRUE(wrongLink.ConnectDestinationObject(child, 0));
    // The second pass finds no destinations on either link, so it must leave the result of the
    // first as it is.
    for (int pass = 0; pass < 2; ++pass) {
        FbxReverseConstrainedObjectLinks(*mScene);
        EXPECT_EQ(rightWay->ConstrainedObject(), child);
        // The destination replaces every earlier source.
        EXPECT_EQ(wrongLink.GetSourceCount(), 1);
        EXPECT_EQ(wrongWay->ConstrainedObject(), child);
        EXPECT_EQ(wrongLink.GetDestinationCount(), 0);
    }
}

// "ControlSetPlug" records of that subtype become plugs the scene makes; their
// property block and connections fill them.
TEST_F(FbxLegacyConstraintSectionsTest, PlugsOfBothFormats) {
    for (const bool fbx6 : {true, false}) {
        // The conditional works in a range loop because both arrays have the same type, two
        // elements each. With different lengths they would turn into pointers and the loop would
        // not compile.
        for (const char* fixture : fbx6 ? kConstraintFiles6 : kConstraintFiles5) {
            SCOPED_TRACE(fixture);
            // A new scene for each file, so that the count of one plug below speaks for that file
            // alone.
            mScene = FbxScene::Create(mManager, "");
            if (fbx6) {
                ASSERT_TRUE(ReadV6(fixture)) << Status().MessageText();
            } else {
                ReadV5(fixture);
            }
            // FBX 5 passes over a plug of another subtype.
            ASSERT_EQ(mScene->GetControlSetPlugCount(), 1);
            auto* plug = static_cast<FbxControlSetPlug*>(mScene->GetControlSetPlug(0));
            ASSERT_TRUE(plug->IsA(FbxControlSetPlug::ClassId));
            EXPECT_STREQ(plug->GetName(), "Rig");
            // The cast gives both branches a common base type; without it the two reader classes
            // could not share one conditional expression.
            FbxLegacyReader& reader = fbx6 ? static_cast<FbxLegacyReader&>(V6()) : V5();
            EXPECT_EQ(reader.FindObjectByFullName("ControlSetPlug::Rig"), plug);
            // Starts as true, since the file is expected to turn it off.
            bool useAxis = true;
            plug->UseAxis().GetValueTyped(&useAxis, FbxValueType::Bool);
            EXPECT_FALSE(useAxis);
            // The checks below are for the FBX 6 files; for FBX 5 the test ends with the plug's
            // name, lookup and axis switch.
            if (!fbx6) continue;
            int32_t type = 0;
            plug->ControlSetType().GetValueTyped(&type, FbxValueType::Enum);
            EXPECT_EQ(type, 2);
            const FbxPropertyRef hand = ConstraintProperty(*plug, "LeftHand");
            EXPECT_EQ(hand.GetSourceAt(0), Node("Hand"));
            const FbxPropertyRef wrist = ConstraintProperty(*plug, "LeftWristEffector");
            // Asserted, not just expected, because the next line reads index 1. The order of the
            // sources counts too: Target must be the second.
            ASSERT_EQ(wrist.GetSourceCount(), 2);
            EXPECT_EQ(wrist.GetSourceAt(1), Node("Target"));
        }
    }
}

// The files keep no character version: every character of the scene is upgraded
// from version 0, so its legacy rolls flip (100 - v) whatever version it held.
TEST_F(FbxLegacyConstraintSectionsTest, CharactersOfTheSceneAreUpgradedFromVersionZero) {
    struct Case {
        const char* name;
        bool inScene;
        double roll;      // "LeftLegRoll" before
        double expected;  // and after
    };
    // Worked through: 60 becomes 100 - 60 = 40 and 25 becomes 75. Outside also starts at 60 but is
    // not in the scene, so it stays 60 and shows that the upgrade is limited to the scene's
    // characters.
    const Case cases[] = {
        {"Current", true, 60.0, 40.0}, {"Zero", true, 25.0, 75.0}, {"Outside", false, 60.0, 60.0}};
    FbxCharacter* characters[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        // CreateIn places the character in the scene, while Create gives it just the manager; this
        // is the difference that the inScene column tests.
        characters[i] =
            c.inScene ? FbxCharacter::CreateIn(mScene, c.name) : FbxCharacter::Create(mManager, c.name);
        ASSERT_NE(characters[i], nullptr);
        ASSERT_TRUE(ConstraintProperty(*characters[i], "LeftLegRoll")
                        .SetValueTyped(&c.roll, FbxValueType::Number, false));
    }
    // Index 1 is the row "Zero". Current keeps the version it was created with, and its roll must
    // flip all the same, because eUnstored makes the upgrade disregard the version held.
    characters[1]->SetVersion(0);
    FbxUpgradeSceneCharacters(*mScene, FbxCharacterVersionOrigin::eUnstored);
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        EXPECT_DOUBLE_EQ(ConstraintProperty(*characters[i], "LeftLegRoll").GetDouble(), c.expected) << c.name;
        // Holds for Outside as well, which the upgrade does not touch: a newly created character
        // already carries kVersion.
        EXPECT_EQ(characters[i]->Version(), FbxCharacter::kVersion) << c.name;
    }
}

}  // namespace
}  // namespace vuvuvu::testing
