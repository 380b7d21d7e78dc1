// Characters, character poses, bind and rest poses, constraints and control-set plugs
// of FBX 7 files, read whole from the fixture writer's files (fbxrigging7.py) in every
// form it writes them, and the reads the legacy readers share driven on their own.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FbxObjectRecordTestSupport.h"
#include "tests/fileio/FbxPoseSceneOptionsSupport.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/internal/FbxPoseSceneImport.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxCharacterPose.h"
#include "vuvuvu/rigging/FbxConstraintKinds.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::fbx7_rigging_test {

using testing::FixturePath;
using testing::PoseOptionValues;
using testing::SetPoseOptionPattern;

// Turned off by one test, which does so before ReadScene so that the option is in place when the
// read options are taken.
constexpr char kConstraintOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Constraint";

// Every form the writer gives, with the version it stores.
struct RigForm {
    // Also the source of the test name for each parameter, so the entries have to differ.
    const char* file;
    // The expectations branch on this: up to 7200 characters are upgraded, from 7300 character
    // poses hold their nodes in place, and up to 7400 constrained object links are turned round.
    int32_t version;
};
constexpr RigForm kRigForms[] = {{"rig7_7400.fbx", 7400},
                                 {"rig7_7500.fbx", 7500},
                                 {"rig7_ascii_7400.fbx", 7400},
                                 {"rig7_7200.fbx", 7200},
                                 {"rig7_ascii_7200.fbx", 7200}};

// The numbers fbxrigging7.py writes.
constexpr double kBindHips[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
// Sixteen values row by row, the same order RowsOf gives, with 9, 8, 7 in the last row. The round
// trip test writes this matrix as well.
constexpr double kRestHips[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 9, 8, 7, 1};
// The version "Hero" has in the fixtures, expected back unchanged wherever no upgrade takes place.
constexpr int32_t kCharacterVersion = 100;
// The time protocol of the embedded document. It has to differ from that of a new scene, or the
// test that it was not read would prove nothing.
constexpr int32_t kEmbeddedTimeFormat = 2;

using Rows = std::vector<double>;

// Flattening row by row lets a whole matrix be compared with one EXPECT_EQ. The comparison is
// exact, which suits the small whole numbers used here.
Rows RowsOf(const FbxAffineMatrix& matrix) {
    Rows out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.push_back(matrix.ElementAt(r, c));
    return out;
}

Rows Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The fourth component is left out of the comparison.
void ExpectVector(const FbxVec4& actual, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(actual.X(), x);
    EXPECT_DOUBLE_EQ(actual.Y(), y);
    EXPECT_DOUBLE_EQ(actual.Z(), z);
}

// A linear search in connection order, so the first object of that name wins; null when there is
// none. Callers cast the result without a further test and rely on the class given here to make
// that valid.
FbxObject* SourceNamed(const FbxObject& container, FbxClassHandle objectClass, const char* name) {
    for (int32_t i = 0; i < FbxCountSourcesOfClass(container, objectClass); ++i) {
        FbxObject* object = FbxSourceOfClassAt(container, objectClass, i);
        if (object && std::strcmp(object->GetName(), name) == 0) return object;
    }
    return nullptr;
}

// Looks only among the direct children of the root and takes the name as one piece, dots included,
// as in "Hand.Offset R".
FbxPropertyRef Property(const FbxObject& object, const char* name) {
    return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
}

// The fourth component is fixed at 0, in keeping with ExpectVector, which compares only three.
FbxVec4 VectorOf(const FbxPropertyRef& property) {
    double values[3] = {};
    property.GetValueTyped(values, FbxValueType::Vector);
    return FbxVec4(values[0], values[1], values[2], 0.0);
}

// Starts as false, so an expected true has to come from the property itself.
bool BoolOf(const FbxPropertyRef& property) {
    bool value = false;
    property.GetValueTyped(&value, FbxValueType::Bool);
    return value;
}

// Each TEST_P below runs once per entry of kRigForms. The record helpers of the base class remain
// available, so a test can read the whole file or one record alone.
class FbxFileReaderV7RiggingTest : public testing::FbxObjectRecordTest,
                                   public ::testing::WithParamInterface<RigForm> {
protected:
    // The whole file read into the scene, as the importer reads it.
    void ReadScene() {
        // Opening, taking the options and reading have to follow in this order, and a test that
        // changes mSettings does so before calling this. A failed step leaves this helper only,
        // not the test.
        ASSERT_TRUE(mReader->FileOpenWithFlags(FixturePath(GetParam().file).c_str(), eFbxOpenPlain));
        ASSERT_TRUE(mReader->GetReadOptions(true));
        ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    }

    // Null when the scene has no such character. The class passed to SourceNamed is what makes the
    // cast valid, here and in the two lookups below.
    FbxCharacter* Character(const char* name) const {
        return static_cast<FbxCharacter*>(SourceNamed(*mScene, FbxCharacter::ClassId, name));
    }
    FbxPose* Pose(const char* name) const {
        return static_cast<FbxPose*>(SourceNamed(*mScene, FbxPose::ClassId, name));
    }
    FbxNode* Node(const char* name) const {
        return static_cast<FbxNode*>(SourceNamed(*mScene, FbxNode::ClassId, name));
    }
    // True for 7400 and 7500 and false for 7200; no form lies between, so the two character pose
    // tests that depend on it split the list without overlap.
    bool Inline() const { return GetParam().version >= 7300; }
};

TEST_P(FbxFileReaderV7RiggingTest, CharacterLinksByNameByPositionAndTheirBlocks) {
    ReadScene();
    // "Hero" and "Plain", the two characters examined below.
    EXPECT_EQ(mScene->GetCharacterCount(), 2);
    FbxCharacter* hero = Character("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(BoolOf(Property(*hero, "LockXForm")));
    EXPECT_FALSE(BoolOf(Property(*hero, "LockPick")));

    // A named link is found in whichever group holds its part; an unknown one is lost.
    struct NamedLink {
        FbxCharacterLinkId id;
        const char* name;
    };
    const NamedLink named[] = {{kFbxCharacterReferenceLink, "Ground"}, {37, "ThumbInSpine"}, {0, "Pelvis"}};
    for (const NamedLink& link : named) {
        SCOPED_TRACE(link.name);
        // The name given to a link in the file ends up as the template name of the record at that
        // link's id.
        EXPECT_STREQ(hero->LinkRecordAt(link.id)->templateName.Text(), link.name);
    }
    // A lost link could have landed on a wrong part, so all ids are searched and not just the
    // likely one.
    for (FbxCharacterLinkId id = 0; id < kFbxCharacterLinkCount; ++id) {
        EXPECT_STRNE(hero->LinkRecordAt(id)->templateName.Text(), "Lost") << id;
    }

    const FbxCharacterLink& reference = *hero->LinkRecordAt(kFbxCharacterReferenceLink);
    ExpectVector(reference.translationOffset, 1.5, 0.0, 0.0);
    ExpectVector(reference.scaleOffset, 1.0, 1.0, 2.0);  // absent values scale by 1
    ASSERT_TRUE(reference.hasRotationSpace);
    ExpectVector(reference.preRotation, 10.0, 20.0, 30.0);
    EXPECT_DOUBLE_EQ(reference.axisLength, 9.0);
    EXPECT_EQ(reference.rotationOrder, 2);
    const FbxTransformLimits& limits = reference.rotationLimits;
    EXPECT_TRUE(limits.IsMinXActive());
    EXPECT_FALSE(limits.IsMinYActive());
    EXPECT_TRUE(limits.IsMaxZActive());
    // The vectors are stored whole whichever switches are on: the Y minimum is inactive above, yet
    // its value 2 is there.
    ExpectVector(limits.MinVector(), 1.0, 2.0, 3.0);
    ExpectVector(limits.MaxVector(), 1.0, 2.0, 3.0);  // "MAX" absent: the minimum repeated

    const FbxCharacterLink& hips = *hero->LinkRecordAt(0);
    // With both ends given, the maximum is its own and no copy of the minimum.
    ExpectVector(hips.rotationLimits.MinVector(), 4.0, 5.0, 6.0);
    ExpectVector(hips.rotationLimits.MaxVector(), 7.0, 8.0, 9.0);
    // An empty rotation space still sets the flag; a link without one clears it.
    EXPECT_TRUE(hero->LinkRecordAt(68)->hasRotationSpace);
    EXPECT_FALSE(hero->LinkRecordAt(37)->hasRotationSpace);

    // Unnamed links fill the group in table order; the tenth is past its nine parts.
    FbxCharacter* plain = Character("Plain");
    ASSERT_NE(plain, nullptr);
    for (int32_t i = 0; i < FbxCharacter::GroupNodeCount(FbxCharacterNodeGroup::eSpine); ++i) {
        // The group's table turns a position into a link id. Position 0 must hold "Spine1" and
        // position 8 "Spine9", hence the i + 1 in the name.
        const FbxCharacterLinkId id = FbxCharacter::GroupNodeId(FbxCharacterNodeGroup::eSpine, i);
        EXPECT_EQ(std::string(plain->LinkRecordAt(id)->templateName.Text()), "Spine" + std::to_string(i + 1));
    }
    for (FbxCharacterLinkId id = 0; id < kFbxCharacterLinkCount; ++id) {
        EXPECT_STRNE(plain->LinkRecordAt(id)->templateName.Text(), "Tenth") << id;
    }
}

TEST_P(FbxFileReaderV7RiggingTest, CharactersOfFilesUpTo72AreUpgraded) {
    ReadScene();
    // Holds for the two 7200 forms alone. There both characters reach FbxCharacter::kVersion;
    // elsewhere "Hero" stays at 100 and "Plain" at 0.
    const bool upgraded = GetParam().version <= 7200;
    EXPECT_EQ(Character("Hero")->Version(), upgraded ? FbxCharacter::kVersion : kCharacterVersion);
    EXPECT_EQ(Character("Plain")->Version(), upgraded ? FbxCharacter::kVersion : 0);
}

TEST_P(FbxFileReaderV7RiggingTest, CharacterPoseOfNodesAndCharacterFrom73) {
    // The skip leaves the test body, so nothing is read for the 7200 forms. The test for poses
    // before 7.3 has the opposite condition.
    if (!Inline()) GTEST_SKIP() << "an embedded document before 7.3";
    ReadScene();
    // "Bare" has no "PoseScene" and is dropped.
    ASSERT_EQ(mScene->GetCharacterPoseCount(), 1);
    auto* pose = dynamic_cast<FbxCharacterPose*>(mScene->GetCharacterPose(0));
    ASSERT_NE(pose, nullptr);
    EXPECT_STREQ(pose->GetName(), "Stance");
    FbxScene* poseScene = pose->PoseScene();
    ASSERT_NE(poseScene, nullptr);
    // The file claims 99 nodes and holds four.
    EXPECT_EQ(FbxCountSourcesOfClass(*poseScene, FbxNode::ClassId), 5);  // with the root
    // Searches the pose's own scene. The fixture's Node() would search mScene, which is a
    // different one.
    auto node = [&](const char* name) {
        return static_cast<FbxNode*>(SourceNamed(*poseScene, FbxNode::ClassId, name));
    };
    ASSERT_NE(node("PHips"), nullptr);
    EXPECT_EQ(node("PHips")->GetParent(), poseScene->GetRootNode());
    EXPECT_EQ(node("PKnee")->GetParent(), node("PHips"));
    EXPECT_EQ(node("PEarly")->GetParent(), nullptr);  // its parent comes later
    // Sits under the root, in contrast to "PEarly", whose parent had not been made yet when it was
    // read and which is left with none.
    EXPECT_EQ(node("PLate")->GetParent(), poseScene->GetRootNode());

    FbxNode& hips = *node("PHips");
    ExpectVector(VectorOf(hips.LclTranslation), 1.0, 2.0, 3.0);
    ExpectVector(VectorOf(hips.LclRotation), 0.0, 90.0, 0.0);
    ExpectVector(VectorOf(hips.LclScaling), 1.0, 1.0, 1.0);  // two numbers of three: kept
    EXPECT_TRUE(hips.LclTranslation.TestFlag(0x2));
    EXPECT_TRUE(hips.LclTranslation.TestFlag(0x4));
    EXPECT_FALSE(hips.LclTranslation.TestFlag(0x20));
    EXPECT_TRUE(hips.LclRotation.TestFlag(0x20));
    EXPECT_FALSE(hips.LclRotation.TestFlag(0x4));
    // Scaling keeps its old value because its record is a number short, and bit 0x2 is clear on it
    // too.
    EXPECT_FALSE(hips.LclScaling.TestFlag(0x2));

    // The pose carries a character of its own, with its links and properties filled in from the
    // pose record.
    FbxCharacter* character = pose->PoseCharacter();
    ASSERT_NE(character, nullptr);
    EXPECT_STREQ(character->LinkRecordAt(kFbxCharacterReferenceLink)->templateName.Text(), "PoseGround");
    EXPECT_TRUE(BoolOf(Property(*character, "LockPick")));
}

TEST_P(FbxFileReaderV7RiggingTest, CharacterPoseBefore73ImportsItsDocumentWithTheOptionsOff) {
    if (Inline()) GTEST_SKIP() << "nodes in place from 7.3";
    // The option values are captured before the read and compared after it. Importing the embedded
    // document changes them for a time, and the caller's settings must come back as they were.
    const std::vector<bool> before = SetPoseOptionPattern(*mSettings, false);
    ReadScene();
    EXPECT_EQ(PoseOptionValues(*mSettings), before);
    ASSERT_EQ(mScene->GetCharacterPoseCount(), 1);
    auto* pose = dynamic_cast<FbxCharacterPose*>(mScene->GetCharacterPose(0));
    ASSERT_NE(pose, nullptr);
    ASSERT_NE(pose->PoseScene(), nullptr);
    // The document's settings were not read: "Global_Settings" was off meanwhile.
    FbxScene* fresh = FbxScene::Create(mManager, "fresh");
    // A precondition of the test: a new scene must not already have the embedded document's value,
    // or the equality below would hold even if the settings had been read.
    ASSERT_NE(fresh->GetGlobalSettings()->GetTimeProtocol(), kEmbeddedTimeFormat);
    EXPECT_EQ(pose->PoseScene()->GetGlobalSettings()->GetTimeProtocol(),
              fresh->GetGlobalSettings()->GetTimeProtocol());
    // The field file must have left embedded mode once the nested import is over.
    EXPECT_FALSE(mReader->GetFieldFile()->IsEmbeddedSceneMode());
}

// A refused nested import (the nesting already at its limit) fails the pose and
// still gives every option and the file's mode back.
TEST_P(FbxFileReaderV7RiggingTest, ARefusedEmbeddedImportGivesTheOptionsBack) {
    if (Inline()) GTEST_SKIP() << "nodes in place from 7.3";
    // Only the section is opened here; the pose record is then read alone, so the reader's own
    // answer can be seen.
    ASSERT_TRUE(OpenSection(GetParam().file));
    const std::vector<bool> before = SetPoseOptionPattern(*mSettings, false);
    // Depth 0 is the control case, where the import goes through. At kMaxEmbeddedImportDepth it
    // must be refused, and the checks on options, depth and mode are the same for both.
    for (const int32_t depth : {0, FbxImporter::kMaxEmbeddedImportDepth}) {
        SCOPED_TRACE(depth);
        // Setting the depth by hand reaches the limit without a file that is really nested that
        // deep.
        FbxFieldReadProtocol::SetEmbeddedImportDepth(File(), depth);
        FbxScene* scene = FbxScene::Create(mManager, "");
        const int32_t index = scene->CreateCharacterPose("Stance");
        auto* pose = dynamic_cast<FbxCharacterPose*>(scene->GetCharacterPose(index));
        ASSERT_NE(pose, nullptr);
        bool read = false;
        // Two answers are kept apart: AtRecord must find the record in both passes, while the
        // reader's own answer is true only at depth 0.
        EXPECT_TRUE(AtRecord("Pose", "Stance", [&] { read = mReader->ReadCharacterPose(*pose); }));
        EXPECT_EQ(read, depth == 0);
        EXPECT_EQ(PoseOptionValues(*mSettings), before);
        // The import has to give back the nesting level it took, whether it succeeded or not;
        // otherwise later imports would reach the limit too early.
        EXPECT_EQ(File().EmbeddedImportDepth(), depth);
        EXPECT_FALSE(File().IsEmbeddedSceneMode());
    }
}

TEST_P(FbxFileReaderV7RiggingTest, BindAndRestPosesByNodeId) {
    ReadScene();
    EXPECT_EQ(mScene->GetPoseCount(), 2);  // "OddPose" makes none
    EXPECT_EQ(Pose("Odd"), nullptr);
    // One expected pose entry. Nodes are named here for readability and resolved through Node(),
    // while the file refers to them by id.
    struct Entry {
        const char* node;
        Rows matrix;
        bool local;
    };
    // A matrix with only 12 values is filled up with zeros. The last row becomes 0, 0, 0, 0 in
    // place of 5, 6, 7, 1; it is not completed from an identity matrix.
    Rows shortMatrix(kBindHips, kBindHips + 12);
    shortMatrix.resize(16, 0.0);
    const struct {
        const char* pose;
        bool bind;
        std::vector<Entry> entries;
    } cases[] = {
        // Claims 2^31 - 1 entries; "Local" of a bind pose is ignored; the unknown id adds nothing.
        {"Bind",
         true,
         {{"Hips", Rows(kBindHips, kBindHips + 16), false},
          {"Knee", Identity(), false},
          {"Spine", shortMatrix, false}}},
        // A matrix past 16 values is cut, an empty one is zero; a character is no node.
        {"Rest", false, {{"Hips", Rows(kRestHips, kRestHips + 16), true}, {"Knee", Rows(16, 0.0), false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pose);
        FbxPose* pose = Pose(c.pose);
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(pose->IsBindPose(), c.bind);
        // Fatal, because the loop below indexes the expected entries by the pose's own count.
        ASSERT_EQ(pose->EntryCount(), int32_t(c.entries.size()));
        for (int32_t i = 0; i < pose->EntryCount(); ++i) {
            SCOPED_TRACE(c.entries[i].node);
            // Compares pointers, so the entry must refer to the node in the scene and not to
            // another object of the same name.
            EXPECT_EQ(pose->NodeAt(i), Node(c.entries[i].node));
            EXPECT_EQ(RowsOf(pose->GetMatrix(i)), c.entries[i].matrix);
            EXPECT_EQ(pose->IsLocalMatrix(i), c.entries[i].local);
        }
    }
}

TEST_P(FbxFileReaderV7RiggingTest, ParentConstraintOffsetsOfTheFirstSourceAtVersion101) {
    ReadScene();
    FbxObject* parent101 = SourceNamed(*mScene, FbxConstraint::ClassId, "Parent101");
    FbxObject* parent102 = SourceNamed(*mScene, FbxConstraint::ClassId, "Parent102");
    ASSERT_NE(parent101, nullptr);
    ASSERT_NE(parent102, nullptr);
    EXPECT_TRUE(parent101->IsA(FbxConstraintParent::ClassId));
    // The rows pin down where the offsets end up. In the version 101 constraint "Hand", the first
    // source, has (10, 20, 30) and (1, 2, 3), while "Knee" and "Foot" hold other values.
    // "Parent102" has (1, 1, 1) and (2, 2, 2) for "Hand".
    const struct {
        const FbxObject* constraint;
        const char* property;
        double x, y, z;
    } cases[] = {
        {parent101, "Hand.Offset R", 10, 20, 30}, {parent101, "Hand.Offset T", 1, 2, 3},
        {parent101, "Knee.Offset R", 3, 3, 3},    {parent101, "Knee.Offset T", 4, 4, 4},
        {parent101, "Foot.Offset R2", 7, 7, 7},   {parent102, "Hand.Offset R", 1, 1, 1},
        {parent102, "Hand.Offset T", 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.constraint->GetName()) + " " + c.property);
        ExpectVector(VectorOf(Property(*c.constraint, c.property)), c.x, c.y, c.z);
    }
}

// Files up to 7.4 link the constrained object with the property as the source; the
// read turns it round. 7.5 files link it the right way and are left alone.
TEST_P(FbxFileReaderV7RiggingTest, ConstrainedObjectLinksTurnedForFilesUpTo74) {
    ReadScene();
    FbxObject* position = SourceNamed(*mScene, FbxConstraint::ClassId, "Pos");
    ASSERT_NE(position, nullptr);
    const FbxPropertyRef constrained = Property(*position, "Constrained Object");
    ASSERT_TRUE(constrained.IsValid());
    FbxNode* knee = Node("Knee");
    // Both directions are checked, so the link must have been turned and not merely added a second
    // time the other way round. For 7400 the node is the property's source and no destination
    // remains; for 7500 it is the reverse.
    if (GetParam().version <= 7400) {
        EXPECT_EQ(constrained.GetSourceAt(0), knee);
        EXPECT_EQ(constrained.GetDestinationCount(), 0);
    } else {
        EXPECT_EQ(constrained.GetDestinationAt(0), knee);
        EXPECT_EQ(constrained.GetSourceCount(), 0);
    }
}

TEST_P(FbxFileReaderV7RiggingTest, TheConstraintOptionOffDropsConstraintsButNotCharacters) {
    mSettings->SetBoolOption(kConstraintOption, false);
    ReadScene();
    // Characters are counted under the constraint class too, so the count stays at 2 and does not
    // fall to 0 when the option is off.
    EXPECT_EQ(FbxCountSourcesOfClass(*mScene, FbxConstraint::ClassId), 2);  // the two characters
    EXPECT_EQ(SourceNamed(*mScene, FbxConstraint::ClassId, "Pos"), nullptr);
    EXPECT_NE(Character("Hero"), nullptr);
}

TEST_P(FbxFileReaderV7RiggingTest, ControlSetPlugOfItsSubtypeOnly) {
    ReadScene();
    ASSERT_EQ(mScene->GetControlSetPlugCount(), 1);
    FbxObject* plug = mScene->GetControlSetPlug(0);
    EXPECT_STREQ(plug->GetName(), "Rig");
    // The scene and the reader's id table must hold the same object, not two copies.
    EXPECT_EQ(mReader->FindObjectById(500), plug);
    EXPECT_EQ(mReader->FindObjectById(501), nullptr);
    EXPECT_FALSE(BoolOf(static_cast<FbxControlSetPlug*>(plug)->UseAxis()));
}

// ---------------------------------------------------------------- round trip

// A character, a bind pose and a character pose written through the library's own
// field-file writer, read back through the whole read.
class FbxRiggingRoundTripTest : public testing::FbxReaderV7Test {
protected:
    // The version also picks the record width in Write(), and the name keeps the scratch files of
    // the three forms apart.
    struct WriteForm {
        const char* name;
        int32_t version;
        bool binary;
    };

    // Writes the three leading values in the order id, name, subtype and leaves the block open for
    // the caller's fields. Each call needs one matching End().
    static void BeginRecord(FbxFieldFile& file, const char* type, int64_t id, const char* name,
                            const char* subtype) {
        file.BeginWriteField(type);
        file.WriteInt64Value(id);
        file.WriteStringValue(name);
        file.WriteStringValue(subtype);
        file.BeginWriteBlock();
    }
    // Without a value the field consists of its block alone. With one, as in "LINK" with "Spine2",
    // the value has to be written before the block begins.
    static void BeginBlock(FbxFieldFile& file, const char* name, const char* value = nullptr) {
        file.BeginWriteField(name);
        if (value) file.WriteStringValue(value);
        file.BeginWriteBlock();
    }
    // Closes the innermost open block and then the field around it; the reverse order would end a
    // field whose block is still open.
    static void End(FbxFieldFile& file) {
        file.EndWriteBlock();
        file.EndWriteField();
    }

    std::string Write(const WriteForm& form) {
        FbxErrorState status;
        // 7500 is written with wide records and 7400 with narrow ones, so the forms cover both
        // widths.
        FbxFieldFile file(form.version >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow, status);
        // Set before the file is created, so the whole file is written in this mode.
        file.SetVersion7Mode(true);
        const std::string path = testing::ScratchPath(std::string("rig7_written_") + form.name + ".fbx");
        EXPECT_TRUE(file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, form.version,
                                            form.binary, false, nullptr));
        BeginBlock(file, "Definitions");
        for (const char* type : {"Model", "Pose", "Constraint"}) {
            file.BeginWriteField("ObjectType");
            file.WriteStringValue(type);
            file.EndWriteField();
        }
        End(file);
        BeginBlock(file, "Objects");
        // The ids 7 to 10 tie the records together: the bind pose names node 7, and the test later
        // looks up 7, 8 and 9.
        BeginRecord(file, "Model", 7, "Model::Hips", "Null");
        End(file);
        BeginRecord(file, "Constraint", 8, "Character::Hero", "Character");
        // Read back as 101 in the three forms, since none is old enough for characters to be
        // upgraded.
        file.WriteIntField("Version", 101);
        // Numbers stored with other types than the reader expects: integers for the
        // doubles, a double for a switch.
        BeginBlock(file, "REFERENCE");
        file.WriteIntField("TOFFSETX", 3);
        // Only the Y scale is written. The test expects (1, 2, 1), so an absent component has to
        // stay at 1 and not become 0.
        file.WriteIntField("SOFFSETY", 2);
        BeginBlock(file, "ROTATIONSPACE");
        file.BeginWriteField("PRE");
        for (const int32_t value : {7, 8, 9}) file.WriteIntValue(value);
        file.EndWriteField();
        file.WriteIntField("AXISLEN", 12);
        file.WriteDoubleField("XMINENABLE", 1.0);
        file.BeginWriteField("MAX");
        for (const int32_t value : {4, 5, 6}) file.WriteIntValue(value);
        file.EndWriteField();
        End(file);
        End(file);
        BeginBlock(file, "LEFTFOOT");
        // "Spine2" is placed inside "LEFTFOOT" on purpose: the link has to be found by its name,
        // whatever group block it stands in.
        BeginBlock(file, "LINK", "Spine2");  // a part of another group
        file.WriteStringField("NAME", "Back");
        file.WriteDoubleField("ROFFSETY", 45.0);
        BeginBlock(file, "ROTATIONSPACE");
        file.WriteIntField("YMAXENABLE", 1);
        // Only the minimum is written here. The read repeats it as the maximum, so (-1, -2, -3) is
        // expected from MaxVector().
        file.BeginWriteField("MIN");
        for (const double value : {-1.0, -2.0, -3.0}) file.WriteDoubleValue(value);
        file.EndWriteField();
        // The four calls close, from the inside out, the rotation space, the link, the "LEFTFOOT"
        // group and the character record.
        End(file);
        End(file);
        End(file);
        End(file);
        BeginRecord(file, "Pose", 9, "Pose::Bind", "BindPose");
        file.WriteIntField("NbPoseNodes", 1);
        BeginBlock(file, "PoseNode");
        file.BeginWriteField("Node");
        // Written as a 64-bit id because the bind pose refers to its node by id. The character
        // pose below uses names.
        file.WriteInt64Value(7);
        file.EndWriteField();
        file.BeginWriteField("Matrix");
        file.WriteDoubleArrayValue(16, kRestHips);
        file.EndWriteField();
        End(file);
        End(file);
        BeginRecord(file, "Pose", 10, "Pose::Stance", "CharacterPose");
        BeginBlock(file, "PoseScene");
        file.WriteIntField("NbPoseNodes", 1);
        BeginBlock(file, "PoseNode");
        file.WriteStringField("Node", "Posed");
        // Names the root of the pose scene, so the node must be found directly under that root
        // after the read.
        file.WriteStringField("Parent", "RootNode");
        file.BeginWriteField("P");
        // A property record: four strings come first, then the three numbers of the value, in the
        // order the reader takes them.
        for (const char* text : {"Lcl Translation", "Lcl Translation", "", "A"}) file.WriteStringValue(text);
        for (const double value : {4.0, 5.0, 6.0}) file.WriteDoubleValue(value);
        file.EndWriteField();
        // These close the pose node, the pose scene, the pose record and finally "Objects".
        End(file);
        End(file);
        End(file);
        End(file);
        // The file has to be closed before its path is handed out, because the test opens it for
        // reading right away.
        EXPECT_TRUE(file.Close()) << status.MessageText();
        return path;
    }
};

TEST_F(FbxRiggingRoundTripTest, WrittenRigReadsBackInEveryForm) {
    const WriteForm forms[] = {{"binary32", 7400, true}, {"binary64", 7500, true}, {"ascii", 7400, false}};
    for (const WriteForm& form : forms) {
        SCOPED_TRACE(form.name);
        const std::string path = Write(form);
        ASSERT_TRUE(mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain)) << Status().MessageText();
        ASSERT_TRUE(mReader->GetReadOptions(true));
        ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();

        auto* hero = dynamic_cast<FbxCharacter*>(mReader->FindObjectById(8));
        ASSERT_NE(hero, nullptr);
        // The version that was written, not the 100 of the fixture files.
        EXPECT_EQ(hero->Version(), 101);
        const FbxCharacterLink& reference = *hero->LinkRecordAt(kFbxCharacterReferenceLink);
        ExpectVector(reference.translationOffset, 3.0, 0.0, 0.0);
        ExpectVector(reference.scaleOffset, 1.0, 2.0, 1.0);
        ExpectVector(reference.preRotation, 7.0, 8.0, 9.0);
        EXPECT_DOUBLE_EQ(reference.axisLength, 12.0);
        EXPECT_TRUE(reference.rotationLimits.IsMinXActive());
        ExpectVector(reference.rotationLimits.MaxVector(), 4.0, 5.0, 6.0);
        const FbxCharacterLink& back = *hero->LinkRecordAt(29);  // "Spine2"
        EXPECT_STREQ(back.templateName.Text(), "Back");
        ExpectVector(back.rotationOffset, 0.0, 45.0, 0.0);
        EXPECT_TRUE(back.hasRotationSpace);
        EXPECT_TRUE(back.rotationLimits.IsMaxYActive());
        ExpectVector(back.rotationLimits.MaxVector(), -1.0, -2.0, -3.0);

        auto* bind = dynamic_cast<FbxPose*>(mReader->FindObjectById(9));
        ASSERT_NE(bind, nullptr);
        ASSERT_EQ(bind->EntryCount(), 1);
        // The id 7 written in the pose must lead to the very object made from the "Model" record.
        EXPECT_EQ(bind->NodeAt(0), mReader->FindObjectById(7));
        EXPECT_EQ(RowsOf(bind->GetMatrix(0)), Rows(kRestHips, kRestHips + 16));

        ASSERT_EQ(mScene->GetCharacterPoseCount(), 1);
        auto* pose = dynamic_cast<FbxCharacterPose*>(mScene->GetCharacterPose(0));
        ASSERT_NE(pose, nullptr);
        auto* posed = static_cast<FbxNode*>(SourceNamed(*pose->PoseScene(), FbxNode::ClassId, "Posed"));
        ASSERT_NE(posed, nullptr);
        EXPECT_EQ(posed->GetParent(), pose->PoseScene()->GetRootNode());
        ExpectVector(VectorOf(posed->LclTranslation), 4.0, 5.0, 6.0);
        // Done at the end because the first pass uses the reader the fixture starts with. The next
        // form then gets a new reader and scene, and pointers taken in this pass are not used
        // beyond it.
        Renew();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, FbxFileReaderV7RiggingTest, ::testing::ValuesIn(kRigForms),
                         [](const ::testing::TestParamInfo<RigForm>& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so the dot is replaced: "rig7_7400.fbx" becomes
                             // "rig7_7400_fbx".
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

}  // namespace vuvuvu::fbx7_rigging_test
