/*
 * Checks how trees of channel nodes are read from and written to files. Fixtures in several
 * encodings are opened at their "Take" record and read in one of three ways: as a new root, into
 * an existing tree, or as a layer of a given node. Damaged input leaves a usable partial tree and
 * a message in the file's status, so both are examined. Time warps are looked up in a shared
 * table, which has to be filled before a read and emptied before the warp goes away. The last test
 * writes a tree and reads it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "KFCurveFileTestSupport.h"
#include "KFCurveTestSupport.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveTimeWarpTable.h"
#include "vuvuvu/objects/FbxTypedValueHandler.h"

namespace vuvuvu {
namespace {

using testing::CurveFixturePath;
using testing::FillCurve;
using testing::RecordFile;

const TypedValueHandler* Type(int32_t place) {
    return TypedValueHandler::BuiltInAt(place);
}

// The time warp table is shared by all tests. Clearing it in TearDown also covers a test that a
// failed ASSERT has ended early, so no entry reaches the next one.
class KFCurveChannelNodeFileFieldsTest : public testing::KFCurveTest {
protected:
    void TearDown() override {
        KFCurveTimeWarpTable::Clear();
        testing::KFCurveTest::TearDown();
    }
};

// Suffixes that choose between variants of one fixture. Each variant must read to the same tree.
const char* const kForms[] = {"", "_ascii", "_ourticks", "_ourticks_ascii"};

TEST_F(KFCurveChannelNodeFileFieldsTest, TakeTreeWithLayersAndTimeWarp) {
    for (const char* form : kForms) {
        const std::string name = std::string("channels_take") + form + ".fbx";
        SCOPED_TRACE(name);
        KFCurveChannelNodeOwned warp =
            KFCurveChannelNode::CreateNamed("Warp", Type(TypedValueHandler::kTimeWarpPlace), 0, 0);
        warp->AddReference();
        // The warp must be in the table before the read, since that is where the reader gets the
        // node for a channel that names one.
        KFCurveTimeWarpTable::Install(warp.get(), 5);
        {
            // The inner block destroys the tree before the warp's count is checked below.
            RecordFile f(CurveFixturePath(name), FbxRecordWidth::eNarrow, "Take");
            ASSERT_TRUE(f.ok) << f.status.MessageText();
            KFCurveChannelNodeOwned root = KFCurveChannelNode::ReadRootChannel(f.file, false, false);
            // The read succeeds in spite of the incomplete channel: the root comes back, and the
            // status alone tells that something was wrong.
            ASSERT_TRUE(root);
            // The channel without a name is read and reported.
            EXPECT_EQ(f.status.Code(), 1);
            EXPECT_STREQ(f.status.MessageText(), "Incomplete Animation data.");
            EXPECT_STREQ(root->Name(), "Transform");
            ASSERT_EQ(root->ChildCount(), 5);
            // The expected children in file order. The last row is the channel without a name,
            // which is kept in its place and not dropped.
            const struct {
                const char* name;
                int32_t children;
                int32_t layerType;
            } children[] = {{"T", 3, 1}, {"R", 3, 2}, {"S", 2, 3}, {"Visibility", 0, 0}, {"", 0, 0}};
            for (int32_t i = 0; i < 5; ++i) {
                const KFCurveChannelNode* child = root->ChildAt(i);
                EXPECT_STREQ(child->Name(), children[i].name) << i;
                EXPECT_EQ(child->ChildCount(), children[i].children) << i;
                EXPECT_EQ(child->LayerType(), children[i].layerType) << i;
                EXPECT_EQ(child->ParentNode(), root.get());
            }
            const KFCurveChannelNode* t = root->ChildAt(0);
            ASSERT_TRUE(t->ChildAt(2)->Curve());
            EXPECT_EQ(t->ChildAt(2)->Curve()->StaticValue(), 3.0f);
            // A channel with children has no curve of its own here; the values are in X, Y and Z.
            EXPECT_EQ(t->Curve(), nullptr);
            // The warp named on the rotation's X channel goes to the rotation.
            const KFCurveChannelNode* r = root->ChildAt(1);
            EXPECT_EQ(r->TimeWarpNode(), warp.get());
            EXPECT_EQ(r->ChildAt(0)->TimeWarpNode(), nullptr);
            // One count is the test's own and one the rotation's. The table adds none.
            EXPECT_EQ(warp->ReferenceCount(), 2);
            const KFCurveChannelNode* visibility = root->ChildAt(3);
            EXPECT_STREQ(visibility->UserName(), "Vis");
            ASSERT_TRUE(visibility->Curve());
            EXPECT_EQ(visibility->Curve()->CountKeys(), 2);
            EXPECT_EQ(visibility->Curve()->GetKeyValue(0), 1.0f);
            // Two layers behind the base, each with its own id.
            KFCurveChannelNode* layer1 = root->NextLayer();
            ASSERT_TRUE(layer1);
            EXPECT_EQ(layer1->LayerId(), 1);
            EXPECT_EQ(layer1->Owner(), root.get());
            EXPECT_STREQ(layer1->Name(), "Transform");
            // A layer need not repeat the whole base: this one has a single child where the base
            // has five.
            ASSERT_EQ(layer1->ChildCount(), 1);
            // The layer's "T" belongs to the base's "T".
            EXPECT_EQ(layer1->ChildAt(0)->Owner(), t);
            EXPECT_EQ(layer1->ChildAt(0)->LayerType(), 1);
            EXPECT_EQ(layer1->ChildAt(0)->ChildAt(0)->Curve()->StaticValue(), 0.5f);
            KFCurveChannelNode* layer2 = layer1->NextLayer();
            ASSERT_TRUE(layer2);
            EXPECT_EQ(layer2->LayerId(), 2);
            EXPECT_EQ(layer2->LayerType(), 1);
            EXPECT_EQ(layer2->NextLayer(), nullptr);
        }
        // Destroying the tree gave back the rotation's count.
        EXPECT_EQ(warp->ReferenceCount(), 1);
        // The table doesn't keep the warp alive, so the entry has to go before the warp is
        // destroyed at the end of this pass.
        KFCurveTimeWarpTable::Clear();
    }
}

TEST_F(KFCurveChannelNodeFileFieldsTest, ReadIntoAnExistingTree) {
    for (const char* form : kForms) {
        const std::string name = std::string("channels_into_tree") + form + ".fbx";
        SCOPED_TRACE(name);
        KFCurveChannelNodeOwned model = KFCurveChannelNode::Create("Model", "Model", nullptr, 0, 0);
        KFCurveChannelNodeOwned rotation =
            KFCurveChannelNode::CreateByTypeName("Rotation", "Rotation", "Lcl Rotation", 0, 0);
        for (const char* axis : {"X", "Y", "Z"}) {
            rotation->AppendChild(KFCurveChannelNode::Create(axis, axis, nullptr, 0, 0));
        }
        // AppendChild takes the node over and returns its index. The raw pointer taken from the
        // model stays usable for the comparisons below as long as the model keeps the child.
        KFCurveChannelNode* r = model->ChildAt(model->AppendChild(std::move(rotation)));
        KFCurveChannelNode* position = model->ChildAt(
            model->AppendChild(KFCurveChannelNode::Create("Position", "Position", nullptr, 0, 0)));
        KFCurveChannelNode* scale =
            model->ChildAt(model->AppendChild(KFCurveChannelNode::Create("Scale", "Scale", nullptr, 0, 0)));
        RecordFile f(CurveFixturePath(name), FbxRecordWidth::eNarrow, "Take");
        ASSERT_TRUE(f.ok);
        // "R" finds the rotation by its type; a suffix in parentheses is cut;
        // "Unknown" is passed over and the reader goes on with the next record.
        EXPECT_EQ(KFCurveChannelNode::ReadChannel(f.file, *model, false, false, false), r);
        // Each call reads on from where the last one stopped and returns the node it filled, so
        // these calls have to follow the order of the records.
        EXPECT_EQ(KFCurveChannelNode::ReadChannel(f.file, *model, false, false, false), position);
        EXPECT_EQ(KFCurveChannelNode::ReadChannel(f.file, *model, false, false, false), scale);
        // Null with no error in the status means that the records are used up, not that the read
        // failed.
        EXPECT_EQ(KFCurveChannelNode::ReadChannel(f.file, *model, false, false, false), nullptr);
        EXPECT_FALSE(f.status.IsError());
        // The unknown channel was not added, because the create argument is false.
        EXPECT_EQ(model->ChildCount(), 3);
        EXPECT_EQ(r->LayerType(), 2);
        ASSERT_TRUE(r->ChildAt(1)->Curve());
        EXPECT_EQ(r->ChildAt(1)->Curve()->StaticValue(), 5.0f);
        ASSERT_TRUE(position->Curve());
        EXPECT_EQ(position->Curve()->StaticValue(), 7.0f);
        EXPECT_EQ(scale->Curve()->StaticValue(), 9.0f);
    }
    // Under a parent with a curve an unknown channel is skipped; with create
    // missing, a parent without one gets it as a new child.
    for (const bool parentCurve : {true, false}) {
        // The file is opened anew in each pass, since the loop below reads it to its end.
        RecordFile f(CurveFixturePath("channels_into_tree.fbx"), FbxRecordWidth::eNarrow, "Take");
        KFCurveChannelNodeOwned parent = KFCurveChannelNode::Create("Model", "Model", nullptr, 0, 0);
        if (parentCurve) parent->SetCurve(KFCurve::Create());
        while (KFCurveChannelNode::ReadChannel(f.file, *parent, false, true, false)) {
        }
        // The new parent has no children, so no record finds a match. Without a curve it gains all
        // four, the three known names and "Unknown"; with a curve it gains none.
        EXPECT_EQ(parent->ChildCount(), parentCurve ? 0 : 4);
    }
}

TEST_F(KFCurveChannelNodeFileFieldsTest, LayerTypesOfTheOldestFiles) {
    // The same tree is read from two file versions, and the layer types depend on which one it is.
    for (const int32_t version : {4000, 6100}) {
        for (const char* form : {"", "_ascii"}) {
            const std::string name = "channels_model_" + std::to_string(version) + form + ".fbx";
            SCOPED_TRACE(name);
            KFCurveChannelNodeOwned model = KFCurveChannelNode::Create("Model", "Model", nullptr, 0, 0);
            const char* const types[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
            const char* const names[] = {"Translation", "Rotation", "Scaling"};
            for (int32_t i = 0; i < 3; ++i) {
                // The nodes get the type names that the file's channels are matched by, and they
                // are appended in the order of the expected values below.
                KFCurveChannelNodeOwned node =
                    KFCurveChannelNode::CreateByTypeName(names[i], names[i], types[i], 0, 0);
                for (const char* axis : {"X", "Y", "Z"})
                    node->AppendChild(KFCurveChannelNode::Create(axis, axis, nullptr, 0, 0));
                model->AppendChild(std::move(node));
            }
            RecordFile f(CurveFixturePath(name), FbxRecordWidth::eNarrow, "Take");
            ASSERT_TRUE(f.ok) << f.status.MessageText();
            // The work is done in the condition: the loop reads channel after channel until null
            // comes back.
            while (KFCurveChannelNode::ReadChannel(f.file, *model, false, false, false)) {
            }
            const int32_t expected[] = {1, 2, 3};
            for (int32_t i = 0; i < 3; ++i) {
                // Files of version 4000 leave the type at 0. In 6100 files translation, rotation
                // and scaling get 1, 2 and 3.
                EXPECT_EQ(model->ChildAt(i)->LayerType(), version == 4000 ? 0 : expected[i]) << i;
            }
        }
    }
}

TEST_F(KFCurveChannelNodeFileFieldsTest, DamagedChains) {
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        {
            // A layer whose id does not rise is dropped with its chain.
            RecordFile f(CurveFixturePath(std::string("channels_bad_layer") + form + ".fbx"),
                         FbxRecordWidth::eNarrow, "Take");
            KFCurveChannelNodeOwned root = KFCurveChannelNode::ReadRootChannel(f.file, false, false);
            ASSERT_TRUE(root);
            // The root itself has id 2, so a following layer would need 3 or more to be kept.
            EXPECT_EQ(root->LayerId(), 2);
            EXPECT_EQ(root->NextLayer(), nullptr);
            EXPECT_STREQ(f.status.MessageText(), "Incomplete Animation data.");
        }
        {
            // 300 nested channels: 64 levels are read, the rest is skipped.
            RecordFile f(CurveFixturePath(std::string("channels_deep") + form + ".fbx"),
                         FbxRecordWidth::eNarrow, "Take");
            KFCurveChannelNodeOwned root = KFCurveChannelNode::ReadRootChannel(f.file, false, false);
            ASSERT_TRUE(root);
            // The root counts as level 1, and each step goes down to the first child. A result of
            // 64 is therefore the root and 63 levels below it.
            int32_t depth = 1;
            for (const KFCurveChannelNode* n = root.get(); n->ChildCount() > 0; n = n->ChildAt(0)) ++depth;
            EXPECT_EQ(depth, 64);
            EXPECT_EQ(f.status.Code(), 1);
            EXPECT_STREQ(f.status.MessageText(), "Incomplete Animation data.");
        }
    }
    {
        // 10,000 nested channels end the same way.
        RecordFile f(CurveFixturePath("channels_deep_10000.fbx"), FbxRecordWidth::eNarrow, "Take");
        ASSERT_TRUE(f.ok) << f.status.MessageText();
        KFCurveChannelNodeOwned root = KFCurveChannelNode::ReadRootChannel(f.file, false, false);
        ASSERT_TRUE(root);
        int32_t depth = 1;
        for (const KFCurveChannelNode* n = root.get(); n->ChildCount() > 0; n = n->ChildAt(0)) ++depth;
        EXPECT_EQ(depth, 64);
        EXPECT_STREQ(f.status.MessageText(), "Incomplete Animation data.");
    }
    // A layer read into a node that has one replaces the old chain.
    RecordFile f(CurveFixturePath("channels_take.fbx"), FbxRecordWidth::eNarrow, "Take");
    // ReadLayerChannel expects the file to stand inside the channel's block already, so the field
    // is opened and entered by hand. ReadRootChannel above needs no such step.
    ASSERT_TRUE(f.file.OpenReadField("Channel") && f.file.EnterReadBlock());
    KFCurveChannelNodeOwned node = KFCurveChannelNode::Create("Transform", "Transform", nullptr, 0, 0);
    // The old chain has the ids 1 and 4, the one in the file 1 and 2. The first id is the same in
    // both, so it is the second, 2 and not 4, that shows the old chain is gone.
    node->EnsureLayer(1);
    node->EnsureLayer(4);
    KFCurveChannelNode* layer = KFCurveChannelNode::ReadLayerChannel(f.file, node.get(), false);
    ASSERT_TRUE(layer);
    EXPECT_EQ(node->NextLayer(), layer);
    EXPECT_EQ(layer->LayerId(), 1);
    ASSERT_TRUE(layer->NextLayer());
    EXPECT_EQ(layer->NextLayer()->LayerId(), 2);
}

TEST_F(KFCurveChannelNodeFileFieldsTest, WriteThenRead) {
    KFCurveChannelNodeOwned warp =
        KFCurveChannelNode::CreateNamed("Warp", Type(TypedValueHandler::kTimeWarpPlace), 0, 0);
    warp->AddReference();
    // The entry stays in the table through all four rounds, because each read has to find the warp
    // again.
    KFCurveTimeWarpTable::Install(warp.get(), 3);
    KFCurveChannelNodeOwned root = KFCurveChannelNode::Create("Transform", "Cube", nullptr, 0, 0);
    const char* const types[] = {"Lcl Translation", "Lcl Rotation"};
    for (const char* type : types) {
        KFCurveChannelNodeOwned node = KFCurveChannelNode::CreateByTypeName(type, type, type, 0, 0);
        for (const char* axis : {"X", "Y", "Z"}) {
            KFCurveChannelNodeOwned leaf = KFCurveChannelNode::Create(axis, axis, nullptr, 0, 0);
            FbxOwned<KFCurve> curve = KFCurve::Create();
            // The middle key has its own flags and two more values, so the attributes can be
            // checked after the round trip.
            FillCurve(*curve, {{0.0, 1.0f, 0x4}, {1.0, 2.0f, 0x408, 0.5f, -0.5f}, {2.0, 3.0f, 0x2}});
            // 1.5 is not the value of any key, so it can't be mistaken for one when it is read
            // back.
            curve->SetStaticValue(1.5f);
            // The curve is filled before it is handed over, because the local owner is empty after
            // the move.
            leaf->SetCurve(std::move(curve));
            node->AppendChild(std::move(leaf));
        }
        root->AppendChild(std::move(node));
    }
    // Only the rotation is given a layer type here, yet the translation comes back with type 1 as
    // well.
    root->ChildAt(1)->SetLayerType(2);
    root->ChildAt(1)->SetTimeWarpNode(warp.get());
    root->EnsureLayer(1);
    for (const bool binary : {true, false}) {
        // With defaultOnly set, static values are written, but neither keys nor layers.
        for (const bool defaultOnly : {false, true}) {
            // Each combination gets its own file name, so no round reads what another has written.
            const std::string name =
                std::string("tree") + (binary ? "_bin" : "_txt") + (defaultOnly ? "_d" : "") + ".fbx";
            SCOPED_TRACE(name);
            const std::string path =
                testing::WriteRecordFile(name, binary, 6100, "Take", [&](FbxFieldFile& file) {
                    EXPECT_TRUE(KFCurveChannelNode::WriteFields(root.get(), file, defaultOnly, true, false,
                                                                "Channel", false, 4005));
                });
            RecordFile f(path, FbxRecordWidth::eNarrow, "Take");
            ASSERT_TRUE(f.ok) << f.status.MessageText();
            KFCurveChannelNodeOwned back = KFCurveChannelNode::ReadRootChannel(f.file, false, false);
            ASSERT_TRUE(back);
            // Unlike the damaged fixtures, a tree written here must read back without any error in
            // the status.
            EXPECT_FALSE(f.status.IsError()) << f.status.MessageText();
            EXPECT_STREQ(back->Name(), "Transform");
            EXPECT_STREQ(back->UserName(), "Cube");
            ASSERT_EQ(back->ChildCount(), 2);
            // Short names: the typed nodes come back as "T" and "R".
            EXPECT_STREQ(back->ChildAt(0)->Name(), "T");
            EXPECT_STREQ(back->ChildAt(1)->Name(), "R");
            EXPECT_EQ(back->ChildAt(0)->LayerType(), 1);
            EXPECT_EQ(back->ChildAt(1)->LayerType(), 2);
            EXPECT_EQ(back->ChildAt(1)->TimeWarpNode(), warp.get());
            // Child 2 of the rotation is its Z curve, the last one filled, so the read has gone
            // through the whole tree to get here.
            const KFCurve* curve = back->ChildAt(1)->ChildAt(2)->Curve();
            ASSERT_TRUE(curve);
            EXPECT_EQ(curve->StaticValue(), 1.5f);
            if (defaultOnly) {
                EXPECT_EQ(curve->CountKeys(), 0);
                EXPECT_EQ(back->NextLayer(), nullptr);
            } else {
                ASSERT_EQ(curve->CountKeys(), 3);
                EXPECT_EQ(curve->GetKeyValue(1), 2.0f);
                // Key 1 is the middle key: 0x408 and -0.5 are the flags and the last value it was
                // filled with.
                EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, 0x408u);
                EXPECT_EQ(curve->KeyAttributeOrDefault(1).data1, -0.5f);
                ASSERT_TRUE(back->NextLayer());
                EXPECT_EQ(back->NextLayer()->LayerId(), 1);
                EXPECT_EQ(back->NextLayer()->ChildCount(), 2);
            }
        }
    }
    // The trees read back gave up their counts at the end of each pass. The root has to go before
    // the check, since its rotation still holds one; what remains is the test's own count.
    root.reset();
    EXPECT_EQ(warp->ReferenceCount(), 1);
}

}  // namespace
}  // namespace vuvuvu
