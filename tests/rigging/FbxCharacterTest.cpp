/*
 * Checks a character by driving it through a real manager and scene and reading back its property
 * values, link records and node-side records. Three things must agree for each link: the record
 * inside the character, the source of its link property, and the record the held node keeps of the
 * place. Most link and control set tests change one of these and look at the others, then destroy
 * one side to see that the other lets go. The rest cover the fixed name and id tables, setting
 * defaults, flipping of old roll values, copies, duplicates and the input. Fixtures build on each
 * other: the version and duplicate ones run the base SetUp first.
 */
#include "vuvuvu/rigging/FbxCharacter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxObjectCloner.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/rigging/FbxControlSet.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// First number in a node's record: 0 marks a link of the character itself. The control set tests
// further down write 1, 2 and 3 literally for FK links, effectors and auxiliary effectors.
constexpr int32_t kKindCharacterLink = 0;

// The value travels by address with its type named beside it, so the variable pointed to has to be
// a double to go with FbxValueType::Number.
void SetNumber(const FbxPropertyRef& property, double value) {
    property.SetValueTyped(&value, FbxValueType::Number, true);
}

// Every test gets a fresh manager, scene and character. The pointers are plain and own nothing: a
// test that destroys mCharacter sets it to null afterwards, so that later lines cannot use it by
// mistake.
class FbxCharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mScene = FbxScene::Create(mManager, "scene");
        // The scene answers with an index, negative on failure, and GetCharacter hands back a type
        // that still has to be cast. The two assertions stop the test before a missing character
        // is dereferenced.
        const int32_t index = mScene->CreateCharacter("character");
        ASSERT_GE(index, 0);
        mCharacter = dynamic_cast<FbxCharacter*>(mScene->GetCharacter(index));
        ASSERT_NE(mCharacter, nullptr);
    }
    // There is no null check here, so tests on this fixture must leave mManager alive. The test of
    // a manager's own teardown makes separate managers for that reason.
    void TearDown() override { mManager->Destroy(); }

    // The node is hung under the scene's root node, so it is part of mScene and not merely an
    // object of the manager.
    FbxNode* Node(const char* name) {
        FbxNode* node = FbxNode::Create(mManager, name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }

    // Looks only at direct children of the root property and matches the whole name. A wrong name
    // yields an invalid reference, so tests of existence check IsValid() before reading.
    FbxPropertyRef Property(const FbxObject& object, const char* name) const {
        return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
    }

    // Walks the sibling chain, so the names come out in the order the object lists them. The test
    // of the property layout depends on that order.
    static std::vector<std::string> PropertyNamesOf(const FbxObject& object) {
        std::vector<std::string> names;
        for (FbxPropertyRef p = object.RootProperty().GetFirstChild(); p.IsValid(); p = p.GetNextSibling())
            names.emplace_back(p.GetName().Text());
        return names;
    }

    // Where a node's records place it; kind, id and sub-index in order.
    static std::vector<FbxNode::CharacterLink> RecordsOf(const FbxNode& node) {
        std::vector<FbxNode::CharacterLink> records;
        for (int32_t i = 0; i < node.GetCharacterLinkCount(); ++i)
            records.push_back(node.GetCharacterLink(i));
        return records;
    }

    // Dereferences the record at once, so the id has to be in the range 0 to 240. LinkRecordAt
    // answers null for -1 and 241.
    FbxPropertyRef LinkProperty(FbxCharacterLinkId id) const {
        return mCharacter->LinkRecordAt(id)->linkProperty;
    }

    FbxObjectManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
    FbxCharacter* mCharacter = nullptr;
};

// --- Registration ---

TEST_F(FbxCharacterTest, IsTheCharacterConstraintOfTheSceneAndItsClass) {
    // One class must be reachable by three routes: its name, the table of upper classes and the
    // type pair "Constraint" with "Character". All of them have to give the same handle as
    // ClassId.
    const FbxClassHandle handle = FbxObjectManager::FindClassByName("FbxCharacter");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle, FbxCharacter::ClassId);
    EXPECT_EQ(FbxUpper().character.Get(), handle);
    EXPECT_EQ(handle.Parent(), FbxConstraint::ClassId);
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Constraint", "Character"), handle);
    EXPECT_EQ(mCharacter->ConstraintKind(), FbxConstraintKind::eCharacter);
    // As a constraint the character has no constrained object and no sources, so the general
    // constraint queries answer null and zero, not its links.
    EXPECT_EQ(mCharacter->ConstrainedObject(), nullptr);
    EXPECT_EQ(mCharacter->SourceCount(), 0);
    EXPECT_EQ(mCharacter->SourceAt(0), nullptr);
    EXPECT_EQ(mScene->GetCharacterCount(), 1);
    EXPECT_STREQ(mCharacter->GetName(), "character");

    FbxTextList flags;
    mCharacter->ListTypeFlags(flags);
    ASSERT_EQ(flags.Count(), 1);
    EXPECT_STREQ(flags.TextAt(0), "Character");

    FbxObject* made = mManager->CreateObjectOfClass(handle, "by class");
    EXPECT_NE(dynamic_cast<FbxCharacter*>(made), nullptr);
    EXPECT_EQ(FbxCharacter::CreateIn(nullptr, "none"), nullptr);
    FbxCharacter* inScene = FbxCharacter::CreateIn(mScene, "in scene");
    ASSERT_NE(inScene, nullptr);
    // The count is 2, the one from SetUp and this one. The object made by class handle above was
    // given no scene and is not counted.
    EXPECT_EQ(mScene->GetCharacterCount(), 2);
    EXPECT_EQ(mScene->GetCharacter(1), inScene);
}

// --- Node tables ---

TEST_F(FbxCharacterTest, GroupsHoldEveryNamedPartOnceInTheirOrder) {
    // Group sizes in enumerator order. They add up to 240, the number of entries expected below,
    // so adding a part to a group means changing both its size here and the totals.
    const int32_t counts[kFbxCharacterNodeGroupCount] = {15, 9, 9, 56, 1, 30, 30, 5, 12, 9, 30, 30, 4};
    std::set<FbxCharacterLinkId> ids;
    std::set<std::string> names;
    int32_t entries = 0;
    for (int32_t g = 0; g < kFbxCharacterNodeGroupCount; ++g) {
        const auto group = FbxCharacterNodeGroup(g);
        ASSERT_EQ(FbxCharacter::GroupNodeCount(group), counts[g]) << g;
        for (int32_t i = 0; i < counts[g]; ++i) {
            // Ids and names go into sets while entries counts every visit. If two entries shared
            // an id or a name, the set would end up smaller than 240 and give the duplicate away.
            const FbxCharacterLinkId id = FbxCharacter::GroupNodeId(group, i);
            ids.insert(id);
            names.insert(FbxCharacter::GroupNodeName(group, i));
            ++entries;
            // Every entry is found again by its id and by its name, where it is.
            FbxCharacterNodeGroup foundGroup = FbxCharacterNodeGroup::eBase;
            // The index starts at -1 and is put back to -1 before the lookup by name, so a result
            // left over from the lookup by id cannot pass for a new one.
            int32_t foundIndex = -1;
            ASSERT_TRUE(FbxCharacter::FindNodeGroupOfId(id, foundGroup, foundIndex));
            EXPECT_EQ(foundGroup, group);
            EXPECT_EQ(foundIndex, i);
            foundIndex = -1;
            ASSERT_TRUE(FbxCharacter::FindNodeByName(FbxCharacter::GroupNodeName(group, i), false, foundGroup,
                                                     foundIndex));
            EXPECT_EQ(foundGroup, group);
            EXPECT_EQ(foundIndex, i);
        }
    }
    EXPECT_EQ(entries, 240);
    EXPECT_EQ(ids.size(), 240u);
    EXPECT_EQ(names.size(), 240u);
    // 240 distinct ids between 0 and 240 leave exactly one number out of that range. It is the
    // reference's, which has a link and a name but belongs to no group.
    EXPECT_EQ(ids.count(kFbxCharacterReferenceLink), 0u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 240);
}

TEST_F(FbxCharacterTest, SpotEntriesOfTheGroups) {
    using G = FbxCharacterNodeGroup;
    // The rows sit mostly at the ends of groups and where numbering jumps. The left hand starts at
    // id 37, yet its index 15 is id 109 and index 29 is id 123, so an id cannot be worked out from
    // the group's first id plus the index. The version belongs to the entry too, not to the group:
    // both 4000 and 4500 occur within one hand.
    struct Case {
        G group;
        int32_t index;
        FbxCharacterLinkId id;
        const char* name;
        int32_t version;
    } cases[] = {
        {G::eBase, 0, 0, "Hips", 4000},
        {G::eBase, 14, 20, "Head", 4000},
        {G::eAuxiliary, 5, 98, "LeftFingerBase", 4500},
        {G::eAuxiliary, 8, 200, "RightShoulderExtra", 4500},
        {G::eSpine, 0, 10, "Spine1", 4000},
        {G::eSpine, 8, 36, "Spine9", 4000},
        // The "Ex" rolls are not in id order.
        {G::eRoll, 12, 93, "LeftForeArmRollEx", 4600},
        {G::eRoll, 13, 92, "LeftArmRollEx", 4600},
        {G::eRoll, 16, 201, "LeafLeftUpLegRoll1", 2016500},
        {G::eRoll, 55, 240, "LeafRightForeArmRoll5", 2016500},
        {G::eSpecial, 0, 70, "HipsTranslation", 4000},
        {G::eLeftHand, 0, 37, "LeftHandThumb1", 4000},
        {G::eLeftHand, 15, 109, "LeftInHandThumb", 4500},
        {G::eLeftHand, 29, 123, "LeftHandExtraFinger4", 4500},
        {G::eRightHand, 14, 66, "RightHandPinky3", 4000},
        {G::eRightHand, 29, 138, "RightHandExtraFinger4", 4500},
        {G::eProps, 4, 75, "Props4", 4000},
        {G::eGameModeParent, 11, 87, "GameModeParentRightElbowRoll", 4000},
        {G::eNeck, 8, 108, "Neck9", 4500},
        {G::eLeftFoot, 0, 139, "LeftInFootThumb", 4500},
        {G::eLeftFoot, 29, 168, "LeftFootExtraFinger4", 4500},
        {G::eRightFoot, 0, 169, "RightInFootThumb", 4500},
        {G::eRightFoot, 29, 198, "RightFootExtraFinger4", 4500},
        {G::eFloorContact, 0, 68, "LeftFloorContact", 4000},
        {G::eFloorContact, 3, 97, "RightHandFloorContact", 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FbxCharacter::GroupNodeId(c.group, c.index), c.id);
        EXPECT_STREQ(FbxCharacter::GroupNodeName(c.group, c.index), c.name);
        EXPECT_EQ(FbxCharacter::GroupNodeVersion(c.group, c.index), c.version);
        // The name is also asked for by id alone, without a group. Both routes must give the same
        // text.
        const char* name = nullptr;
        ASSERT_TRUE(FbxCharacter::LinkNodeName(c.id, name));
        EXPECT_STREQ(name, c.name);
    }
}

TEST_F(FbxCharacterTest, TheReferenceHasANameButNoGroup) {
    const char* name = nullptr;
    ASSERT_TRUE(FbxCharacter::LinkNodeName(kFbxCharacterReferenceLink, name));
    EXPECT_STREQ(name, "Reference");
    for (const FbxCharacterLinkId id : {kFbxCharacterReferenceLink, -1, 241}) {
        SCOPED_TRACE(id);
        // The group and index start with values a failed search has to leave alone. Callers can
        // therefore keep a default in them and look only at the returned bool.
        FbxCharacterNodeGroup group = FbxCharacterNodeGroup::eNeck;
        int32_t index = 7;
        EXPECT_FALSE(FbxCharacter::FindNodeGroupOfId(id, group, index));
        EXPECT_EQ(group, FbxCharacterNodeGroup::eNeck);
        EXPECT_EQ(index, 7);
    }
    // -1 and 241 lie just outside the range of link ids on either side. The reference, which
    // failed the group search above, does have a name, so only these two fail here.
    EXPECT_FALSE(FbxCharacter::LinkNodeName(-1, name));
    EXPECT_FALSE(FbxCharacter::LinkNodeName(241, name));
}

TEST_F(FbxCharacterTest, PositionsOutsideTheTablesReadAsNoEntry) {
    using G = FbxCharacterNodeGroup;
    // Each row is one step outside a table: before the first group, past the thirteenth, before
    // and past the base group's 15 entries, and past the single entry of eSpecial.
    const struct {
        G group;
        int32_t index;
    } cases[] = {{G(-1), 0}, {G(13), 0}, {G::eBase, -1}, {G::eBase, 15}, {G::eSpecial, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int32_t(c.group) << " " << c.index);
        // A missing id reads as -1 because 0 is a real one, that of "Hips". The version has no
        // such clash and reads as 0.
        EXPECT_EQ(FbxCharacter::GroupNodeId(c.group, c.index), -1);
        EXPECT_EQ(FbxCharacter::GroupNodeName(c.group, c.index), nullptr);
        EXPECT_EQ(FbxCharacter::GroupNodeVersion(c.group, c.index), 0);
    }
    EXPECT_EQ(FbxCharacter::GroupNodeCount(G(-1)), 0);
    EXPECT_EQ(FbxCharacter::GroupNodeCount(G(13)), 0);
}

TEST_F(FbxCharacterTest, FindNodeByNameSearchesUpToTheGroupWhenRestricted) {
    using G = FbxCharacterNodeGroup;
    // The group argument is both limit and result. With restrict set, the search covers the groups
    // from the first up to and including the given one: "Hips" limited to eSpine is found in
    // eBase, which comes earlier, while "Neck1" is not found because eNeck comes later. A limit of
    // -1 leaves no group to search. Case matters, so "hips" fails.
    struct Case {
        const char* name;
        bool restrict;
        G group;
        bool found;
        G foundGroup;
        int32_t foundIndex;
    } cases[] = {
        {"Neck1", false, G::eBase, true, G::eNeck, 0},
        {"Neck1", true, G::eSpine, false, G::eSpine, -5},
        {"Hips", true, G::eSpine, true, G::eBase, 0},
        {"Spine9", true, G::eSpine, true, G::eSpine, 8},
        {"RightHandFloorContact", false, G::eBase, true, G::eFloorContact, 3},
        {"RightHandFloorContact", true, G::eRightFoot, false, G::eRightFoot, -5},
        {"hips", false, G::eBase, false, G::eBase, -5},
        {"Reference", false, G::eBase, false, G::eBase, -5},
        {"Hips", true, G(-1), false, G(-1), -5},
        // A group past the tables searches them all and no further.
        {"RightHandFloorContact", true, G(40), true, G::eFloorContact, 3},
        {"Nowhere", true, G(0x7fffffff), false, G(0x7fffffff), -5},
        {"", false, G::eBase, false, G::eBase, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.restrict ? " restricted" : ""));
        // Each case works on its own copy of the group, since a hit overwrites the limit with the
        // group where the name was found. A miss must leave both it and the -5 in place.
        G group = c.group;
        int32_t index = -5;
        EXPECT_EQ(FbxCharacter::FindNodeByName(c.name, c.restrict, group, index), c.found);
        EXPECT_EQ(group, c.foundGroup);
        EXPECT_EQ(index, c.foundIndex);
    }
}

// --- Settings ---

TEST_F(FbxCharacterTest, ListsTheBaseThreeThenItsSettingsThenOneLinkPropertyPerId) {
    // Order matters here, not just presence: first the three properties of the base class, then
    // the character's own settings, then one link property for each link id.
    const std::vector<std::string> names = PropertyNamesOf(*mCharacter);
    ASSERT_EQ(names.size(), size_t(3 + FbxCharacter::kPropertyCount + kFbxCharacterLinkCount));
    EXPECT_EQ(names[0], "Active");
    EXPECT_EQ(names[1], "Lock");
    EXPECT_EQ(names[2], "Weight");
    // Rows count from the character's first own setting, so the position in the full list is three
    // higher: "PullIterationCount" is row 5 and stands at names[8]. SettingAt takes the row
    // without the shift.
    const struct {
        int32_t row;
        const char* name;
    } spots[] = {
        {0, "SourceObject"},
        {5, "PullIterationCount"},
        {49, "LeftUpLegRoll"},
        {81, "LeafLeftUpLegRoll1"},
        {160, "LeafRightForeArmRoll5Mode"},
        {165, "RollExtractionMode"},
        {226, "MirrorMode"},
        {227, "ShoulderCorrection"},
        {261, "LeftHandThumbTip"},
        {284, "RightFootExtraFingerTip"},
        {297, "RealisticShoulder"},
        {319, "SnSReachHead"},
    };
    for (const auto& spot : spots) {
        EXPECT_EQ(names[size_t(3 + spot.row)], spot.name) << spot.row;
        EXPECT_EQ(mCharacter->SettingAt(spot.row).GetName().Text(), std::string(spot.name));
    }
    // Lookups by exact name return a single property, so two of the same name would leave one of
    // them out of reach.
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_FALSE(mCharacter->SettingAt(-1).IsValid());
    EXPECT_FALSE(mCharacter->SettingAt(FbxCharacter::kPropertyCount).IsValid());
}

TEST_F(FbxCharacterTest, SettingsHaveTheirTypeDefaultAndFlags) {
    enum Flags : uint32_t {
        kNone = 0,
        kAnim = eFbxPropertyAnimatable,
        kHidden = eFbxPropertyHidden,
        kNotSaved = eFbxPropertyNotSavable
    };
    // All defaults are held as double, whatever the type: a bool is 0 or 1, an enumeration is the
    // index of its item. The vector and reference settings do not fit this form and are checked
    // after the loop.
    struct Case {
        const char* name;
        FbxValueType type;
        double value;
        uint32_t flags;
    } cases[] = {
        {"PullIterationCount", FbxValueType::Integer, 10, kNone},
        {"Posture", FbxValueType::Enum, 0, kNone},
        {"ForceActorSpace", FbxValueType::Bool, 0, kNone},
        {"ScaleCompensation", FbxValueType::Number, 100.0, kAnim},
        {"ScaleCompensationMode", FbxValueType::Enum, 1, kNone},
        {"AnkleStabilizationDampingMode", FbxValueType::Enum, 0, kNone},
        {"DisplacementMemoryMode", FbxValueType::Enum, 0, kNone},
        {"MassCenterCompensation", FbxValueType::Number, 80.0, kAnim},
        {"ReachActorLeftAnkleRotation", FbxValueType::Number, 100.0, kAnim},
        {"ReachActorHead", FbxValueType::Number, 0.0, kAnim},
        {"LeftLegRoll", FbxValueType::Number, 60.0, kAnim},
        {"RightLegRoll", FbxValueType::Number, 60.0, kAnim},
        {"LeftForeArmRoll", FbxValueType::Number, 0.0, kAnim},
        {"LeftLegRollEx", FbxValueType::Number, 80.0, kAnim},
        {"LeftArmRollEx", FbxValueType::Number, 40.0, kAnim},
        {"LeftLegRollMode", FbxValueType::Bool, 1, kNone},
        {"RightForeArmRollExMode", FbxValueType::Bool, 1, kNone},
        {"LeafRightLegRoll3", FbxValueType::Number, 50.0, kAnim},
        {"LeafRightLegRoll3Mode", FbxValueType::Bool, 1, kNone},
        {"FootBackToAnkle", FbxValueType::Number, 4.5, kNone},
        {"HandContactSize", FbxValueType::Number, 100.0, kNone},
        {"CtrlPullLeftHand", FbxValueType::Number, 100.0, kAnim},
        {"CtrlEnforceGravity", FbxValueType::Number, 60.0, kAnim},
        {"CtrlResistCompressionFactorRightElbow", FbxValueType::Number, 50.0, kAnim},
        {"CtrlSpineStiffness", FbxValueType::Number, 0.0, kAnim},
        {"SyncMode", FbxValueType::Bool, 0, kHidden},
        {"FootFingerContactMode", FbxValueType::Enum, 1, kNone},
        {"HikVersion", FbxValueType::Number, 1.0, kNone},
        {"Characterize", FbxValueType::Bool, 1, kNone},
        {"FingerSolving", FbxValueType::Bool, 1, kNone},
        {"LockXForm", FbxValueType::Bool, 0, kNotSaved},
        {"LockPick", FbxValueType::Bool, 0, kNotSaved},
        {"ExtraCollarRatio", FbxValueType::Number, 50.0, kAnim},
        {"StretchStopArmsAndLegs", FbxValueType::Number, 110.0, kAnim},
        {"SnSNeckFreedom", FbxValueType::Number, 10.0, kAnim},
        {"SnSReachHead", FbxValueType::Number, 0.0, kAnim},
        {"RightFootPinkyTip", FbxValueType::Number, 0.5, kNone},
    };
    // Only these three flags are compared. A property may carry others without failing, and
    // eFbxPropertyDeclared, which every one of them must have, is tested separately.
    const uint32_t checked = kAnim | kHidden | kNotSaved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FbxPropertyRef property = Property(*mCharacter, c.name);
        ASSERT_TRUE(property.IsValid());
        EXPECT_EQ(property.GetValueType(), c.type);
        EXPECT_TRUE(property.TestFlag(eFbxPropertyDeclared));
        EXPECT_EQ(property.GetFlags() & checked, c.flags);
        if (c.type == FbxValueType::Number) {
            EXPECT_EQ(property.GetDouble(), c.value);
        } else {
            int32_t value = -1;
            // GetValueTyped writes through the pointer as the type it is told, so a bool needs a
            // bool variable and is turned into 0 or 1 afterwards. Integers and enumerations are
            // both read into the int32_t.
            if (c.type == FbxValueType::Bool) {
                bool flag = false;
                property.GetValueTyped(&flag, FbxValueType::Bool);
                value = flag ? 1 : 0;
            } else {
                property.GetValueTyped(&value, c.type);
            }
            EXPECT_EQ(value, int32_t(c.value));
        }
    }
    const FbxPropertyRef offset = Property(*mCharacter, "HipsTOffset");
    EXPECT_EQ(offset.GetValueType(), FbxValueType::Vector);
    EXPECT_TRUE(offset.TestFlag(eFbxPropertyAnimatable));
    const FbxPropertyRef source = Property(*mCharacter, "SourceObject");
    EXPECT_EQ(source.GetValueType(), FbxValueType::Reference);
    EXPECT_EQ(source.GetSourceCount(), 0);
}

TEST_F(FbxCharacterTest, EachEnumerationListsItsItems) {
    // The stored value of an enumeration is an index, so the order of the items is part of its
    // meaning. Moving one would change what already stored values stand for.
    struct Case {
        const char* name;
        std::vector<std::string> items;
    } cases[] = {
        {"Posture", {"Biped", "Quadruped"}},
        {"AnkleStabilizationRecoveryTimeMode", {"Off", "Auto", "User"}},
        {"WristDisplacementDampingMode", {"Auto", "User"}},
        {"RollExtractionMode", {"Relative", "Absolute"}},
        {"HandFloorPivot", {"Auto", "Ankle", "Toes"}},
        {"FootContactType", {"Normal", "Ankle", "ToeBase", "Hoof"}},
        {"HandContactType", {"Normal", "Wrist", "FingerBase", "Hoof"}},
        {"HandFingerContactMode", {"Sticky", "Spread", "Sticky & Spread"}},
        {"HipsTranslationMode", {"World Rigid", "Body Rigid"}},
        {"ContactBehaviour", {"Never Sync", "Sync On Key", "Always Sync"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FbxPropertyRef property = Property(*mCharacter, c.name);
        // The count is asserted before the items are read, so the loop does not ask for an item
        // past the end.
        ASSERT_EQ(property.GetEnumCount(), int32_t(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(property.GetEnumItem(int32_t(i)), c.items[i]);
        EXPECT_FALSE(property.TestFlag(eFbxPropertyAnimatable));
    }
}

// --- Legacy parameters ---

TEST_F(FbxCharacterTest, LegacyParametersFindTheFirstRowOfTheExactName) {
    // A legacy name leads to up to two property names, one for the value and one for the mode,
    // with null where there is none: "Mirror" has only a mode. Names that end in an axis share a
    // vector property and differ by component, so "HipsTOffsetY" gives "HipsTOffset" and 1. Rows
    // marked false expect what was passed in to come back untouched.
    struct Case {
        const char* legacyName;
        bool found;
        const char* value;
        const char* mode;
        int32_t component;
    } cases[] = {
        {"HipsTOffsetY", true, "HipsTOffset", nullptr, 1},
        {"ChestTOffsetZ", true, "ChestTOffset", nullptr, 2},
        {"Mirror", true, nullptr, "MirrorMode", 0},
        {"AutomaticToes", true, nullptr, "FootAutomaticToes", 0},
        {"Orientation", true, "OrientationDamping", "OrientationDampingMode", 0},
        {"FloorContact", true, "FootFloorContact", "FootFloorContact", 0},
        {"HandFingerContact", true, "HandFingerContact", "HandFingerContact", 0},
        {"ParamCtrlNeckStiffness", true, "CtrlNeckStiffness", nullptr, 0},
        {"ReachActorLeftAnkleRotationRotation", true, "ReachActorLeftAnkleRotation", nullptr, 0},
        {"LeftLegRoll", true, "LeftLegRoll", "LeftLegRollMode", 0},
        {"LeafRightForeArmRoll5", true, "LeafRightForeArmRoll5", "LeafRightForeArmRoll5Mode", 0},
        {"AnkleStabilizationTime", true, "AnkleStabilizationTime", "AnkleStabilizationTimeMode", 0},
        {"ShoulderCorrection", true, "ShoulderCorrection", nullptr, 0},
        {"ReachActorLeftAnkleRotation", false, "kept", "kept", -3},
        {"mirror", false, "kept", "kept", -3},
        {"HikVersion", false, "kept", "kept", -3},
        {"", false, "kept", "kept", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legacyName);
        // "kept" and -3 are values no row of the table gives, so a failed lookup that wrote to an
        // output would show. A null would not do as a start, because null is a proper answer for
        // the value or the mode.
        const char* value = "kept";
        const char* mode = "kept";
        int32_t unit = -3;
        int32_t component = -3;
        EXPECT_EQ(FbxCharacter::FindLegacyParameter(value, mode, unit, component, c.legacyName), c.found);
        // Both sides become strings with null spelled out, because a std::string must not be built
        // from a null pointer and comparing the pointers would not compare the text.
        EXPECT_EQ(value ? std::string(value) : "null", c.value ? std::string(c.value) : "null");
        EXPECT_EQ(mode ? std::string(mode) : "null", c.mode ? std::string(c.mode) : "null");
        EXPECT_EQ(component, c.component);
        if (!c.found) {
            EXPECT_EQ(unit, -3);
        }
    }
}

TEST_F(FbxCharacterTest, LegacyRowsNameRealPropertiesAndUnitKindsZeroToSix) {
    EXPECT_EQ(FbxCharacter::LegacyParameterCount(), 243);
    // The rows run from 0 to 242. The two positions just outside give null, and the first and last
    // names pin both ends, so a row added at either end or a shifted table is noticed.
    EXPECT_EQ(FbxCharacter::LegacyParameterAt(-1), nullptr);
    EXPECT_EQ(FbxCharacter::LegacyParameterAt(243), nullptr);
    EXPECT_STREQ(FbxCharacter::LegacyParameterAt(0)->legacyName, "PullIterationCount");
    EXPECT_STREQ(FbxCharacter::LegacyParameterAt(242)->legacyName, "RightArmFullRollExtraction");
    int32_t shoulderRows = 0;
    std::set<int32_t> unitKinds;
    for (int32_t i = 0; i < FbxCharacter::LegacyParameterCount(); ++i) {
        const FbxCharacterLegacyParameter& row = *FbxCharacter::LegacyParameterAt(i);
        SCOPED_TRACE(row.legacyName);
        // Each row has to lead somewhere, and the names it gives must exist on a real character.
        // Renaming a setting without changing its legacy row fails here.
        EXPECT_TRUE(row.valueName || row.modeName);
        if (row.valueName) {
            EXPECT_TRUE(Property(*mCharacter, row.valueName).IsValid());
        }
        if (row.modeName) {
            EXPECT_TRUE(Property(*mCharacter, row.modeName).IsValid());
        }
        EXPECT_GE(row.unitKind, 0);
        EXPECT_LE(row.unitKind, 6);
        unitKinds.insert(row.unitKind);
        // This name has two rows. FindLegacyParameter stops at the first, "ShoulderCorrection",
        // and so the order of the two decides what a caller gets.
        if (std::strcmp(row.legacyName, "ShoulderCorrection") == 0) {
            // The second row of the name is out of reach by name.
            EXPECT_STREQ(row.valueName, shoulderRows == 0 ? "ShoulderCorrection" : "RealisticShoulder");
            ++shoulderRows;
        }
    }
    EXPECT_EQ(shoulderRows, 2);
    // Seven different kinds, each already checked to lie between 0 and 6, mean that every number
    // in that range is used by at least one row.
    EXPECT_EQ(unitKinds.size(), 7u);
    // Samples for each unit kind. Names that look alike can differ: "AnkleStabilizationTime" has
    // kind 2 but "AnkleStabilizationAngularPerimeter" kind 4, so the kind has to be read from the
    // row and not guessed from the name.
    const struct {
        const char* name;
        int32_t unit;
    } units[] = {{"Mirror", 0},
                 {"FloorContact", 0},
                 {"ChestReduction", 1},
                 {"CtrlPullHead", 1},
                 {"Orientation", 2},
                 {"AnkleStabilizationTime", 2},
                 {"HipsTOffsetX", 3},
                 {"FootBottomToAnkle", 3},
                 {"AnkleStabilizationAngularPerimeter", 4},
                 {"Posture", 5},
                 {"FloorPivot", 5},
                 {"PullIterationCount", 6},
                 {"ScaleCompensation", 6},
                 {"Damping", 6}};
    for (const auto& u : units) {
        const char* value = nullptr;
        const char* mode = nullptr;
        int32_t unit = -1;
        int32_t component = -1;
        ASSERT_TRUE(FbxCharacter::FindLegacyParameter(value, mode, unit, component, u.name));
        EXPECT_EQ(unit, u.unit) << u.name;
    }
}

// --- Links ---

TEST_F(FbxCharacterTest, ANewCharacterHasEveryLinkPropertyTaggedAndNoLinkSet) {
    EXPECT_EQ(mCharacter->Version(), FbxCharacter::kVersion);
    EXPECT_EQ(mCharacter->Version(), 201650);
    // The loop covers every id, the reference included. Records and link properties exist from the
    // start, and setting a link later only fills them in.
    for (FbxCharacterLinkId id = 0; id < kFbxCharacterLinkCount; ++id) {
        SCOPED_TRACE(id);
        const FbxCharacterLink* link = mCharacter->LinkRecordAt(id);
        ASSERT_NE(link, nullptr);
        const char* nodeName = nullptr;
        ASSERT_TRUE(FbxCharacter::LinkNodeName(id, nodeName));
        // The property's name is the node's name with "Link" added, so "LeftHand" gives
        // "LeftHandLink". A renamed node entry therefore renames a property as well.
        const FbxPropertyRef property = Property(*mCharacter, (std::string(nodeName) + "Link").c_str());
        ASSERT_TRUE(property.IsValid());
        EXPECT_TRUE(property.IsSameAs(link->linkProperty));
        // The tag ties the property back to its link id: "LeftHandLink", whose id is 14, carries
        // 1014.
        EXPECT_EQ(property.GetUserTag(), 1000 + id);
        EXPECT_EQ(property.GetValueType(), FbxValueType::Reference);
        EXPECT_EQ(property.GetSourceCount(), 0);
        // With a null target CopyLink only tells whether the link is set. The record is there for
        // every id, but it counts as set only once it has a node or a template name.
        EXPECT_FALSE(mCharacter->CopyLink(id, nullptr));
        // An unset record is neutral, not all zero: the scale is 1 and the translation's fourth
        // component is 1. The property for the translation offset is not made until it is needed,
        // so its handle is invalid.
        EXPECT_EQ(link->scaleOffset.X(), 1.0);
        EXPECT_EQ(link->translationOffset.W(), 1.0);
        EXPECT_EQ(link->axisLength, 1.0);
        EXPECT_FALSE(link->translationOffsetProperty.IsValid());
    }
    EXPECT_TRUE(Property(*mCharacter, "ReferenceLink").IsValid());
    EXPECT_TRUE(Property(*mCharacter, "LeafRightForeArmRoll5Link").IsValid());
    EXPECT_EQ(mCharacter->LinkRecordAt(241), nullptr);
    EXPECT_EQ(mCharacter->LinkRecordAt(-1), nullptr);
    FbxCharacterLink out;
    // Ids just outside the range are refused by the reading and the writing call alike, and
    // nothing is thrown.
    EXPECT_FALSE(mCharacter->CopyLink(-1, &out));
    EXPECT_FALSE(mCharacter->AssignLink(241, out, true));
}

TEST_F(FbxCharacterTest, ALinkIsSetByANodeOrATemplateName) {
    // A template name alone is enough to set a link. The node stays null, and other fields such as
    // the rotation order are kept with it.
    FbxCharacterLink named;
    named.templateName = FbxCharString("template");
    named.rotationOrder = 3;
    ASSERT_TRUE(mCharacter->AssignLink(5, named, false));
    FbxCharacterLink out;
    ASSERT_TRUE(mCharacter->CopyLink(5, &out));
    EXPECT_STREQ(out.templateName.Text(), "template");
    EXPECT_EQ(out.rotationOrder, 3);
    EXPECT_EQ(out.node, nullptr);
    // A copy never takes the handles of what it copies.
    EXPECT_FALSE(out.linkProperty.IsValid());
    // The record passed to AssignLink had no valid handle, yet the stored one keeps its own. The
    // handle belongs to the place in the character and not to the data written there.
    EXPECT_TRUE(mCharacter->LinkRecordAt(5)->linkProperty.IsValid());
    const FbxCharacterLink copied(*mCharacter->LinkRecordAt(5));
    EXPECT_FALSE(copied.linkProperty.IsValid());
    EXPECT_STREQ(copied.templateName.Text(), "template");
}

TEST_F(FbxCharacterTest, ConnectingANodeToALinkPropertySetsTheLinkAndItsRecord) {
    FbxNode* hand = Node("hand");
    // The link is set here without AssignLink. Connecting a node to the property is enough for the
    // character to fill in its record and for the node to note character, kind 0, id 14 and
    // sub-index 0.
    ASSERT_TRUE(Property(*mCharacter, "LeftHandLink").ConnectSourceObject(hand, 0));
    EXPECT_EQ(mCharacter->LinkRecordAt(14)->node, hand);
    const std::vector<FbxNode::CharacterLink> expected = {{mCharacter, kKindCharacterLink, 14, 0}};
    EXPECT_EQ(RecordsOf(*hand), expected);

    ASSERT_TRUE(Property(*mCharacter, "LeftHandLink").DisconnectSourceObject(hand));
    EXPECT_EQ(mCharacter->LinkRecordAt(14)->node, nullptr);
    EXPECT_TRUE(RecordsOf(*hand).empty());
    // With the node gone and no template name given, nothing is left that would make the link
    // count as set.
    EXPECT_FALSE(mCharacter->CopyLink(14, nullptr));
}

TEST_F(FbxCharacterTest, AssignLinkMovesTheRecordFromTheOldNodeToTheNew) {
    FbxNode* first = Node("first");
    FbxNode* second = Node("second");
    // One variable is reused for several assignments. AssignLink takes over the values it holds at
    // the time of the call, and the third argument says whether the link property is to be
    // reconnected as well.
    FbxCharacterLink link;
    link.node = first;
    ASSERT_TRUE(mCharacter->AssignLink(2, link, true));
    EXPECT_EQ(LinkProperty(2).GetSourceCount(), 1);
    EXPECT_EQ(LinkProperty(2).GetSourceAt(0), first);
    link.node = second;
    link.templateName = FbxCharString("knee");
    ASSERT_TRUE(mCharacter->AssignLink(2, link, true));
    EXPECT_TRUE(RecordsOf(*first).empty());
    const std::vector<FbxNode::CharacterLink> expected = {{mCharacter, kKindCharacterLink, 2, 0}};
    EXPECT_EQ(RecordsOf(*second), expected);
    EXPECT_EQ(mCharacter->LinkRecordAt(2)->node, second);
    // The property has one source after the change, not two: rewiring removes the old node before
    // or as it connects the new one.
    ASSERT_EQ(LinkProperty(2).GetSourceCount(), 1);
    EXPECT_EQ(LinkProperty(2).GetSourceAt(0), second);

    // Without rewire the property keeps its source; a record without node
    // leaves the property without one when rewired.
    link.node = first;
    ASSERT_TRUE(mCharacter->AssignLink(2, link, false));
    EXPECT_EQ(LinkProperty(2).GetSourceAt(0), second);
    // The record has moved to the first node although the property still has the second as its
    // source. Without rewiring the two may differ, and the node's own record follows the
    // character's record, not the property.
    EXPECT_EQ(RecordsOf(*first).size(), 1u);
    link.node = nullptr;
    ASSERT_TRUE(mCharacter->AssignLink(2, link, true));
    EXPECT_EQ(LinkProperty(2).GetSourceCount(), 0);
    EXPECT_TRUE(RecordsOf(*first).empty());
    // Rewiring to no node also cuts the property's connection to the second node, which had no
    // record any more. That cut must neither bring a record back nor upset the link.
    EXPECT_TRUE(RecordsOf(*second).empty());
    EXPECT_TRUE(mCharacter->CopyLink(2, nullptr));  // still named
}

TEST_F(FbxCharacterTest, DestroyingANodeClearsOnlyTheLinksThatHoldIt) {
    FbxNode* hips = Node("hips");
    FbxNode* head = Node("head");
    FbxCharacter* other = FbxCharacter::CreateIn(mScene, "other");
    ASSERT_NE(other, nullptr);
    FbxCharacterLink link;
    link.node = hips;
    link.templateName = FbxCharString("Hips");
    ASSERT_TRUE(mCharacter->AssignLink(0, link, true));
    ASSERT_TRUE(mCharacter->AssignLink(70, link, true));
    // The other character holds the node by its record only, with no connection on the link
    // property. When the node is destroyed, this link can be cleared only if teardown goes through
    // the node's records and not just through connections.
    ASSERT_TRUE(other->AssignLink(kFbxCharacterReferenceLink, link, false));
    link.node = head;
    ASSERT_TRUE(mCharacter->AssignLink(20, link, true));
    // Three records from two characters: ids 0 and 70 of one and the reference of the other. A
    // node may fill several places at once, and each has its own record.
    ASSERT_EQ(hips->GetCharacterLinkCount(), 3);

    FbxObject::Destroy(hips);
    for (const FbxCharacterLinkId id : {0, 70}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(mCharacter->LinkRecordAt(id)->node, nullptr);
        EXPECT_EQ(LinkProperty(id).GetSourceCount(), 0);
        // The template name stays: the link is still set.
        EXPECT_TRUE(mCharacter->CopyLink(id, nullptr));
    }
    EXPECT_EQ(other->LinkRecordAt(kFbxCharacterReferenceLink)->node, nullptr);
    EXPECT_EQ(mCharacter->LinkRecordAt(20)->node, head);
    EXPECT_EQ(head->GetCharacterLinkCount(), 1);
}

// A place set while memory runs out is set whole or not at all: it holds a node
// exactly when the node's records name it, so neither the node's teardown nor the
// character's reaches the other once it is gone.
TEST_F(FbxCharacterTest, APlaceSetUnderRefusedMemoryHoldsANodeOnlyWithItsRecord) {
    // A name too long to sit inside the string: copying it asks for memory.
    const FbxCharString name("a template name long enough to need a block of its own");
    // Describes one way to put a node in a place and one way to read it back, so the same failure
    // loop serves links, the link property, FK links, effectors and auxiliary effectors.
    struct Place {
        const char* what;
        std::function<void(FbxCharacter&, FbxNode*)> set;
        std::function<FbxNode*(const FbxCharacter&)> held;
    };
    const auto linkNode = [](FbxCharacterLinkId id) {
        return [id](const FbxCharacter& c) { return c.LinkRecordAt(id)->node; };
    };
    const std::vector<Place> places = {
        {"link",
         [&](FbxCharacter& c, FbxNode* node) {
             FbxCharacterLink link;
             link.node = node;
             link.templateName = name;
             c.AssignLink(2, link, false);
         },
         linkNode(2)},
        {"link rewired",
         [&](FbxCharacter& c, FbxNode* node) {
             FbxCharacterLink link;
             link.node = node;
             link.templateName = name;
             c.AssignLink(3, link, true);
         },
         linkNode(3)},
        {"link property",
         [&](FbxCharacter& c, FbxNode* node) { Property(c, "LeftHandLink").ConnectSourceObject(node, 0); },
         linkNode(14)},
        {"FK link",
         [&](FbxCharacter& c, FbxNode* node) {
             c.GetControlSet()->AssignFkLink(5, FbxNamedObjectRef{node, name});
         },
         [](const FbxCharacter& c) {
             FbxNamedObjectRef link;
             // CopyFkLink answers false for an unset link, and the row turns that into null. A
             // place that holds nothing then reads the same in all rows.
             return c.GetControlSet()->CopyFkLink(5, &link) ? link.node : nullptr;
         }},
        {"IK effector",
         [](FbxCharacter& c, FbxNode* node) {
             FbxCharacterEffector effector;
             effector.node = node;
             c.GetControlSet()->AssignEffector(7, effector);
         },
         [](const FbxCharacter& c) { return c.GetControlSet()->EffectorAt(7)->node; }},
        {"auxiliary effector",
         [](FbxCharacter& c, FbxNode* node) { c.GetControlSet()->AssignAuxEffector(7, node, 3); },
         [](const FbxCharacter& c) {
             FbxNode* node = nullptr;
             return c.GetControlSet()->AuxEffectorNode(7, node, 3) ? node : nullptr;
         }},
    };
    for (const Place& place : places) {
        // Each round lets one more allocation through, starting from none, so the failure moves on
        // through every step of the call until it succeeds. The limit of 1000 turns a place that
        // can never be set into a failure and not an endless loop.
        for (int allowed = 0;; ++allowed) {
            SCOPED_TRACE(std::string(place.what) + ", " + std::to_string(allowed) + " allowed");
            ASSERT_LT(allowed, 1000) << "the place was never set";
            FbxCharacter* character = FbxCharacter::CreateIn(mScene, "character");
            FbxNode* former = Node("former");
            FbxNode* node = Node("node");
            // The place is filled once with memory to spare. The call under test therefore has an
            // old node to replace and must handle the records of both nodes.
            place.set(*character, former);
            ASSERT_EQ(place.held(*character), former);
            {
                // The limit lives only inside this block. The checks and the teardown after it
                // need to allocate freely.
                const testing::FbxAllocationLimit limit(allowed);
                // A refused allocation may reach the caller as an exception or end as a failed
                // call. Both are accepted here, because the test judges the state left behind and
                // not the way the failure was reported.
                try {
                    place.set(*character, node);
                } catch (const std::bad_alloc&) {
                }
            }
            const bool set = place.held(*character) == node;
            // The two sides of the comparison have to be true together or false together. A node
            // held without a record would leave a dangling pointer when the node goes, and a
            // record without a held node would lead the node's teardown to a place that is not its
            // own.
            for (FbxNode* each : {former, node})
                EXPECT_EQ(place.held(*character) == each, each->GetCharacterLinkCount() == 1)
                    << each->GetName();
            // The new node goes first, while the former may still be in the place. The place must
            // no longer name the destroyed node, and a former node that was kept must still match
            // its record.
            FbxObject::Destroy(node);
            EXPECT_NE(place.held(*character), node);
            EXPECT_EQ(place.held(*character) == former, former->GetCharacterLinkCount() == 1);
            FbxObject::Destroy(former);
            EXPECT_EQ(place.held(*character), nullptr);
            FbxObject::Destroy(character);
            // The loop ends once the call got all the memory it asked for, as more would change
            // nothing. It also ends after a failure; since HasFailure looks at the whole test,
            // later places then run a single round each.
            if (set || HasFailure()) break;
        }
    }
}

TEST_F(FbxCharacterTest, DestroyingTheCharacterLeavesNoRecordOnItsNodes) {
    FbxNode* hips = Node("hips");
    FbxNode* spine = Node("spine");
    FbxCharacterLink link;
    link.node = hips;
    mCharacter->AssignLink(0, link, true);
    link.node = spine;
    // One link is rewired and the other is not, so the two nodes are held in different ways.
    // Destroying the character has to remove both records, with or without a connection.
    mCharacter->AssignLink(9, link, false);
    FbxObject::Destroy(mCharacter);
    mCharacter = nullptr;
    EXPECT_EQ(hips->GetCharacterLinkCount(), 0);
    EXPECT_EQ(spine->GetCharacterLinkCount(), 0);
    EXPECT_EQ(mScene->GetCharacterCount(), 0);
    // The nodes go after the character without touching it.
    FbxObject::Destroy(hips);
    FbxObject::Destroy(spine);
}

TEST_F(FbxCharacterTest, AManagerDestroysCharactersAndNodesInEitherOrder) {
    for (const bool nodesFirst : {false, true}) {
        // A manager of its own is used, because the fixture's must survive until TearDown.
        FbxObjectManager* manager = FbxObjectManager::Create();
        FbxScene* scene = FbxScene::Create(manager, "scene");
        FbxNode* first = FbxNode::Create(manager, "first");
        FbxCharacter* character = nullptr;
        if (nodesFirst) {
            character = FbxCharacter::CreateIn(scene, "character");
        } else {
            FbxNode* early = FbxNode::Create(manager, "early");
            character = FbxCharacter::CreateIn(scene, "character");
            FbxCharacterLink link;
            link.node = early;
            character->AssignLink(1, link, true);
        }
        FbxCharacterLink link;
        link.node = first;
        character->AssignLink(0, link, true);
        // No expectation follows. The check is that the manager gets through its teardown while a
        // character and its nodes still refer to each other, without one side reaching into the
        // other after it is gone.
        manager->Destroy();
    }
}

// --- Input ---

TEST_F(FbxCharacterTest, AnotherCharacterOnTheRootBecomesTheInput) {
    EXPECT_EQ(mCharacter->InputKind(), FbxCharacterInput::eNone);
    EXPECT_EQ(mCharacter->SourceObject(), nullptr);
    FbxCharacter* driver = FbxCharacter::CreateIn(mScene, "driver");
    // The connection goes to the character's root, not to a named property. The character
    // recognises the class of the source and sets its input, which then shows in both
    // "SourceObject" and "Character".
    ASSERT_TRUE(mCharacter->RootProperty().ConnectSourceObject(driver, 0));
    EXPECT_EQ(mCharacter->InputKind(), FbxCharacterInput::eCharacter);
    EXPECT_EQ(mCharacter->SourceObject(), driver);
    EXPECT_EQ(Property(*mCharacter, "Character").GetSourceAt(0), driver);
    // Asked again, the same connection is refused.
    EXPECT_FALSE(mCharacter->RootProperty().ConnectSourceObject(driver, 0));

    FbxNode* node = Node("node");
    // These four calls all have to be ignored: a node where a character is asked for, a character
    // where a control set plug is asked for, the kind eNone, and a null object. The driver stays
    // the input, and "ControlSet" gets no source.
    mCharacter->ConnectInput(FbxCharacterInput::eCharacter, node);
    mCharacter->ConnectInput(FbxCharacterInput::eControlSet, driver);
    mCharacter->ConnectInput(FbxCharacterInput::eNone, driver);
    mCharacter->ConnectInput(FbxCharacterInput::eCharacter, nullptr);
    EXPECT_EQ(mCharacter->SourceObject(), driver);
    EXPECT_EQ(Property(*mCharacter, "ControlSet").GetSourceCount(), 0);

    FbxCharacter* next = FbxCharacter::CreateIn(mScene, "next");
    mCharacter->ConnectInput(FbxCharacterInput::eCharacter, next);
    // A new input takes the place of the old one. If the driver were left connected, there would
    // be two sources and SourceObject() could still answer with the driver.
    ASSERT_EQ(Property(*mCharacter, "SourceObject").GetSourceCount(), 1);
    EXPECT_EQ(mCharacter->SourceObject(), next);
    EXPECT_EQ(Property(*mCharacter, "Character").GetSourceAt(0), next);
}

// --- Version ---

class FbxCharacterVersionTest : public FbxCharacterTest {
protected:
    // The base SetUp comes first because the stack is made in its scene. Curves are stored per
    // layer, so the version tests need a stack with a layer before they can animate a roll.
    void SetUp() override {
        FbxCharacterTest::SetUp();
        ASSERT_TRUE(mScene->CreateAnimStack("take", nullptr));
        // CreateAnimStack only reports success, so the stack is fetched from the scene by its
        // class. Index 0 is right because no other stack has been made in this scene.
        auto* stack = dynamic_cast<FbxAnimStack*>(
            mScene->RootProperty().GetSourceObject(FbxObjectFilter::ForClass(FbxAnimStack::ClassId), 0));
        ASSERT_NE(stack, nullptr);
        mLayer = stack->GetLayer(0);
        ASSERT_NE(mLayer, nullptr);
    }

    // The roll's curve node on the layer with one curve keyed at the values.
    FbxAnimCurve* Animate(const char* roll, std::initializer_list<float> keys) {
        const FbxPropertyRef property = Property(*mCharacter, roll);
        // The flag is set by hand because mode properties such as "LeftLegRollMode" are not
        // animatable by default. The last argument of the next call then has the missing curve
        // made and not merely looked up.
        property.SetFlag(eFbxPropertyAnimatable, true);
        auto* curve = dynamic_cast<FbxAnimCurve*>(property.FindChannelCurve(mLayer, nullptr, true));
        if (!curve) return nullptr;
        int64_t ticks = 0;
        for (const float value : keys) {
            const int32_t key = curve->AddKeyAtTime(FbxTimeValue(ticks));
            curve->SetKeyValue(key, value);
            // Every key gets a later time than the one before, so none replaces another and Keys()
            // returns the values in the order they were given.
            ticks += 141120000;
        }
        return curve;
    }

    std::vector<float> Keys(const FbxAnimCurve& curve) const {
        std::vector<float> values;
        for (int32_t i = 0; i < curve.KeyCount(); ++i) values.push_back(curve.KeyValue(i));
        return values;
    }

    // Reads the value kept on the curve node's channel, which is separate from both the property's
    // value and the keys. False means a missing curve node is not made; -1 then stands for none,
    // since the rolls here run from 0 to 100.
    double ChannelDefault(const char* roll) const {
        auto* curveNode =
            dynamic_cast<FbxAnimCurveNode*>(Property(*mCharacter, roll).FindCurveNode(mLayer, false));
        return curveNode ? curveNode->ChannelAt(0).GetDouble() : -1.0;
    }

    FbxAnimLayer* mLayer = nullptr;
};

TEST_F(FbxCharacterVersionTest, AnOldVersionFlipsTheFourRollsAndTheirCurvesOnce) {
    FbxAnimCurve* curve = Animate("LeftLegRoll", {60.0f, 100.0f});
    ASSERT_NE(curve, nullptr);
    ASSERT_DOUBLE_EQ(ChannelDefault("LeftLegRoll"), 60.0);
    SetNumber(Property(*mCharacter, "LeftForeArmRoll"), 25.0);
    // Version 0 makes the character count as old. It is set after the curve and the values are in
    // place, so the upgrade finds all of them.
    mCharacter->SetVersion(0);
    EXPECT_TRUE(mCharacter->IsLegacyVersion());

    mCharacter->UpgradeVersion();
    EXPECT_EQ(mCharacter->Version(), 201650);
    EXPECT_FALSE(mCharacter->IsLegacyVersion());
    // A flip turns a value into 100 minus itself, in three places: the property, the curve's keys
    // and the channel's default. 60 becomes 40 and the keys 60 and 100 become 40 and 0. The other
    // three rolls go from 60 to 40, 25 to 75 and 0 to 100.
    EXPECT_EQ(Property(*mCharacter, "LeftLegRoll").GetDouble(), 40.0);
    EXPECT_EQ(Keys(*curve), (std::vector<float>{40.0f, 0.0f}));
    EXPECT_DOUBLE_EQ(ChannelDefault("LeftLegRoll"), 40.0);
    EXPECT_EQ(Property(*mCharacter, "RightLegRoll").GetDouble(), 40.0);
    EXPECT_EQ(Property(*mCharacter, "LeftForeArmRoll").GetDouble(), 75.0);
    EXPECT_EQ(Property(*mCharacter, "RightForeArmRoll").GetDouble(), 100.0);
    // Rolls outside the four keep their values.
    EXPECT_EQ(Property(*mCharacter, "LeftArmRoll").GetDouble(), 0.0);
    EXPECT_EQ(Property(*mCharacter, "LeftLegRollEx").GetDouble(), 80.0);

    // A second upgrade must change nothing. Flipping is its own inverse, so a repeat would turn 40
    // back into 60; the version stamped by the first call is what prevents it.
    mCharacter->UpgradeVersion();
    EXPECT_EQ(Property(*mCharacter, "LeftLegRoll").GetDouble(), 40.0);
    EXPECT_EQ(Keys(*curve), (std::vector<float>{40.0f, 0.0f}));
    EXPECT_EQ(mCharacter->Version(), 201650);
}

TEST_F(FbxCharacterVersionTest, VersionsFrom460OnAreOnlyStampedCurrent) {
    FbxAnimCurve* curve = Animate("RightLegRoll", {60.0f, 100.0f});
    ASSERT_NE(curve, nullptr);
    // 460 is the first version that is not old, and 459 further down is the last that is. From 460
    // on the values already have their present meaning, so only the version number changes.
    for (const int32_t version : {460, 5000, 201650}) {
        SCOPED_TRACE(version);
        mCharacter->SetVersion(version);
        EXPECT_FALSE(mCharacter->IsLegacyVersion());
        mCharacter->UpgradeVersion();
        EXPECT_EQ(mCharacter->Version(), 201650);
        EXPECT_EQ(Property(*mCharacter, "RightLegRoll").GetDouble(), 60.0);
        EXPECT_EQ(Keys(*curve), (std::vector<float>{60.0f, 100.0f}));
    }
    mCharacter->SetVersion(459);
    EXPECT_TRUE(mCharacter->IsLegacyVersion());
}

TEST_F(FbxCharacterVersionTest, FlippingABooleanInvertsItAndItsKeys) {
    const FbxPropertyRef mode = Property(*mCharacter, "LeftLegRollMode");
    // The keys cover off, on and a value in between. Anything other than zero counts as on, so 0.5
    // becomes 0 just as 1 does, and 0 becomes 1.
    FbxAnimCurve* curve = Animate("LeftLegRollMode", {0.0f, 1.0f, 0.5f});
    ASSERT_NE(curve, nullptr);

    mCharacter->FlipLegacyRollProperty(mode);
    // The variable starts as true, the property's default, so the check for false passes only if
    // the flipped value was really read into it.
    bool value = true;
    mode.GetValueTyped(&value, FbxValueType::Bool);
    EXPECT_FALSE(value);
    EXPECT_EQ(Keys(*curve), (std::vector<float>{1.0f, 0.0f, 0.0f}));

    // Other types and invalid properties are left alone.
    const FbxPropertyRef iterations = Property(*mCharacter, "PullIterationCount");
    // This setting is an integer, and 10 would become 90 if the rule for numbers were applied to
    // it.
    mCharacter->FlipLegacyRollProperty(iterations);
    mCharacter->FlipLegacyRollProperty(FbxPropertyRef());
    int32_t count = 0;
    iterations.GetValueTyped(&count, FbxValueType::Integer);
    EXPECT_EQ(count, 10);
}

TEST_F(FbxCharacterVersionTest, SetVersionFlippedStoresTheVersionAndFlips) {
    // Unlike UpgradeVersion, this keeps the version it is given, 300, and does not stamp the
    // current one. The four rolls are flipped all the same.
    mCharacter->SetVersionFlipped(300);
    EXPECT_EQ(mCharacter->Version(), 300);
    EXPECT_EQ(Property(*mCharacter, "LeftLegRoll").GetDouble(), 40.0);
    EXPECT_EQ(Property(*mCharacter, "RightForeArmRoll").GetDouble(), 100.0);
}

TEST_F(FbxCharacterTest, ACharacterOutsideAnySceneFlipsItsValuesOnly) {
    // Made from the manager alone, this character has no scene and so no layers to search for
    // curves. The upgrade must still flip the properties and stamp the version.
    FbxCharacter* loose = FbxCharacter::Create(mManager, "loose");
    ASSERT_NE(loose, nullptr);
    loose->SetVersion(0);
    loose->UpgradeVersion();
    EXPECT_EQ(Property(*loose, "LeftLegRoll").GetDouble(), 40.0);
    EXPECT_EQ(loose->Version(), 201650);
}

// --- Copies ---

TEST_F(FbxCharacterTest, ACopyKeepsNamesOffsetsAndSettingsButNoNodes) {
    FbxNode* hips = Node("hips");
    FbxCharacterLink link;
    link.node = hips;
    link.templateName = FbxCharString("HipsTemplate");
    link.translationOffset = {1.0, 2.0, 3.0, 1.0};
    link.rotationLimits.SetMax({0.0, 90.0, 0.0, 0.0});
    link.hasRotationSpace = true;
    ASSERT_TRUE(mCharacter->AssignLink(0, link, true));
    // The second link has a name and no node, so the copy is tested on both a link that loses its
    // node and one that had none to lose.
    link.node = nullptr;
    link.templateName = FbxCharString("Spine");
    ASSERT_TRUE(mCharacter->AssignLink(9, link, false));
    SetNumber(Property(*mCharacter, "CtrlPullHead"), 33.0);

    FbxCharacter* copy = FbxCharacter::CreateIn(mScene, "copy");
    // The copy gets a link at id 5, which the source leaves unset. Copying goes over the links the
    // source has set and does not clear the rest, so this one must survive with its node.
    FbxCharacterLink stale;
    stale.node = Node("stale");
    ASSERT_TRUE(copy->AssignLink(5, stale, true));
    copy->CopyFrom(*mCharacter);
    EXPECT_STREQ(copy->GetName(), "character");
    EXPECT_EQ(Property(*copy, "CtrlPullHead").GetDouble(), 33.0);
    FbxCharacterLink out;
    ASSERT_TRUE(copy->CopyLink(0, &out));
    EXPECT_STREQ(out.templateName.Text(), "HipsTemplate");
    EXPECT_EQ(out.translationOffset.Y(), 2.0);
    EXPECT_EQ(out.rotationLimits.MaxVector().Y(), 90.0);
    EXPECT_TRUE(out.hasRotationSpace);
    EXPECT_EQ(out.node, nullptr);
    EXPECT_EQ(copy->LinkRecordAt(0)->linkProperty.GetSourceCount(), 0);
    EXPECT_TRUE(copy->CopyLink(9, nullptr));
    // The node still has only the source's record. Were the copy to take the node as well, the
    // count would be 2 and the node would have two characters to tell when it goes.
    EXPECT_EQ(hips->GetCharacterLinkCount(), 1);
    // Links the source has not set stay as they were.
    EXPECT_EQ(copy->LinkRecordAt(5)->node, stale.node);
    // Nothing happens across classes.
    FbxObject* other = FbxNode::Create(mManager, "other");
    copy->CopyFrom(*other);
    EXPECT_STREQ(copy->GetName(), "character");
}

TEST_F(FbxCharacterTest, ADuplicateIsACopyRecordedInTheCloneMap) {
    FbxCharacterLink link;
    link.templateName = FbxCharString("Head");
    link.node = Node("head");
    mCharacter->AssignLink(20, link, true);

    FbxObject* plain = mCharacter->Duplicate(FbxObject::CloneType::eSameClass, mScene, nullptr);
    auto* duplicate = dynamic_cast<FbxCharacter*>(plain);
    ASSERT_NE(duplicate, nullptr);
    EXPECT_NE(duplicate, mCharacter);
    EXPECT_STREQ(duplicate->GetName(), "character");
    // The link still counts as set because its template name was copied, even though its node was
    // not.
    EXPECT_TRUE(duplicate->CopyLink(20, nullptr));
    EXPECT_EQ(duplicate->LinkRecordAt(20)->node, nullptr);
    EXPECT_EQ(mScene->GetCharacterCount(), 2);

    FbxCloneMap map;
    FbxCloneRequest request;
    // The character is listed in the map without a clone, which asks for one to be made. Duplicate
    // fills the entry in, so the same question asked twice gives the same object and not a second
    // copy.
    map.Add(mCharacter, request);
    FbxObject* recorded = mCharacter->Duplicate(FbxObject::CloneType::eSameClass, nullptr, &map);
    ASSERT_NE(dynamic_cast<FbxCharacter*>(recorded), nullptr);
    EXPECT_EQ(map.CloneOf(mCharacter), recorded);
    EXPECT_EQ(mCharacter->Duplicate(FbxObject::CloneType::eSameClass, nullptr, &map), recorded);

    // A clone of another class in the map is no answer: a character is made.
    FbxCloneMap wrong;
    FbxCloneRequest stray;
    // The entry already has a clone, but it is a node. Duplicate checks the class before it trusts
    // the entry, makes a character instead and writes that over the wrong one.
    stray.clone = Node("stray");
    wrong.Add(mCharacter, stray);
    FbxObject* replaced = mCharacter->Duplicate(FbxObject::CloneType::eSameClass, nullptr, &wrong);
    ASSERT_NE(dynamic_cast<FbxCharacter*>(replaced), nullptr);
    EXPECT_EQ(wrong.CloneOf(mCharacter), replaced);

    FbxCloneMap unlisted;
    FbxObject* unrecorded = mCharacter->Duplicate(FbxObject::CloneType::eSameClass, nullptr, &unlisted);
    EXPECT_NE(dynamic_cast<FbxCharacter*>(unrecorded), nullptr);
    // The map is filled in only for objects it already lists. Here the duplicate is still made,
    // but the map stays empty.
    EXPECT_EQ(unlisted.Count(), 0);
}

TEST_F(FbxCharacterTest, TheClonerBringsTheReferenceBeforeTheCharacter) {
    FbxNode* hips = Node("hips");
    FbxNode* reference = Node("reference");
    ASSERT_TRUE(Property(*mCharacter, "HipsLink").ConnectSourceObject(hips, 0));
    ASSERT_TRUE(Property(*mCharacter, "ReferenceLink").ConnectSourceObject(reference, 0));
    EXPECT_EQ(mCharacter->LinkRecordAt(kFbxCharacterReferenceLink)->node, reference);
    EXPECT_TRUE(mCharacter->GetCharacterLinkProperty().IsSameAs(Property(*mCharacter, "ReferenceLink")));

    FbxObjectCloner cloner;
    FbxCloneMap map;
    FbxDynArray<FbxObject*> list;
    // Starting from a node, the cloner finds the characters that hold it. The character's
    // reference node is placed before the character in the list, so its clone can be made first;
    // the starting node itself is not added.
    cloner.AddCharacterDependencies(hips, map, list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], reference);
    EXPECT_EQ(list[1], mCharacter);
}

// --- Control set ---

TEST_F(FbxCharacterTest, TheControlSetKeepsItsRecordsOnTheCharactersNodes) {
    FbxCharacterControlSet* controlSet = mCharacter->GetControlSet();
    ASSERT_NE(controlSet, nullptr);
    EXPECT_EQ(&controlSet->GetCharacter(), mCharacter);
    FbxNode* hips = Node("hips");
    FbxNode* wrist = Node("wrist");
    FbxNode* thumb = Node("thumb");
    ASSERT_TRUE(controlSet->AssignFkLink(0, {hips, FbxCharString("Hips")}));
    FbxCharacterEffector effector;
    effector.node = wrist;
    ASSERT_TRUE(controlSet->AssignEffector(3, effector));
    // Auxiliary slots are counted from 1 by callers, while the node's record stores the slot from
    // 0. Slot 2 of effector 3 is therefore recorded with id 3 and sub-index 1.
    ASSERT_TRUE(controlSet->AssignAuxEffector(3, thumb, 2));
    // The records name the character and not its control set, although the places are in the
    // control set. The kind tells them apart: 1 for an FK link, 2 for an effector, 3 for an
    // auxiliary effector.
    const std::vector<FbxNode::CharacterLink> hipsRecords = {{mCharacter, 1, 0, 0}};
    const std::vector<FbxNode::CharacterLink> wristRecords = {{mCharacter, 2, 3, 0}};
    const std::vector<FbxNode::CharacterLink> thumbRecords = {{mCharacter, 3, 3, 1}};
    EXPECT_EQ(RecordsOf(*hips), hipsRecords);
    EXPECT_EQ(RecordsOf(*wrist), wristRecords);
    EXPECT_EQ(RecordsOf(*thumb), thumbRecords);

    // Each node's teardown reaches its place through the character.
    FbxObject::Destroy(hips);
    FbxObject::Destroy(wrist);
    FbxObject::Destroy(thumb);
    FbxNamedObjectRef link;
    ASSERT_TRUE(controlSet->CopyFkLink(0, &link));
    // The FK link keeps its template name and so still counts as set without its node. Effectors
    // and auxiliary slots have no name to fall back on and become unset.
    EXPECT_EQ(link.node, nullptr);
    EXPECT_STREQ(link.templateName.Text(), "Hips");
    EXPECT_FALSE(controlSet->CopyEffector(3, nullptr));
    FbxNode* aux = nullptr;
    EXPECT_FALSE(controlSet->AuxEffectorNode(3, aux, 2));
}

TEST_F(FbxCharacterTest, DestroyingTheCharacterTakesTheControlSetRecordsAlong) {
    FbxNode* hips = Node("hips");
    FbxNode* wrist = Node("wrist");
    FbxCharacterControlSet* controlSet = mCharacter->GetControlSet();
    controlSet->AssignFkLink(0, {hips, FbxCharString()});
    controlSet->AssignAuxEffector(4, wrist, 14);
    FbxCharacterLink link;
    link.node = hips;
    mCharacter->AssignLink(0, link, true);
    // The same node fills an FK link and a link of the character, which gives two records of
    // different kinds. Destroying the character has to remove both, so the control set's places
    // must be cleared along with its own.
    ASSERT_EQ(hips->GetCharacterLinkCount(), 2);
    FbxObject::Destroy(mCharacter);
    mCharacter = nullptr;
    EXPECT_EQ(hips->GetCharacterLinkCount(), 0);
    EXPECT_EQ(wrist->GetCharacterLinkCount(), 0);
}

TEST_F(FbxCharacterTest, APlugOnTheRootFillsTheControlSetAndBecomesTheInput) {
    const int32_t index = mScene->CreateControlSetPlug("plug");
    ASSERT_GE(index, 0);
    auto* plug = dynamic_cast<FbxControlSetPlug*>(mScene->GetControlSetPlug(index));
    ASSERT_NE(plug, nullptr);
    FbxNode* a = Node("a");
    FbxNode* b = Node("b");
    FbxNode* c = Node("c");
    const FbxPropertyRef wrist = Property(*plug, "LeftWristEffector");
    // All three nodes go to one effector property, and their order counts: the first becomes the
    // effector's node, the second auxiliary slot 1 and the third slot 2.
    for (FbxNode* node : {a, b, c}) ASSERT_TRUE(wrist.ConnectSourceObject(node, 0));
    const int32_t type = 2;
    plug->ControlSetType().SetValueTyped(&type, FbxValueType::Enum, false);
    // The lock is switched on beforehand to show that connecting the plug overwrites the control
    // set's settings and does not just add nodes to it.
    mCharacter->GetControlSet()->SetLockPick(true);

    // The same entry point as for a driving character. The class of the source decides, so a plug
    // is recorded under "ControlSet", and its contents are read into the control set at this
    // moment.
    ASSERT_TRUE(mCharacter->RootProperty().ConnectSourceObject(plug, 0));
    EXPECT_EQ(mCharacter->InputKind(), FbxCharacterInput::eControlSet);
    EXPECT_EQ(mCharacter->SourceObject(), plug);
    EXPECT_EQ(Property(*mCharacter, "ControlSet").GetSourceAt(0), plug);
    const FbxCharacterControlSet& controlSet = *mCharacter->GetControlSet();
    EXPECT_EQ(controlSet.ControlSetType(), FbxControlSetType::eIkOnly);
    EXPECT_FALSE(controlSet.LockPick());
    FbxCharacterEffector effector;
    ASSERT_TRUE(controlSet.CopyEffector(3, &effector));
    EXPECT_EQ(effector.node, a);
    EXPECT_FALSE(effector.translationActive || effector.rotationActive ||
                 effector.candidateTranslationActive || effector.candidateRotationActive);
    FbxNode* aux = nullptr;
    ASSERT_TRUE(controlSet.AuxEffectorNode(3, aux, 1));
    EXPECT_EQ(aux, b);
    ASSERT_TRUE(controlSet.AuxEffectorNode(3, aux, 2));
    EXPECT_EQ(aux, c);
}

TEST_F(FbxCharacterTest, ACopyTakesTheControlSetSettingsAndNamesWithoutNodes) {
    FbxCharacterControlSet& source = *mCharacter->GetControlSet();
    source.SetControlSetType(FbxControlSetType::eFkIk);
    source.SetUseAxis(false);
    source.SetLockTransform(true);
    source.SetLockPick(true);
    source.AssignFkLink(9, {Node("spine"), FbxCharString("Spine")});
    // This link has a node and no name. Copying drops the node, which leaves nothing, so the
    // copy's link must read as unset and not as set but empty.
    source.AssignFkLink(10, {Node("spine1"), FbxCharString()});
    FbxCharacterEffector effector;
    effector.node = Node("knee");
    effector.translationActive = true;
    effector.show = false;
    source.AssignEffector(5, effector);
    source.AssignAuxEffector(5, Node("toe"), 1);

    FbxCharacter* copy = FbxCharacter::CreateIn(mScene, "copy");
    copy->CopyFrom(*mCharacter);
    const FbxCharacterControlSet& copied = *copy->GetControlSet();
    EXPECT_EQ(copied.ControlSetType(), FbxControlSetType::eFkIk);
    EXPECT_FALSE(copied.UseAxis());
    EXPECT_TRUE(copied.LockTransform());
    EXPECT_TRUE(copied.LockPick());
    FbxNamedObjectRef link;
    ASSERT_TRUE(copied.CopyFkLink(9, &link));
    EXPECT_EQ(link.node, nullptr);
    EXPECT_STREQ(link.templateName.Text(), "Spine");
    // A link of a node only has nothing left to copy.
    EXPECT_FALSE(copied.CopyFkLink(10, nullptr));
    // The effector had active and show flags set in the source, but without its node it does not
    // count as set in the copy.
    EXPECT_FALSE(copied.CopyEffector(5, nullptr));
    FbxNode* aux = nullptr;
    EXPECT_FALSE(copied.AuxEffectorNode(5, aux, 1));
}

// Gives the character one of each kind of control set place: an FK link with node and name, one
// with a name only, an effector with a flag, and an auxiliary slot. The tests then show how a
// duplicate fills them, with and without a clone map.
class FbxCharacterDuplicateTest : public FbxCharacterTest {
protected:
    void SetUp() override {
        FbxCharacterTest::SetUp();
        mHips = Node("hips");
        mKnee = Node("knee");
        mToe = Node("toe");
        FbxCharacterControlSet& controlSet = *mCharacter->GetControlSet();
        controlSet.AssignFkLink(0, {mHips, FbxCharString("Hips")});
        controlSet.AssignFkLink(9, {nullptr, FbxCharString("Spine")});
        FbxCharacterEffector effector;
        effector.node = mKnee;
        effector.candidateRotationActive = true;
        controlSet.AssignEffector(5, effector);
        controlSet.AssignAuxEffector(5, mToe, 3);
    }

    FbxNode* mHips = nullptr;
    FbxNode* mKnee = nullptr;
    FbxNode* mToe = nullptr;
};

TEST_F(FbxCharacterDuplicateTest, WithoutACloneMapTheControlSetTakesFreshCloneNodes) {
    auto* clone =
        dynamic_cast<FbxCharacter*>(mCharacter->Duplicate(FbxObject::CloneType::eSameClass, mScene, nullptr));
    ASSERT_NE(clone, nullptr);
    const FbxCharacterControlSet& cloned = *clone->GetControlSet();
    FbxNamedObjectRef link;
    ASSERT_TRUE(cloned.CopyFkLink(0, &link));
    // This is where Duplicate differs from CopyFrom, which drops the nodes. The duplicate's
    // control set gets newly made nodes of the same names, so the two characters never share one.
    ASSERT_NE(link.node, nullptr);
    EXPECT_NE(link.node, mHips);
    EXPECT_STREQ(link.node->GetName(), "hips");
    EXPECT_STREQ(link.templateName.Text(), "Hips");
    ASSERT_TRUE(cloned.CopyFkLink(9, &link));
    EXPECT_EQ(link.node, nullptr);
    FbxCharacterEffector effector;
    ASSERT_TRUE(cloned.CopyEffector(5, &effector));
    EXPECT_NE(effector.node, mKnee);
    EXPECT_STREQ(effector.node->GetName(), "knee");
    // The effector's flags come along because it has a node in the duplicate, unlike the copy made
    // by CopyFrom.
    EXPECT_TRUE(effector.candidateRotationActive);
    FbxNode* aux = nullptr;
    ASSERT_TRUE(cloned.AuxEffectorNode(5, aux, 3));
    EXPECT_NE(aux, mToe);
    EXPECT_STREQ(aux->GetName(), "toe");
    // The original keeps its own nodes.
    ASSERT_TRUE(mCharacter->GetControlSet()->CopyFkLink(0, &link));
    EXPECT_EQ(link.node, mHips);
}

TEST_F(FbxCharacterDuplicateTest, WithACloneMapNodesAreItsClonesMadeOrMissing) {
    FbxNode* hipsClone = Node("hips clone");
    FbxCloneMap map;
    FbxCloneRequest request;
    request.clone = hipsClone;
    // The map sets up three cases: the hips have a clone ready, the knee is listed without one,
    // and the toe is not listed at all.
    map.Add(mHips, request);
    map.Add(mKnee, FbxCloneRequest());  // listed without a clone yet
    auto* clone =
        dynamic_cast<FbxCharacter*>(mCharacter->Duplicate(FbxObject::CloneType::eSameClass, nullptr, &map));
    ASSERT_NE(clone, nullptr);
    const FbxCharacterControlSet& cloned = *clone->GetControlSet();
    FbxNamedObjectRef link;
    ASSERT_TRUE(cloned.CopyFkLink(0, &link));
    EXPECT_EQ(link.node, hipsClone);
    FbxCharacterEffector effector;
    ASSERT_TRUE(cloned.CopyEffector(5, &effector));
    // The knee's clone was made while the character was being duplicated and entered in the map.
    // Anyone who asks the map for the knee later gets the very node the effector holds.
    FbxObject* kneeClone = map.CloneOf(mKnee);
    ASSERT_NE(kneeClone, nullptr);
    EXPECT_NE(kneeClone, mKnee);
    EXPECT_EQ(effector.node, kneeClone);
    // The map leaves the toe out: the slot stays empty.
    FbxNode* aux = nullptr;
    EXPECT_FALSE(cloned.AuxEffectorNode(5, aux, 3));
}

}  // namespace
}  // namespace vuvuvu
