// Characters of FBX 6 and FBX 5 files (fbxcharacters.py): the FBX 6 "Character" row
// through a document read, and the early FBX 5 "CHARACTER" sections with their link
// lookups, rotation limits, filter settings, control sets and inputs.

#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyCharacterSections.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxControlSet.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"

namespace vuvuvu::testing {
namespace {

const char* const kCharacterFiles6[] = {"characters6_6100.fbx", "characters6_ascii_6100.fbx"};
const char* const kCharacterFiles5[] = {"characters5_early_5000.fbx", "characters5_early_ascii_5000.fbx"};

struct CharacterTriple {
    double x, y, z;
};

void ExpectCharacterVector(const FbxVec4& actual, const CharacterTriple& expected, const std::string& where) {
    EXPECT_DOUBLE_EQ(actual.X(), expected.x) << where;
    EXPECT_DOUBLE_EQ(actual.Y(), expected.y) << where;
    EXPECT_DOUBLE_EQ(actual.Z(), expected.z) << where;
}

FbxCharacter* SceneCharacter(const FbxScene& scene, const char* name) {
    for (int32_t i = 0; i < scene.GetCharacterCount(); ++i) {
        auto* character = static_cast<FbxCharacter*>(scene.GetCharacter(i));
        if (std::strcmp(character->GetName(), name) == 0) return character;
    }
    return nullptr;
}

bool CharacterBool(const FbxCharacter& character, const char* name) {
    bool on = false;
    character.RootProperty()
        .FindChildByName(name, FbxNameMatch::eExact)
        .GetValueTyped(&on, FbxValueType::Bool);
    return on;
}

FbxCharacterLinkId SpineLink(int32_t index) {
    return FbxCharacter::GroupNodeId(FbxCharacterNodeGroup::eSpine, index);
}

class FbxLegacyCharacterSectionsTest : public FbxLegacySceneReaderTest {
protected:
    bool ReadV6(const char* fixture) {
        mV6.reset();
        EXPECT_TRUE(V6().FileOpen(FixturePath(fixture).c_str())) << fixture;
        return V6().Read(mScene);
    }

    // The early sections of the file, with nodes of the scene standing for the file's
    // models.
    void ReadV5Sections(const char* fixture) {
        mV5.reset();
        ASSERT_TRUE(V5().FileOpen(FixturePath(fixture).c_str()));
        FbxFieldFile& file = *V5().GetFieldFile();
        ASSERT_TRUE(file.OpenFirstSection());
        for (const char* name : {"Hips", "Hand", "Ground"}) mNodes[name] = FbxNode::Create(mManager, name);
        FbxLegacyCharacterContext context(file);
        context.earlyLayout = true;
        context.findNode = [this](const char* name) {
            const auto found = mNodes.find(name);
            return found == mNodes.end() ? nullptr : found->second;
        };
        ReadLegacyCharacterSectionsV5(context, *mScene);
    }

    std::map<std::string, FbxNode*> mNodes;
};

TEST_F(FbxLegacyCharacterSectionsTest, Fbx6CharacterRowReadsSwitchesLinksAndLimits) {
    const FbxCharacterLinkId hips = FbxCharacter::GroupNodeId(FbxCharacterNodeGroup::eBase, 0);
    ASSERT_STREQ(FbxCharacter::GroupNodeName(FbxCharacterNodeGroup::eBase, 0), "Hips");
    for (const char* fixture : kCharacterFiles6) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadV6(fixture)) << Status().MessageText();
        FbxCharacter* hero = SceneCharacter(*mScene, "Hero");
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(V6().FindObjectByFullName("Constraint::Hero"), hero);
        EXPECT_TRUE(CharacterBool(*hero, "Characterize"));
        EXPECT_TRUE(CharacterBool(*hero, "LockPick"));
        EXPECT_FALSE(CharacterBool(*hero, "LockXForm"));
        // The read brings the file's characters up from version 0.
        EXPECT_EQ(hero->Version(), FbxCharacter::kVersion);

        const FbxCharacterLink& reference = *hero->LinkRecordAt(kFbxCharacterReferenceLink);
        EXPECT_STREQ(reference.templateName.Text(), "Ground");
        ExpectCharacterVector(reference.translationOffset, {1.5, 0.0, 0.0}, "reference T");
        ExpectCharacterVector(reference.scaleOffset, {1.0, 1.0, 2.0}, "reference S");
        EXPECT_DOUBLE_EQ(reference.axisLength, 9.0);
        EXPECT_TRUE(reference.rotationLimits.IsMinXActive());
        EXPECT_FALSE(reference.rotationLimits.IsMaxXActive());

        // "Hips" named in a spine block is found in the base group; an unknown name is skipped.
        const FbxCharacterLink& pelvis = *hero->LinkRecordAt(hips);
        EXPECT_STREQ(pelvis.templateName.Text(), "Pelvis");
        EXPECT_FALSE(hero->LinkRecordAt(SpineLink(0))->IsSet());

        // Rotation spaces: both limits given, "MIN" alone (the maximum repeats it), none.
        struct LimitCase {
            const char* what;
            FbxCharacterLinkId id;
            CharacterTriple min, max;
        };
        const LimitCase limits[] = {{"both", kFbxCharacterReferenceLink, {1, 2, 3}, {4, 5, 6}},
                                    {"min only", hips, {1, 2, 3}, {1, 2, 3}},
                                    {"neither", 68, {0, 0, 0}, {0, 0, 0}}};
        for (const LimitCase& c : limits) {
            const FbxCharacterLink& link = *hero->LinkRecordAt(c.id);
            EXPECT_TRUE(link.hasRotationSpace) << c.what;
            ExpectCharacterVector(link.rotationLimits.MinVector(), c.min, c.what);
            ExpectCharacterVector(link.rotationLimits.MaxVector(), c.max, c.what);
        }
        // Links without names fill the group in table order.
        FbxCharacter* plain = SceneCharacter(*mScene, "Plain");
        ASSERT_NE(plain, nullptr);
        const char* const names[] = {"First", "Second", "Third"};
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_STREQ(plain->LinkRecordAt(SpineLink(i))->templateName.Text(), names[i]) << i;
        EXPECT_TRUE(plain->LinkRecordAt(SpineLink(3))->templateName.IsEmpty());
    }
}

TEST_F(FbxLegacyCharacterSectionsTest, Fbx5EarlySectionsNameCharactersAndConnectInputs) {
    for (const char* fixture : kCharacterFiles5) {
        SCOPED_TRACE(fixture);
        mScene->Clear();
        ReadV5Sections(fixture);
        ASSERT_EQ(mScene->GetCharacterCount(), 3);
        // Unnamed sections count up; a "CONSTRAINT" name loses its class prefix.
        FbxCharacter* driven = SceneCharacter(*mScene, "Character");
        FbxCharacter* follower = SceneCharacter(*mScene, "Character1");
        FbxCharacter* named = SceneCharacter(*mScene, "Named");
        ASSERT_TRUE(driven && follower && named);

        // A control set of type 1 makes a plug "<name>_Ctrl" that drives its character.
        ASSERT_EQ(mScene->GetControlSetPlugCount(), 1);
        FbxObject* plug = mScene->GetControlSetPlug(0);
        EXPECT_STREQ(plug->GetName(), "Character_Ctrl");
        EXPECT_EQ(driven->InputKind(), FbxCharacterInput::eControlSet);
        EXPECT_EQ(driven->SourceObject(), plug);
        // Input type 1 names a character by index; one past the characters connects nothing.
        EXPECT_EQ(follower->InputKind(), FbxCharacterInput::eCharacter);
        EXPECT_EQ(follower->SourceObject(), driven);
        EXPECT_EQ(named->SourceObject(), nullptr);
    }
}

TEST_F(FbxLegacyCharacterSectionsTest, Fbx5EarlyLinksControlSetAndFilterSet) {
    for (const char* fixture : kCharacterFiles5) {
        SCOPED_TRACE(fixture);
        mScene->Clear();
        ReadV5Sections(fixture);
        FbxCharacter* driven = SceneCharacter(*mScene, "Character");
        ASSERT_NE(driven, nullptr);

        // "MODEL" gives the link its node; "MIN" alone gives both limits.
        const FbxCharacterLink& hips =
            *driven->LinkRecordAt(FbxCharacter::GroupNodeId(FbxCharacterNodeGroup::eBase, 0));
        EXPECT_EQ(hips.node, mNodes["Hips"]);
        ExpectCharacterVector(hips.rotationLimits.MaxVector(), {7, 8, 9}, "hips max");

        // Filter parameters: a known value with its limits, a mode switch, and an unknown
        // name that changes nothing.
        const FbxPropertyRef chest =
            driven->RootProperty().FindChildByName("ChestReduction", FbxNameMatch::eExact);
        EXPECT_DOUBLE_EQ(chest.GetDouble(), 42.0);
        EXPECT_DOUBLE_EQ(chest.GetLimitLow(), 1.0);
        EXPECT_DOUBLE_EQ(chest.GetLimitHigh(), 99.0);
        EXPECT_TRUE(CharacterBool(*driven, "ForceActorSpace"));
        FbxCharacter* other = SceneCharacter(*mScene, "Named");
        ASSERT_NE(other, nullptr);
        for (int32_t row = 0; row < FbxCharacter::kPropertyCount; ++row) {
            const FbxPropertyRef a = driven->SettingAt(row);
            if (!a.IsValid() || std::strcmp(a.GetNameText(), "ChestReduction") == 0 ||
                std::strcmp(a.GetNameText(), "ForceActorSpace") == 0)
                continue;
            const FbxPropertyRef b = other->SettingAt(row);
            if (a.GetValueType() == FbxValueType::Number) {
                EXPECT_DOUBLE_EQ(a.GetDouble(), b.GetDouble()) << a.GetNameText();
            }
        }

        // Integer and enum settings take the value truncated, one past the range its end.
        struct IntegerCase {
            const char* property;
            int32_t expected;
        };
        const IntegerCase integers[] = {{"PullIterationCount", std::numeric_limits<int32_t>::max()},
                                        {"Posture", 1},
                                        {"HipsHeightCompensationMode", 2}};
        for (const IntegerCase& c : integers) {
            int32_t value = -1;
            const FbxPropertyRef property =
                other->RootProperty().FindChildByName(c.property, FbxNameMatch::eExact);
            ASSERT_TRUE(property.IsValid()) << c.property;
            property.GetValueTyped(&value, property.GetValueType());
            EXPECT_EQ(value, c.expected) << c.property;
        }

        // The control set: type, FK reference, effector with its switches, the auxiliary
        // effector behind a "Model::" prefix; an unknown effector name sets nothing.
        const FbxCharacterControlSet& controlSet = *driven->GetControlSet();
        EXPECT_EQ(controlSet.ControlSetType(), FbxControlSetType::eFkIk);
        FbxNamedObjectRef reference;
        ASSERT_TRUE(controlSet.CopyFkLink(kFbxCharacterReferenceLink, &reference));
        EXPECT_EQ(reference.node, mNodes["Ground"]);
        const FbxCharacterEffector* hipsEffector =
            controlSet.EffectorAt(FbxCharacterControlSet::EffectorIdOfName("HipsEffector"));
        ASSERT_NE(hipsEffector, nullptr);
        EXPECT_EQ(hipsEffector->node, mNodes["Hips"]);
        EXPECT_TRUE(hipsEffector->translationActive);
        EXPECT_FALSE(hipsEffector->show);
        FbxNode* aux = nullptr;
        EXPECT_TRUE(controlSet.AuxEffectorNode(FbxCharacterControlSet::EffectorIdOfName("LeftWristEffector"),
                                               aux, 1));
        EXPECT_EQ(aux, mNodes["Hand"]);
    }
}

TEST_F(FbxLegacyCharacterSectionsTest, Fbx5DocumentReadTiesCharactersToTheFileModels) {
    for (const char* fixture : kCharacterFiles5) {
        SCOPED_TRACE(fixture);
        mScene->Clear();
        mV5.reset();
        ASSERT_TRUE(V5().FileOpen(FixturePath(fixture).c_str()));
        ASSERT_TRUE(V5().Read(mScene)) << Status().MessageText();
        ASSERT_EQ(mScene->GetCharacterCount(), 3);
        FbxCharacter* driven = SceneCharacter(*mScene, "Character");
        ASSERT_NE(driven, nullptr);
        // The link's node is the model the file read, and the read upgrades from version 0.
        FbxNode* hips =
            driven->LinkRecordAt(FbxCharacter::GroupNodeId(FbxCharacterNodeGroup::eBase, 0))->node;
        ASSERT_NE(hips, nullptr);
        EXPECT_STREQ(hips->GetName(), "Hips");
        EXPECT_EQ(hips->GetScene(), mScene);
        EXPECT_EQ(driven->Version(), FbxCharacter::kVersion);
        EXPECT_EQ(driven->SourceObject(), mScene->GetControlSetPlug(0));
    }
}

}  // namespace
}  // namespace vuvuvu::testing
