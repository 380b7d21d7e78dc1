// A character and a bind pose written as FBX 6 and as FBX 5 of the later layout
// (fbxcharacters.py, binary and text) and imported through the importer: both reads
// give the character the same linked nodes, link names and offsets, switches and
// settings, and the pose the same entries in the same order.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

const char* const kCrossFiles6[] = {"character_cross6_6100.fbx", "character_cross6_ascii_6100.fbx"};
const char* const kCrossFiles5[] = {"character_cross5_5800.fbx", "character_cross5_ascii_5800.fbx"};

// What one read made of the character: per link id the node's name, the link's name
// and offsets; the switches and settings as text.
struct CrossCharacterLink {
    FbxCharacterLinkId id;
    std::string node;
    std::string name;
    std::vector<double> offsets;  // translation, rotation, scale, x y z each

    bool operator==(const CrossCharacterLink&) const = default;
};

void PrintTo(const CrossCharacterLink& link, std::ostream* out) {
    *out << link.id << " " << link.node << " \"" << link.name << "\"";
    for (double value : link.offsets) *out << " " << value;
}

struct CrossPoseEntry {
    std::string node;
    std::vector<double> matrix;
    bool local;

    bool operator==(const CrossPoseEntry&) const = default;
};

void PrintTo(const CrossPoseEntry& entry, std::ostream* out) {
    *out << entry.node << (entry.local ? " local" : " global");
    for (double value : entry.matrix) *out << " " << value;
}

struct CrossRead {
    std::vector<CrossCharacterLink> links;
    std::vector<std::string> settings;
    std::string animatable;
    char poseKind = 0;
    std::vector<CrossPoseEntry> pose;
};

void PushXyz(std::vector<double>& values, const FbxVec4& vector) {
    values.insert(values.end(), {vector.X(), vector.Y(), vector.Z()});
}

// Every setting as a number, whatever its type: switches, counts, enums and doubles.
std::string CrossSetting(const FbxCharacter& character, const char* name) {
    const FbxPropertyRef property = character.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
    if (!property.IsValid()) return std::string(name) + " missing";
    double value = -1.0;
    if (!property.GetValueTyped(&value, FbxValueType::Number)) return std::string(name) + " unreadable";
    return std::string(name) + " " + std::to_string(value);
}

CrossRead CrossReadOf(const FbxFixtureImport& read) {
    CrossRead out;
    const FbxScene& scene = *read.scene;
    EXPECT_EQ(scene.GetCharacterCount(), 1);
    if (scene.GetCharacterCount() == 1) {
        const auto& character = *static_cast<const FbxCharacter*>(scene.GetCharacter(0));
        EXPECT_STREQ(character.GetName(), "Hero");
        for (FbxCharacterLinkId id = 0; id < kFbxCharacterLinkCount; ++id) {
            const FbxCharacterLink* link = character.LinkRecordAt(id);
            if (!link || !link->IsSet()) continue;
            CrossCharacterLink entry{
                id, link->node ? link->node->GetName() : "", link->templateName.Text(), {}};
            PushXyz(entry.offsets, link->translationOffset);
            PushXyz(entry.offsets, link->rotationOffset);
            PushXyz(entry.offsets, link->scaleOffset);
            out.links.push_back(entry);
        }
        for (const char* name : {"Characterize", "LockPick", "LockXForm", "PullIterationCount", "Posture"})
            out.settings.push_back(CrossSetting(character, name));
        // FBX 5 keeps animatable values in takes only: FBX 6's alone, checked apart.
        out.animatable = CrossSetting(character, "HipsHeightCompensation");
    }
    EXPECT_EQ(scene.GetPoseCount(), 1);
    if (scene.GetPoseCount() == 1) {
        const auto& pose = *static_cast<const FbxPose*>(scene.GetPose(0));
        out.poseKind = pose.Kind();
        for (int32_t i = 0; i < pose.EntryCount(); ++i) {
            CrossPoseEntry entry{pose.NodeAt(i) ? pose.NodeAt(i)->GetName() : "", {}, pose.IsLocalMatrix(i)};
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    entry.matrix.push_back(pose.GetMatrix(i).ElementAt(row, column));
            out.pose.push_back(entry);
        }
    }
    return out;
}

// The link id of a body part's name, as the readers look it up.
FbxCharacterLinkId CrossLinkId(const char* name) {
    FbxCharacterNodeGroup group = FbxCharacterNodeGroup::eBase;
    int32_t index = -1;
    EXPECT_TRUE(FbxCharacter::FindNodeByName(name, false, group, index)) << name;
    return FbxCharacter::GroupNodeId(group, index);
}

TEST(FbxLegacyCharacterPoseCrossCheckTest, CharacterAndBindPoseReadAlike) {
    for (size_t form = 0; form < std::size(kCrossFiles6); ++form) {
        SCOPED_TRACE(kCrossFiles6[form]);
        const FbxFixtureImport fbx6(kCrossFiles6[form]);
        const FbxFixtureImport fbx5(kCrossFiles5[form]);
        ASSERT_TRUE(fbx6.ok && fbx5.ok);
        const CrossRead read6 = CrossReadOf(fbx6);
        const CrossRead read5 = CrossReadOf(fbx5);

        EXPECT_EQ(read6.links, read5.links);
        EXPECT_EQ(read6.settings, read5.settings);
        EXPECT_EQ(read6.poseKind, read5.poseKind);
        EXPECT_EQ(read6.pose, read5.pose);

        // And against the writer, so two reads wrong alike still fail.
        const std::vector<CrossCharacterLink> links = {
            {CrossLinkId("Hips"), "Hips", "Pelvis", {1.5, 0, 0, 0, 0, 30, 1, 2, 1}},
            {CrossLinkId("LeftUpLeg"), "LeftUpLeg", "", {0, -0.25, 0, 0, 0, 0, 1, 1, 1}},
            {CrossLinkId("Spine"), "Spine", "Back", {0, 0, 0, 0, 0, 0, 1, 1, 1}},
        };
        EXPECT_EQ(read6.links, links);
        std::vector<std::string> settings;
        for (const auto& [name, value] : {std::pair<const char*, double>{"Characterize", 1},
                                          {"LockPick", 1},
                                          {"LockXForm", 0},
                                          {"PullIterationCount", 30},
                                          {"Posture", 1}})
            settings.push_back(std::string(name) + " " + std::to_string(value));
        EXPECT_EQ(read6.animatable, "HipsHeightCompensation " + std::to_string(2.5));
        EXPECT_EQ(read6.settings, settings);
        EXPECT_EQ(read6.poseKind, 'b');
        // A bind pose keeps no local matrices: the file's "Local" 1 is dropped.
        const std::vector<CrossPoseEntry> pose = {
            {"Spine", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 11, 0.5, 1}, false},
            {"Hips", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 9, 0, 1}, false},
            {"LeftUpLeg", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1.5, 8, 0, 1}, false},
        };
        EXPECT_EQ(read6.pose, pose);
    }
}

}  // namespace
}  // namespace vuvuvu::testing
