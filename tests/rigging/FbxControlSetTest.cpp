// The control set and its plug: defaults and ranges, FK links with and without
// nodes, effectors and their auxiliaries with the node-side records kept in step,
// the plug's properties (the link ids it leaves out), and a control set carried
// through a plug and back.

#include "vuvuvu/rigging/FbxControlSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Each test gets its own manager, one character, a control set bound to that character, and three
// nodes A, B and C reached as Node(0) to Node(2). The set is created last and ended first, because
// it writes records onto nodes and has to take them off while the nodes still exist.
class FbxControlSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mCharacter = FbxCharacter::Create(mManager, "Hero");
        mSet = std::make_unique<FbxCharacterControlSet>(*mCharacter);
        for (const char* name : {"A", "B", "C"}) mNodes.push_back(FbxNode::Create(mManager, name));
    }
    void TearDown() override {
        // The set lets go of its nodes before they go.
        mSet.reset();
        mManager->Destroy();
    }

    FbxNode* Node(int index) const { return mNodes[size_t(index)]; }
    // A record is looked up by character, kind, id and sub-index together, so this answers for one
    // exact place and not for the node as a whole. The lookup gives a negative index when nothing
    // matches. For auxiliaries the sub-index is the recorded one: slot 2 is asked for as 1.
    bool HasRecord(const FbxNode* node, FbxCharacterLinkKind kind, int32_t id, int32_t subIndex) const {
        return node->FindCharacterLink(mCharacter, int32_t(kind), id, subIndex) >= 0;
    }
    // A null node with a name builds a link that is held by name alone, and a node with the
    // default name builds one held by node alone.
    static FbxNamedObjectRef Link(FbxNode* node, const char* name = "") {
        FbxNamedObjectRef link;
        link.node = node;
        link.templateName = name;
        return link;
    }
    // Only the node and the translation switch are set here; show and the other three switches
    // keep the struct's own defaults.
    static FbxCharacterEffector Effector(FbxNode* node, bool translationActive) {
        FbxCharacterEffector effector;
        effector.node = node;
        effector.translationActive = translationActive;
        return effector;
    }

    FbxObjectManager* mManager = nullptr;
    FbxCharacter* mCharacter = nullptr;
    std::unique_ptr<FbxCharacterControlSet> mSet;
    std::vector<FbxNode*> mNodes;
};

// Effectors 0 to 4 start with some activity switches on; the rest with none.
struct SwitchCase {
    int32_t id;
    bool translation, rotation, candidateTranslation, candidateRotation;
};
// Ids 5 and 43 stand for the effectors without switches: the first one after the special five, and
// the last valid id.
constexpr SwitchCase kDefaultSwitches[] = {{0, true, true, false, false},   {1, true, true, true, true},
                                           {2, true, true, true, true},     {3, true, false, true, false},
                                           {4, true, false, true, false},   {5, false, false, false, false},
                                           {43, false, false, false, false}};

// Reads through EffectorAt because CopyEffector answers false for an effector without a node,
// which is the state checked here. A failed ASSERT leaves only this helper, so the calling test
// still runs its remaining checks.
void ExpectDefaultSwitches(const FbxCharacterControlSet& set) {
    for (const SwitchCase& c : kDefaultSwitches) {
        const FbxCharacterEffector* effector = set.EffectorAt(c.id);
        ASSERT_NE(effector, nullptr);
        EXPECT_EQ(effector->node, nullptr) << c.id;
        EXPECT_TRUE(effector->show) << c.id;
        EXPECT_EQ(effector->translationActive, c.translation) << c.id;
        EXPECT_EQ(effector->rotationActive, c.rotation) << c.id;
        EXPECT_EQ(effector->candidateTranslationActive, c.candidateTranslation) << c.id;
        EXPECT_EQ(effector->candidateRotationActive, c.candidateRotation) << c.id;
    }
}

TEST_F(FbxControlSetTest, ANewSetHoldsItsDefaults) {
    EXPECT_EQ(mSet->ControlSetType(), FbxControlSetType::eNode);
    EXPECT_TRUE(mSet->UseAxis());
    EXPECT_FALSE(mSet->LockTransform());
    EXPECT_FALSE(mSet->LockPick());
    // With a null output the copy calls only answer whether the place is set, so they serve as a
    // plain query.
    for (int32_t id = 0; id < FbxCharacterControlSet::kFkLinkCount; ++id)
        EXPECT_FALSE(mSet->CopyFkLink(id, nullptr));
    for (int32_t id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id)
        EXPECT_FALSE(mSet->CopyEffector(id, nullptr));
    ExpectDefaultSwitches(*mSet);
    EXPECT_EQ(mSet->EffectorAt(44), nullptr);
}

TEST_F(FbxControlSetTest, ResetRestoresTheDefaultSwitchesAndKeepsNamesAndUseAxis) {
    // All effectors share Node(0), so it gathers many records that Reset must remove. The
    // alternating switch leaves effectors 1 and 3 with translation off, while their default is on;
    // the check after Reset therefore sees a real change back to true.
    for (int32_t id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id)
        mSet->AssignEffector(id, Effector(Node(0), id % 2 == 0));
    mSet->AssignFkLink(3, Link(nullptr, "Template"));
    mSet->AssignFkLink(4, Link(Node(1), "Named"));
    mSet->SetControlSetType(FbxControlSetType::eIkOnly);
    mSet->SetUseAxis(false);
    mSet->SetLockTransform(true);
    mSet->SetLockPick(true);
    mSet->Reset();
    EXPECT_EQ(mSet->ControlSetType(), FbxControlSetType::eNode);
    // UseAxis was moved from its default of true to false and stays false, while the type and both
    // locks go back to their defaults. Code that wants a set just like a new one has to restore
    // UseAxis itself after Reset.
    EXPECT_FALSE(mSet->UseAxis());
    EXPECT_FALSE(mSet->LockTransform() || mSet->LockPick());
    // A link with only a name keeps it; one with a node loses both.
    FbxNamedObjectRef link;
    ASSERT_TRUE(mSet->CopyFkLink(3, &link));
    EXPECT_STREQ(link.templateName.Text(), "Template");
    EXPECT_FALSE(mSet->CopyFkLink(4, nullptr));
    ExpectDefaultSwitches(*mSet);
    EXPECT_EQ(Node(0)->GetCharacterLinkCount(), 0);
    EXPECT_EQ(Node(1)->GetCharacterLinkCount(), 0);
}

TEST_F(FbxControlSetTest, IdsOutOfRangeAnswerFalseAndChangeNothing) {
    FbxNamedObjectRef link;
    FbxCharacterEffector effector;
    FbxNode* node = nullptr;
    // Link ids run from 0 to 240, so 241 and -1 lie just outside the two ends.
    EXPECT_FALSE(mSet->CopyFkLink(241, &link));
    EXPECT_FALSE(mSet->CopyFkLink(-1, &link));
    EXPECT_FALSE(mSet->AssignFkLink(241, Link(Node(0))));
    EXPECT_FALSE(mSet->CopyEffector(44, &effector));
    EXPECT_FALSE(mSet->AssignEffector(-1, Effector(Node(0), true)));
    // Auxiliary slots are numbered 1 to 14, so 0 and 15 are the nearest wrong values. The effector
    // id 0 is valid here, which leaves the sub-index as the sole cause of the refusal; the call
    // with id 44 and slot 1 turns this round.
    for (const int32_t subIndex : {0, 15}) {
        EXPECT_FALSE(mSet->AuxEffectorNode(0, node, subIndex)) << subIndex;
        EXPECT_FALSE(mSet->AssignAuxEffector(0, Node(0), subIndex)) << subIndex;
    }
    EXPECT_FALSE(mSet->AssignAuxEffector(44, Node(0), 1));
    EXPECT_EQ(node, nullptr);
    // Refused assignments must not leave a record on the node either, or it would name a place
    // that does not hold it.
    EXPECT_EQ(Node(0)->GetCharacterLinkCount(), 0);
}

TEST_F(FbxControlSetTest, AnFkLinkIsSetByANodeOrATemplateName) {
    struct Case {
        int node;  // -1: none
        const char* name;
        bool set;
    };
    const Case cases[] = {{0, "", true}, {-1, "LeftArm", true}, {0, "LeftArm", true}, {-1, "", false}};
    // The cases run in order on the same link 12, so each assignment has to replace node and name
    // together. After the third case the link holds Node(0) and "LeftArm"; the fourth must remove
    // both before the link counts as unset. That assignment still answers true, since its return
    // value speaks for the id and not for the content.
    for (const Case& c : cases) {
        FbxNode* node = c.node < 0 ? nullptr : Node(c.node);
        ASSERT_TRUE(mSet->AssignFkLink(12, Link(node, c.name)));
        FbxNamedObjectRef out;
        EXPECT_EQ(mSet->CopyFkLink(12, &out), c.set) << c.name;
        if (!c.set) continue;
        EXPECT_EQ(out.node, node);
        EXPECT_STREQ(out.templateName.Text(), c.name);
    }
}

TEST_F(FbxControlSetTest, NodesCarryARecordForEveryPlaceThatHoldsThem) {
    using Kind = FbxCharacterLinkKind;
    mSet->AssignFkLink(5, Link(Node(0)));
    mSet->AssignEffector(3, Effector(Node(0), true));
    mSet->AssignAuxEffector(3, Node(1), 2);
    // FK links and main effectors have no slots, so their records use sub-index 0. Node(0) holds
    // two records here, told apart by kind and id.
    EXPECT_TRUE(HasRecord(Node(0), Kind::eFkLink, 5, 0));
    EXPECT_TRUE(HasRecord(Node(0), Kind::eIkEffector, 3, 0));
    // Sub-indices 1 to 14 are recorded as 0 to 13.
    EXPECT_TRUE(HasRecord(Node(1), Kind::eAuxEffector, 3, 1));

    // A new node takes the record over from the old one.
    mSet->AssignFkLink(5, Link(Node(2)));
    // Assigning a null node empties the slot and removes the record, which was the only one
    // Node(1) had.
    mSet->AssignAuxEffector(3, nullptr, 2);
    EXPECT_FALSE(HasRecord(Node(0), Kind::eFkLink, 5, 0));
    EXPECT_TRUE(HasRecord(Node(2), Kind::eFkLink, 5, 0));
    EXPECT_EQ(Node(1)->GetCharacterLinkCount(), 0);
    FbxNode* aux = nullptr;
    EXPECT_FALSE(mSet->AuxEffectorNode(3, aux, 2));

    // An effector assigned without a node is reset, whatever switches it was given.
    FbxCharacterEffector cleared = Effector(nullptr, true);
    cleared.show = false;
    mSet->AssignEffector(3, cleared);
    EXPECT_FALSE(HasRecord(Node(0), Kind::eIkEffector, 3, 0));
    // Once the effector has been reset by the assignment without a node, it can take a node again,
    // and the switches then come from this new assignment.
    mSet->AssignEffector(3, Effector(Node(0), false));
    FbxCharacterEffector out;
    ASSERT_TRUE(mSet->CopyEffector(3, &out));
    EXPECT_TRUE(out.show);
    EXPECT_FALSE(out.translationActive);

    // Reset, and the set's end, leave no record behind.
    mSet->AssignAuxEffector(43, Node(1), 14);
    // This is the upper corner of the range: the last effector with its last slot, 14, recorded as
    // 13.
    EXPECT_TRUE(HasRecord(Node(1), Kind::eAuxEffector, 43, 13));
    mSet->Reset();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Node(i)->GetCharacterLinkCount(), 0) << i;
    {
        // Records name the character and not the set, and this second set uses the same character
        // as mSet. Since mSet was emptied just before, the counts after the block speak only for
        // the records that the destructor of this set has to remove.
        FbxCharacterControlSet scoped(*mCharacter);
        scoped.AssignFkLink(0, Link(Node(0)));
        scoped.AssignAuxEffector(0, Node(1), 1);
    }
    EXPECT_EQ(Node(0)->GetCharacterLinkCount(), 0);
    EXPECT_EQ(Node(1)->GetCharacterLinkCount(), 0);
}

TEST_F(FbxControlSetTest, ADroppedNodeLeavesOnlyThePlaceItsRecordNames) {
    using Kind = FbxCharacterLinkKind;
    // Node(0) sits in four places at once, so that dropping it from three of them can show that
    // the fourth, link 8, is left alone.
    mSet->AssignFkLink(7, Link(Node(0), "Kept"));
    mSet->AssignFkLink(8, Link(Node(0)));
    mSet->AssignEffector(9, Effector(Node(0), true));
    mSet->AssignAuxEffector(9, Node(0), 14);
    struct Case {
        Kind kind;
        int32_t id, subIndex;
    };
    // Another node in the place is not cleared.
    mSet->DropLinkedNode(Kind::eFkLink, 7, 0, *Node(1));
    EXPECT_TRUE(mSet->CopyFkLink(7, nullptr));
    // The ids and sub-indices are those of the records, so 13 names auxiliary slot 14 of effector
    // 9.
    for (const Case& c :
         {Case{Kind::eFkLink, 7, 0}, Case{Kind::eIkEffector, 9, 0}, Case{Kind::eAuxEffector, 9, 13}}) {
        // The record is taken off the node first and the set is told afterwards, so what
        // DropLinkedNode has to clear is the set's own pointer. RemoveCharacterLink gives a
        // negative value when there was no such record, so this also proves that the record
        // existed.
        ASSERT_EQ(Node(0)->RemoveCharacterLink(mCharacter, int32_t(c.kind), c.id, c.subIndex) >= 0, true);
        mSet->DropLinkedNode(c.kind, c.id, c.subIndex, *Node(0));
    }
    FbxNamedObjectRef link;
    ASSERT_TRUE(mSet->CopyFkLink(7, &link));  // the name stays
    EXPECT_EQ(link.node, nullptr);
    // An effector has no name to fall back on, so without its node it counts as unset, unlike link
    // 7, which is still held by "Kept".
    EXPECT_FALSE(mSet->CopyEffector(9, nullptr));
    FbxNode* aux = nullptr;
    EXPECT_FALSE(mSet->AuxEffectorNode(9, aux, 14));
    // The place the node still holds is untouched.
    ASSERT_TRUE(mSet->CopyFkLink(8, &link));
    EXPECT_EQ(link.node, Node(0));
}

TEST_F(FbxControlSetTest, EffectorNamesAndIds) {
    struct Case {
        int32_t id;
        const char* name;
    };
    const Case cases[] = {{0, "HipsEffector"},
                          {3, "LeftWristEffector"},
                          {15, "HeadEffector"},
                          {25, "LeftHandExtraFingerEffector"},
                          {43, "RightFootExtraFingerEffector"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(FbxCharacterControlSet::EffectorName(c.id), c.name);
        EXPECT_EQ(FbxCharacterControlSet::EffectorIdOfName(c.name), c.id);
    }
    EXPECT_EQ(FbxCharacterControlSet::EffectorName(44), nullptr);
    EXPECT_EQ(FbxCharacterControlSet::EffectorName(-1), nullptr);
    // The lookup is case sensitive: "HeadEffector" gives 15, but this spelling gives -1, the same
    // answer as for a null name.
    EXPECT_EQ(FbxCharacterControlSet::EffectorIdOfName("headeffector"), -1);
    EXPECT_EQ(FbxCharacterControlSet::EffectorIdOfName(nullptr), -1);
    std::set<std::string> distinct;
    for (int32_t id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id) {
        const char* name = FbxCharacterControlSet::EffectorName(id);
        // A std::string cannot be built from a null pointer, so this loop relies on each id below
        // kEffectorCount having a name.
        distinct.insert(name);
        EXPECT_EQ(FbxCharacterControlSet::EffectorIdOfName(name), id);
    }
    EXPECT_EQ(distinct.size(), size_t(FbxCharacterControlSet::kEffectorCount));
}

// ---------------------------------------------------------------- plugs

TEST_F(FbxControlSetTest, APlugHasAPropertyPerCarriedLinkAndPerEffector) {
    FbxControlSetPlug* plug = FbxControlSetPlug::Create(mManager, "Rig");
    ASSERT_NE(plug, nullptr);
    // The declared ones first.
    FbxPropertyRef first = plug->RootProperty().GetFirstChild();
    EXPECT_STREQ(first.GetNameText(), "UseAxis");
    EXPECT_STREQ(first.GetNextSibling().GetNameText(), "ControlSetType");
    EXPECT_STREQ(first.GetNextSibling().GetNextSibling().GetNameText(), "Character");
    bool useAxis = false;
    plug->UseAxis().GetValueTyped(&useAxis, FbxValueType::Bool);
    EXPECT_TRUE(useAxis);
    // The enum positions match the values of FbxControlSetType: item 2, "IK Only", is what a plug
    // holding 2 gives as eIkOnly when a set reads it.
    ASSERT_EQ(plug->ControlSetType().GetEnumCount(), 3);
    EXPECT_STREQ(plug->ControlSetType().GetEnumItem(1), "FK IK");
    EXPECT_STREQ(plug->ControlSetType().GetEnumItem(2), "IK Only");

    // There are 241 link ids but 221 link properties, so 20 ids have no place in a plug. A
    // property's index is therefore not its link id; the user tag has to be used for that.
    EXPECT_EQ(plug->LinkPropertyCount(), 221);
    EXPECT_EQ(plug->EffectorPropertyCount(), FbxCharacterControlSet::kEffectorCount);
    struct Case {
        const char* name;
        int32_t tag;  // 0: no such property
    };
    // A tag is 1000 plus the id, so "Reference", link 67, has 1067 and "HeadEffector", effector
    // 15, has 1015. Links and effectors share this numbering: "Hips" and "HipsEffector" both carry
    // 1000, so a tag identifies a property only within its own group.
    const Case cases[] = {{"Hips", 1000},
                          {"Reference", 1067},
                          {"LeftFloorContact", 1068},
                          {"RightFloorContact", 1069},
                          {"LeftFingerBase", 1098},
                          {"LeafRightForeArmRoll5", 1240},
                          {"HipsTranslation", 0},
                          {"Props0", 0},
                          {"Props4", 0},
                          {"GameModeParentLeftHipRoll", 0},
                          {"GameModeParentRightElbowRoll", 0},
                          {"LeftHandFloorContact", 0},
                          {"RightHandFloorContact", 0},
                          {"HeadEffector", 1015}};
    for (const Case& c : cases) {
        const FbxPropertyRef property = plug->RootProperty().FindChildByName(c.name, FbxNameMatch::eExact);
        EXPECT_EQ(property.IsValid(), c.tag != 0) << c.name;
        if (c.tag) {
            EXPECT_EQ(property.GetUserTag(), c.tag) << c.name;
        }
    }
    // Link properties in id order, effector properties by effector id.
    for (int32_t i = 1; i < plug->LinkPropertyCount(); ++i)
        EXPECT_LT(plug->LinkPropertyAt(i - 1).GetUserTag(), plug->LinkPropertyAt(i).GetUserTag());
    // Effectors have no gaps, so index, id and tag line up: property 3 is "LeftWristEffector" with
    // tag 1003.
    for (int32_t i = 0; i < plug->EffectorPropertyCount(); ++i) {
        EXPECT_STREQ(plug->EffectorPropertyAt(i).GetNameText(), FbxCharacterControlSet::EffectorName(i));
        EXPECT_EQ(plug->EffectorPropertyAt(i).GetUserTag(), 1000 + i);
    }
    // An index one past the end gives an invalid reference, which callers can test with IsValid.
    EXPECT_FALSE(plug->LinkPropertyAt(221).IsValid());
    FbxTextList flags;
    plug->ListTypeFlags(flags);
    ASSERT_GE(flags.Count(), 1);
    EXPECT_STREQ(flags.TextAt(flags.Count() - 1), "ControlSetPlug");
}

TEST_F(FbxControlSetTest, FromPlugTakesSettingsLinksAndEffectorsInSourceOrder) {
    FbxControlSetPlug* plug = FbxControlSetPlug::Create(mManager, "Rig");
    const FbxPropertyRef wrist =
        plug->RootProperty().FindChildByName("LeftWristEffector", FbxNameMatch::eExact);
    // The order of connection decides the roles: the first source becomes the effector's node, and
    // the following ones fill auxiliary slots 1 and 2.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(wrist.ConnectSourceObject(Node(i), 0));
    const FbxPropertyRef hand = plug->RootProperty().FindChildByName("LeftHand", FbxNameMatch::eExact);
    ASSERT_TRUE(hand.ConnectSourceObject(Node(0), 0));
    const int32_t ikOnly = 2;
    const bool noAxis = false;
    plug->ControlSetType().SetValueTyped(&ikOnly, FbxValueType::Enum, false);
    plug->UseAxis().SetValueTyped(&noAxis, FbxValueType::Bool, false);
    // What the set held before goes: a link the plug has no source for is cleared.
    mSet->AssignFkLink(1, Link(Node(2)));
    mSet->SetLockTransform(true);
    mSet->SetLockPick(true);

    mSet->FromPlug(*plug);
    EXPECT_EQ(mSet->ControlSetType(), FbxControlSetType::eIkOnly);
    EXPECT_FALSE(mSet->UseAxis());
    // Both locks were switched on before the call and come back off, so reading a plug does not
    // preserve them.
    EXPECT_FALSE(mSet->LockTransform() || mSet->LockPick());
    EXPECT_FALSE(mSet->CopyFkLink(1, nullptr));
    FbxNamedObjectRef link;
    ASSERT_TRUE(mSet->CopyFkLink(14, &link));  // "LeftHand"
    EXPECT_EQ(link.node, Node(0));
    FbxCharacterEffector effector;
    ASSERT_TRUE(mSet->CopyEffector(3, &effector));
    EXPECT_EQ(effector.node, Node(0));
    EXPECT_TRUE(effector.show);
    // By default effector 3 has translation and its candidate switch on. After reading a plug all
    // four are off, because the effector is built from its source node and does not keep the
    // default switches. A caller that needs them has to set them again.
    EXPECT_FALSE(effector.translationActive || effector.rotationActive ||
                 effector.candidateTranslationActive || effector.candidateRotationActive);
    FbxNode* aux = nullptr;
    ASSERT_TRUE(mSet->AuxEffectorNode(3, aux, 1));
    EXPECT_EQ(aux, Node(1));
    ASSERT_TRUE(mSet->AuxEffectorNode(3, aux, 2));
    EXPECT_EQ(aux, Node(2));
    EXPECT_FALSE(mSet->AuxEffectorNode(3, aux, 3));
}

TEST_F(FbxControlSetTest, ASetCarriedThroughAPlugComesBackWithItsNodes) {
    mSet->SetControlSetType(FbxControlSetType::eFkIk);
    mSet->SetUseAxis(false);
    mSet->AssignFkLink(0, Link(Node(0)));
    mSet->AssignFkLink(67, Link(Node(1)));
    // A plug carries a link as a source connected to a property, so a link without a node has
    // nothing to connect, and its name is lost on the trip.
    mSet->AssignFkLink(5, Link(nullptr, "OnlyAName"));
    mSet->AssignFkLink(71, Link(Node(2)));  // "Props0": no plug property
    mSet->AssignEffector(0, Effector(Node(0), true));
    mSet->AssignEffector(43, Effector(Node(1), true));
    mSet->AssignAuxEffector(43, Node(2), 1);
    mSet->AssignAuxEffector(43, Node(0), 14);

    FbxControlSetPlug* plug = FbxControlSetPlug::Create(mManager, "Rig");
    mSet->ToPlug(*plug);
    // A local set ends with the test body, before TearDown destroys the manager, so its nodes
    // still exist when it lets go of them.
    FbxCharacterControlSet back(*mCharacter);
    back.FromPlug(*plug);

    EXPECT_EQ(back.ControlSetType(), FbxControlSetType::eFkIk);
    EXPECT_FALSE(back.UseAxis());
    struct LinkCase {
        int32_t id;
        FbxNode* node;  // null: not set after the trip
    };
    for (const LinkCase& c : {LinkCase{0, Node(0)}, LinkCase{67, Node(1)}, LinkCase{5, nullptr},
                              LinkCase{71, nullptr}, LinkCase{1, nullptr}}) {
        FbxNamedObjectRef link;
        EXPECT_EQ(back.CopyFkLink(c.id, &link), c.node != nullptr) << c.id;
        if (c.node) {
            EXPECT_EQ(link.node, c.node) << c.id;
        }
    }
    FbxCharacterEffector effector;
    ASSERT_TRUE(back.CopyEffector(43, &effector));
    // The sources of this property are Node(1), Node(2) and Node(0): the effector's node, then
    // slot 1, then slot 14. Empty slots leave no mark in that list, which is why the original slot
    // numbers cannot be recovered.
    EXPECT_EQ(effector.node, Node(1));
    // Auxiliary slots come back packed in source order: slot 14 follows slot 1.
    FbxNode* aux = nullptr;
    ASSERT_TRUE(back.AuxEffectorNode(43, aux, 1));
    EXPECT_EQ(aux, Node(2));
    ASSERT_TRUE(back.AuxEffectorNode(43, aux, 2));
    EXPECT_EQ(aux, Node(0));
    EXPECT_FALSE(back.CopyEffector(1, nullptr));

    // A second ToPlug replaces the plug's sources rather than adding to them.
    mSet->Reset();
    // The set is empty now, so ToPlug has to disconnect the nodes left by the first call even
    // where it has nothing new to connect.
    mSet->ToPlug(*plug);
    for (int32_t i = 0; i < plug->LinkPropertyCount(); ++i)
        EXPECT_EQ(plug->LinkPropertyAt(i).GetSourceCount(), 0) << plug->LinkPropertyAt(i).GetNameText();
    for (int32_t i = 0; i < plug->EffectorPropertyCount(); ++i)
        EXPECT_EQ(plug->EffectorPropertyAt(i).GetSourceCount(), 0);
}

TEST_F(FbxControlSetTest, TheSceneMakesAndListsPlugs) {
    FbxScene* scene = FbxScene::Create(mManager, "");
    // The return value is the new plug's index in the scene, and the same index is then good for
    // GetControlSetPlug.
    EXPECT_EQ(scene->CreateControlSetPlug("First"), 0);
    EXPECT_EQ(scene->CreateControlSetPlug("Second"), 1);
    ASSERT_EQ(scene->GetControlSetPlugCount(), 2);
    EXPECT_TRUE(scene->GetControlSetPlug(1)->IsA(FbxControlSetPlug::ClassId));
    EXPECT_STREQ(scene->GetControlSetPlug(1)->GetName(), "Second");
    // Creating by class name shows that the class is registered with the manager, without calling
    // its own Create.
    const FbxObject* byName =
        mManager->CreateObjectOfClass(FbxObjectManager::FindClassByName("FbxControlSetPlug"), "X");
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->IsA(FbxControlSetPlug::ClassId));
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("ControlSetPlug", "ControlSetPlug"),
              FbxControlSetPlug::ClassId);
    // CreateIn needs a container: a null one gives no plug, while a scene becomes the first
    // destination object of the new plug.
    EXPECT_EQ(FbxControlSetPlug::CreateIn(nullptr, "None"), nullptr);
    EXPECT_EQ(FbxControlSetPlug::CreateIn(scene, "In")->GetDestinationObject(0), scene);
}

}  // namespace
}  // namespace vuvuvu
