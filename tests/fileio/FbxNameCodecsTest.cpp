// The name codecs of the FBX 5 and FBX 6 formats: the suffixes decoded from
// single names, and whole scenes encoded and decoded back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vuvuvu/base/text/FbxNameRecord.h"
#include "vuvuvu/fileio/internal/FbxNameCodecs.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::name_codecs_test {

// For an unchanged name, decoded repeats name, so a row checks both the answer of DecodeName and
// the text left in the record.
struct DecodeCase {
    const char* name;
    const char* decoded;
    bool changed;
};

// In a case suffix, ul lowers and lu raises the characters whose bits are set, bit 0 being the
// first. The mask 6 is binary 110, so "ABC" with ul6 lowers characters 1 and 2 to give "Abc". With
// ul2lu1, "aBc" first becomes "abc" and then "Abc". A mask of 9 needs bit 3, which three
// characters do not have.
const DecodeCase kDecodeCases[] = {
    {"Cube_ncl1_2", "Cube", true},
    {"Cube(12)", "Cube", true},
    {"Cube(1a)", "Cube(1a)", false},
    {"Cube()", "Cube", true},
    {"Cube", "Cube", false},
    {"()", "()", false},  // a ')' at position 1 or less is no count
    {"ABC_ncl2_ul6", "Abc", true},
    {"abc_ncl2_lu1", "Abc", true},
    {"aBc_ncl2_ul2lu1", "Abc", true},           // lower first, then upper
    {"abc_ncl2_ul16", "abc_ncl2_ul16", false},  // bit 4 lies past the three characters
    {"abcdef_ncl2_lu15", "ABCDef", true},
    {"abc_ncl2_lu0", "abc_ncl2_lu0", false},  // a mask below 1
    {"abc_ncl2_lu-1", "abc_ncl2_lu-1", false},
    {"abc_ncl2_ul99999999999999999999", "abc_ncl2_ul99999999999999999999", false},
    {"abc_ncl2_lu4294967297", "abc_ncl2_lu4294967297", false},  // would be 1 after a 32-bit wrap
    {"abc_ncl1_3_ncl2_lu1", "Abc", true},
    // The clash suffix was stripped, so the cut name is taken despite a bad mask.
    {"abc_ncl1_3_ncl2_lu9", "abc", true},
    {"arm(3)_ncl2_lu1", "Arm", true},  // a counted name keeps its case suffix too
};

TEST(FbxNameCodecDecoding, EachSuffixCaseDecodesAsItsTableSays) {
    // One codec serves all rows, so decoding may not depend on names met before: "Cube" comes out
    // several times and never gains a count.
    FbxNameCodecV6 codec;
    for (const DecodeCase& c : kDecodeCases) {
        FbxNameRecord record(c.name);
        EXPECT_EQ(codec.DecodeName(record), c.changed) << c.name;
        EXPECT_STREQ(record.CurrentNameText(), c.decoded) << c.name;
    }
}

TEST(FbxNameCodecDecoding, AMaskFitsWhenItsBitsLieWithinTheName) {
    // A mask fits when it is below 2 to the power of the length: for 3 characters, 7 passes and 8
    // does not.
    EXPECT_TRUE(FbxNameCodec::IsMaskInRange(0, 0));
    EXPECT_TRUE(FbxNameCodec::IsMaskInRange(0b111, 3));
    EXPECT_FALSE(FbxNameCodec::IsMaskInRange(0b1000, 3));
    EXPECT_TRUE(FbxNameCodec::IsMaskInRange(0x7FFFFFFF, 31));
    EXPECT_FALSE(FbxNameCodec::IsMaskInRange(0x80000000u, 31));
    // Bit 31 needs at least 32 characters, so 31 are refused and 40 accepted. A 32-bit shift by 40
    // would be undefined in C++, so long names need their own path.
    EXPECT_TRUE(FbxNameCodec::IsMaskInRange(0x80000000u, 40));
}

TEST(FbxNameCodecDecoding, ALongNameTakesASaturatedMaskWithinItsFirst31Characters) {
    const std::string stem(40, 'A');
    // The oversized number saturates to 31 set bits. Three characters are too few for that, as the
    // table shows, but 40 can hold it: the first 31 are lowered and the last 9 stay.
    FbxCharString name((stem + "_ncl2_ul99999999999999999999").c_str());
    EXPECT_TRUE(FbxNameCodec::ApplyCaseSuffix(name));
    EXPECT_EQ(std::string(name.Text()), std::string(31, 'a') + std::string(9, 'A'));
}

class FbxNameCodecsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mScene = FbxScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // The manager owns the node, so the returned pointer is borrowed and ends with TearDown.
    FbxNode* AddNode(const char* name) {
        FbxNode* node = FbxNode::CreateInContainer(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }

    FbxObjectManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
};

TEST_F(FbxNameCodecsTest, DecodingASceneRenamesEveryWalkedObjectAndClearsItsNamespace) {
    FbxNode* node = AddNode("Cube_ncl1_2");
    node->SetNameSpacePrefix("ns");
    // Neither the material nor the mesh is attached to a node, so the walk must also reach objects
    // that are merely in the scene.
    FbxSurfacePhong* material = FbxSurfacePhong::CreateInContainer(mScene, "RED_ncl2_ul6");
    FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, "Mesh(4)");
    FbxNode* plain = AddNode("Plain");
    plain->SetNameSpacePrefix("kept");

    FbxNameCodecV5 codec;
    EXPECT_TRUE(codec.DecodeScene(mScene));
    EXPECT_STREQ(node->GetName(), "Cube");
    EXPECT_STREQ(material->GetName(), "Red");
    EXPECT_STREQ(mesh->GetName(), "Mesh");
    EXPECT_STREQ(node->NamespacePrefixString().Text(), "");
    // This name had nothing to decode, yet the prefix is gone: clearing does not depend on a
    // rename.
    EXPECT_STREQ(plain->NamespacePrefixString().Text(), "");
    // The initial name stays what the file said.
    EXPECT_STREQ(node->GetInitialName(), "Cube_ncl1_2");

    // A second pass finds no suffix left and answers false, as does a null scene.
    EXPECT_FALSE(FbxNameCodecV5().DecodeScene(mScene));
    EXPECT_FALSE(codec.DecodeScene(nullptr));
}

TEST_F(FbxNameCodecsTest, EncodingMakesNamesUniqueAndDecodingGivesTheOriginalsBack) {
    // The list holds an exact duplicate, names that differ only in case, names matching the
    // scene's own, and one with a colon.
    const std::vector<std::string> originals = {"Box", "Box", "box", "scene", "Scene", "SCENE", "Arm:Hand"};
    std::vector<FbxNode*> nodes;
    for (const std::string& name : originals) nodes.push_back(AddNode(name.c_str()));

    FbxNameCodecV6 encoder;
    EXPECT_TRUE(encoder.EncodeScene(mScene));
    std::vector<std::string> encoded;
    for (FbxNode* node : nodes) encoded.emplace_back(node->GetName());
    EXPECT_EQ(encoded[0], "Box");
    EXPECT_EQ(encoded[1], "Box_ncl1_1");
    EXPECT_EQ(encoded[2], "Box_ncl1_2");  // names compare without regard to case
    for (size_t i = 3; i < 6; ++i) {
        // These names keep their own case and gain a clash suffix. Finding the stem at position 0
        // checks the start and leaves the number open.
        EXPECT_EQ(encoded[i].find(originals[i] + "_ncl1_"), 0u) << encoded[i];
    }
    EXPECT_NE(encoded[3], encoded[4]);
    EXPECT_NE(encoded[4], encoded[5]);
    // Encoding moves the part before the colon into the namespace prefix; decoding must still give
    // back "Arm:Hand" as the name.
    EXPECT_STREQ(nodes[6]->NamespacePrefixString().Text(), "Arm");
    // The scene's root node is walked too, and met once.
    ASSERT_NE(encoder.FindName(mScene->GetRootNode()->GetName()), nullptr);
    // The first "Box" starts the entry at 0 and the two clashes raise it to 2, the same numbers
    // their suffixes carry.
    EXPECT_EQ(encoder.FindName("box")->useCount, 2);

    // A new codec knows nothing of the encoder's entries, so the originals must be recovered from
    // the scene alone.
    FbxNameCodecV6 decoder;
    EXPECT_TRUE(decoder.DecodeScene(mScene));
    for (size_t i = 0; i < nodes.size(); ++i) {
        // The case of a clashing name is the first one's: only its count is undone.
        const std::string expected = i == 2 ? "Box" : originals[i];
        EXPECT_EQ(std::string(nodes[i]->GetName()), expected) << i;
    }
}

TEST_F(FbxNameCodecsTest, TheFbx5CodecKeepsReservedNamesAndTheFbx6OneSkipsShapes) {
    FbxNode* scene = AddNode("scene");
    FbxShape* shape = FbxShape::CreateInContainer(mScene, "Twin");
    FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, "Twin");

    FbxNameCodecV5 v5;
    v5.EncodeScene(mScene);
    EXPECT_STREQ(scene->GetName(), "scene");
    // What the FBX 5 codec does with a shape is checked only if shapes are node attributes in the
    // class tree. Then the shape, created first, keeps "Twin" and the mesh gets the suffix.
    const bool shapeIsAttribute = shape->GetRuntimeClassHandle().Inherits(FbxNodeAttribute::ClassId);
    if (shapeIsAttribute) {
        EXPECT_STREQ(shape->GetName(), "Twin");
        EXPECT_STREQ(mesh->GetName(), "Twin_ncl1_1");
    }

    // The names are put back because the first encoding may have changed them. The FBX 6 codec
    // passes over the shape, so the mesh meets no clash.
    shape->SetName("Twin");
    mesh->SetName("Twin");
    FbxNameCodecV6 v6;
    v6.EncodeScene(mScene);
    EXPECT_STREQ(shape->GetName(), "Twin");
    EXPECT_STREQ(mesh->GetName(), "Twin");

    FbxNameRecord reserved("Scene");
    EXPECT_FALSE(FbxNameCodecV6().EncodeName(reserved, true));
    EXPECT_STREQ(reserved.CurrentNameText(), "Scene");
}

TEST(FbxNameCodecEntries, TheCodecOwnsItsEntriesUntilCleared) {
    FbxNameCodecV5 codec;
    FbxNameRecord first("Cube");
    FbxNameRecord second("Cube");
    EXPECT_FALSE(codec.EncodeName(first, false));
    // The answer tells whether the name was changed: false for the first "Cube", true for the
    // second.
    EXPECT_TRUE(codec.EncodeName(second, false));
    EXPECT_STREQ(second.CurrentNameText(), "Cube_ncl1_1");
    EXPECT_EQ(codec.NamesSeen().Count(), 2);
    codec.ClearNames();
    EXPECT_EQ(codec.NamesSeen().Count(), 0);
    // After clearing, "Cube" counts as new again and needs no suffix.
    FbxNameRecord again("Cube");
    EXPECT_FALSE(codec.EncodeName(again, false));
    // Entries still held when the codec ends are freed with it.
}

}  // namespace vuvuvu::name_codecs_test
