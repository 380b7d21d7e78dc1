/*
 * Checks poses, which pair nodes with matrices, against a manager and scene made anew for each
 * test. The tests build nodes under the scene's root, add them to one or more poses, then read the
 * entries back by index, node or name. The recurring rule is that a pose's entry list and its
 * "Nodes" connections stay in step through adds, removals, copies, node destruction and refused
 * memory. The two memory tests replay one scenario with a growing allocation budget until it
 * succeeds, so that a failure at each earlier allocation is covered too.
 */
#include "vuvuvu/rigging/FbxPose.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/text/FbxNameRecord.h"
#include "vuvuvu/fileio/internal/FbxNameCodecs.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Leaves the default matrix alone but for the X translation, so one number tells entries apart.
// The tests read it back as ElementAt(3, 0).
FbxAffineMatrix PoseTestTranslation(double x) {
    FbxAffineMatrix matrix;
    matrix.StoreTranslation(FbxVec4(x, 0.0, 0.0, 0.0));
    return matrix;
}

// TearDown destroys the manager alone, so tests need not destroy the scenes, nodes and poses they
// leave behind. Explicit Destroy calls appear where the order of destruction is what is being
// checked.
class FbxPoseTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mScene = FbxScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // A null scene stands for the fixture's own. The node is created in the scene and also hung
    // under that scene's root node.
    FbxNode* MakeNode(const char* name, FbxScene* scene = nullptr) {
        FbxNode* node = FbxNode::CreateInContainer(scene ? scene : mScene, name);
        (scene ? scene : mScene)->GetRootNode()->AddChild(node);
        return node;
    }

    // The sources of "Nodes" must always be the entries' nodes, in entry order.
    static void ExpectNodesFollowEntries(const FbxPose& pose) {
        // The counts must agree before the loop indexes both lists. A failed ASSERT leaves just
        // this helper, so the calling test goes on afterwards.
        ASSERT_EQ(pose.Nodes().GetSourceCount(), pose.EntryCount());
        for (int32_t i = 0; i < pose.EntryCount(); ++i)
            EXPECT_EQ(pose.Nodes().GetSourceAt(i), pose.NodeAt(i)) << "entry " << i;
    }

    FbxObjectManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
};

TEST_F(FbxPoseTest, IsRegisteredAsARestPoseTheSceneLists) {
    EXPECT_EQ(FbxObjectManager::FindClassByName("FbxPose"), FbxPose::ClassId);
    EXPECT_EQ(FbxUpper().pose.Get(), FbxPose::ClassId);
    EXPECT_STREQ(FbxPose::ClassId.Name(), "FbxPose");
    // CreateIn alone is enough for the scene to list the pose: the count below is 1 with no
    // further call.
    FbxPose* pose = FbxPose::CreateIn(mScene, "pose");
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->Kind(), 'r');
    // The type name follows the bind flag, so the same object reads as "RestPose" here and as
    // "BindPose" once the flag is set.
    EXPECT_STREQ(pose->GetTypeNameText().Text(), "RestPose");
    pose->SetIsBindPose(true);
    EXPECT_STREQ(pose->GetTypeNameText().Text(), "BindPose");
    EXPECT_EQ(mScene->GetPoseCount(), 1);
    EXPECT_EQ(mScene->GetPose(0), pose);
    // A null container or manager yields a null pose instead of an unattached one.
    EXPECT_EQ(FbxPose::CreateIn(nullptr, "none"), nullptr);
    EXPECT_EQ(FbxPose::Create(nullptr, "none"), nullptr);
}

TEST_F(FbxPoseTest, QueriesOutsideTheEntriesAnswerNeutralValues) {
    FbxPose* pose = FbxPose::Create(mManager, "pose");
    // A null node is refused with -1 and leaves no entry.
    EXPECT_EQ(pose->Add(nullptr, PoseTestTranslation(1.0)), -1);
    EXPECT_EQ(pose->EntryCount(), 0);
    FbxNode* node = MakeNode("a");
    // Stored as local and with x = 1, so the neutral answers below, false and the default matrix,
    // cannot be mistaken for this entry's own values.
    ASSERT_EQ(pose->Add(node, PoseTestTranslation(1.0), true), 0);
    // With a single entry, 0 is the one valid index; -1 and 1 are its nearest neighbours on either
    // side.
    for (int32_t index : {-1, 1}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(pose->GetMatrix(index).Equals(FbxAffineMatrix()));
        EXPECT_EQ(pose->NodeAt(index), nullptr);
        EXPECT_FALSE(pose->IsLocalMatrix(index));
        EXPECT_EQ(pose->EntryAt(index), nullptr);
    }
    EXPECT_TRUE(pose->IsLocalMatrix(0));
    EXPECT_EQ(pose->IndexOfNode(nullptr), -1);
    // Removing outside the range does nothing, so the count stays at 1.
    pose->RemoveAt(-1);
    pose->RemoveAt(1);
    EXPECT_EQ(pose->EntryCount(), 1);
}

// Adding a node the pose already holds returns its existing index or -1, and in both cases the
// stored matrix stays. The check decides just which of the two comes back.
TEST_F(FbxPoseTest, AnAddNeverReplacesTheNodesEntry) {
    FbxPose* pose = FbxPose::CreateIn(mScene, "pose");
    FbxNode* node = MakeNode("a");
    ASSERT_EQ(pose->Add(node, PoseTestTranslation(1.0)), 0);
    // Off by 5e-7, inside the 1e-6 tolerance, so a checked add treats it as the same matrix and
    // returns index 0. The last case is off by 2e-6 and gets -1.
    const FbxAffineMatrix nearlySame = PoseTestTranslation(1.0 + 5e-7);
    struct Case {
        const char* what;
        FbxAffineMatrix matrix;
        bool unchecked;
        int32_t expected;
    } cases[] = {
        {"unchecked, other matrix", PoseTestTranslation(2.0), true, 0},
        {"checked, within 1e-6", nearlySame, false, 0},
        {"checked, beyond 1e-6", PoseTestTranslation(1.0 + 2e-6), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third argument is the local flag, the fourth skips the matrix check. With the check
        // skipped, even x = 2 against the stored 1 returns 0.
        EXPECT_EQ(pose->Add(node, c.matrix, false, c.unchecked), c.expected);
        EXPECT_EQ(pose->EntryCount(), 1);
        EXPECT_TRUE(pose->GetMatrix(0).Equals(PoseTestTranslation(1.0)));
        // Compared exactly, because 1.0000005 written over the entry could pass a comparison that
        // has a tolerance.
        EXPECT_EQ(pose->GetMatrix(0).ElementAt(3, 0), 1.0);
    }
    ExpectNodesFollowEntries(*pose);
}

// A checked add to a bind pose fails when another bind pose holds the same node with a different
// matrix, even if that pose lies in another scene.
TEST_F(FbxPoseTest, ACheckedAddToABindPoseMeetsTheOtherBindPosesOfEveryScene) {
    FbxScene* other = FbxScene::Create(mManager, "other");
    FbxNode* node = MakeNode("a");
    FbxPose* first = FbxPose::CreateIn(other, "first");
    first->SetIsBindPose(true);
    // The node lives in the fixture's scene while this pose lives in the other one, so the
    // conflict below has to be found across scenes.
    ASSERT_EQ(first->Add(node, PoseTestTranslation(1.0)), 0);
    FbxPose* second = FbxPose::CreateIn(mScene, "second");
    second->SetIsBindPose(true);
    EXPECT_EQ(second->Add(node, PoseTestTranslation(2.0)), -1);
    // Skipping the check lets the two bind poses disagree, 1 against 2. The third pose below needs
    // that state.
    EXPECT_EQ(second->Add(node, PoseTestTranslation(2.0), false, true), 0);
    FbxPose* rest = FbxPose::CreateIn(mScene, "rest");
    // A rest pose is not held to the bind poses: x = 3 is accepted although they hold 1 and 2.
    EXPECT_EQ(rest->Add(node, PoseTestTranslation(3.0)), 0);
    FbxPose* third = FbxPose::CreateIn(mScene, "third");
    third->SetIsBindPose(true);
    // The first bind pose agrees, the second does not.
    EXPECT_EQ(third->Add(node, PoseTestTranslation(1.0)), -1);
}

TEST_F(FbxPoseTest, RemovingKeepsTheOrderOfEntriesAndOfNodes) {
    FbxPose* pose = FbxPose::CreateIn(mScene, "pose");
    FbxNode* nodes[] = {MakeNode("a"), MakeNode("b"), MakeNode("c"), MakeNode("d")};
    // Each matrix's x equals the entry's first index, so an entry can still be recognised after it
    // has shifted.
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(pose->Add(nodes[i], PoseTestTranslation(i)), i);
    // Leaves b, c, d. Entry 1 is now c and must still carry x = 2, which shows that matrices move
    // together with their nodes.
    pose->RemoveAt(0);
    ASSERT_EQ(pose->EntryCount(), 3);
    EXPECT_EQ(pose->NodeAt(0), nodes[1]);
    EXPECT_EQ(pose->NodeAt(1), nodes[2]);
    EXPECT_EQ(pose->GetMatrix(1).ElementAt(3, 0), 2.0);
    EXPECT_EQ(pose->IndexOfNode(nodes[0]), -1);
    EXPECT_EQ(pose->IndexOfNode(nodes[3]), 2);
    ExpectNodesFollowEntries(*pose);
    // Removed twice in a row, then added again: it goes to the end.
    pose->RemoveAt(1);
    // From b, c, d the first removal leaves b, d and this one leaves d alone, so the add that
    // follows lands at index 1.
    pose->RemoveAt(0);
    EXPECT_EQ(pose->Add(nodes[0], PoseTestTranslation(9.0)), 1);
    EXPECT_EQ(pose->NodeAt(0), nodes[3]);
    ExpectNodesFollowEntries(*pose);
}

TEST_F(FbxPoseTest, DestroyingANodeLeavesEveryPoseHoldingIt) {
    FbxScene* other = FbxScene::Create(mManager, "other");
    FbxNode* kept = MakeNode("kept");
    FbxNode* doomed = MakeNode("doomed");
    FbxPose* here = FbxPose::CreateIn(mScene, "here");
    FbxPose* there = FbxPose::CreateIn(other, "there");
    // No scene lists this one: its node must not dangle either.
    FbxPose* loose = FbxPose::Create(mManager, "loose");
    // The doomed node goes in first, so its removal shifts the kept one from index 1 to 0. Reading
    // x = 2 there afterwards shows that the right matrix was dropped.
    for (FbxPose* pose : {here, there, loose}) {
        ASSERT_EQ(pose->Add(doomed, PoseTestTranslation(1.0)), 0);
        ASSERT_EQ(pose->Add(kept, PoseTestTranslation(2.0)), 1);
    }
    FbxObject::Destroy(doomed);
    for (FbxPose* pose : {here, there, loose}) {
        SCOPED_TRACE(pose->GetName());
        ASSERT_EQ(pose->EntryCount(), 1);
        EXPECT_EQ(pose->NodeAt(0), kept);
        EXPECT_EQ(pose->GetMatrix(0).ElementAt(3, 0), 2.0);
        ExpectNodesFollowEntries(*pose);
    }
    // A pose destroyed first leaves no link on the node.
    FbxObject::Destroy(here);
    // The pose "here" is already gone, so this must reach just the two remaining poses and empty
    // them.
    FbxObject::Destroy(kept);
    EXPECT_EQ(there->EntryCount(), 0);
    EXPECT_EQ(loose->EntryCount(), 0);
}

// An add refused memory at any point leaves the pose as it was: the node, destroyed
// before the pose, is not named by it, and neither the node's teardown nor the pose's
// reaches the other.
TEST_F(FbxPoseTest, AnAddRefusedMemoryLeavesNoEntryBehind) {
    FbxNode* kept = MakeNode("kept");
    // The loop has no condition of its own: it ends once an add succeeds, and the assertion below
    // stops it if none does within 1000 rounds.
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        ASSERT_LT(allowed, 1000) << "the add never went through";
        // A new pose per round, with one entry already in it, so a failed add has existing state
        // it could damage. The kept node outlives these poses and is linked to each in turn.
        FbxPose* pose = FbxPose::CreateIn(mScene, "pose");
        ASSERT_EQ(pose->Add(kept, PoseTestTranslation(2.0)), 0);
        FbxNode* node = MakeNode("added");
        bool added = false;
        {
            // The limit's scope holds the add and nothing else, so the checks and the teardown
            // below can allocate freely.
            const testing::FbxAllocationLimit limit(allowed);
            try {
                // The kept node has index 0, so success means index 1. An exception leaves the
                // flag false.
                added = pose->Add(node, PoseTestTranslation(1.0)) == 1;
            } catch (const std::bad_alloc&) {
            }
        }
        if (!added) {
            EXPECT_EQ(pose->EntryCount(), 1);
            EXPECT_EQ(pose->IndexOfNode(node), -1);
            ExpectNodesFollowEntries(*pose);
        }
        // Destroyed before the pose on purpose. Whether or not the add went through, the pose must
        // then be back to the kept node alone.
        FbxObject::Destroy(node);
        EXPECT_EQ(pose->EntryCount(), 1);
        EXPECT_EQ(pose->NodeAt(0), kept);
        FbxObject::Destroy(pose);
        // Leaving only here means the successful round goes through the same teardown checks as
        // the failed ones.
        if (added) break;
    }
}

TEST_F(FbxPoseTest, FindsThePosesOfANodeByKind) {
    FbxScene* other = FbxScene::Create(mManager, "other");
    FbxNode* node = MakeNode("a");
    FbxNode* filler = MakeNode("b");
    FbxPose* bind = FbxPose::CreateIn(mScene, "bind");
    bind->SetIsBindPose(true);
    FbxPose* rest = FbxPose::CreateIn(mScene, "rest");
    FbxPose* elsewhere = FbxPose::CreateIn(other, "elsewhere");
    // The filler takes index 0, so the node sits at 1 in this pose and the reported index is not
    // simply zero.
    bind->Add(filler, PoseTestTranslation(0.0));
    bind->Add(node, PoseTestTranslation(1.0));
    rest->Add(node, PoseTestTranslation(1.0));
    elsewhere->Add(node, PoseTestTranslation(1.0));
    // Filter 0 takes both kinds, 1 bind poses, 2 rest poses, and 3 matches none. Filter 0 gives 2
    // rather than 3 because the pose in the other scene is left out.
    struct Case {
        int32_t filter;
        int32_t count;
    } cases[] = {{0, 2}, {1, 1}, {2, 1}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        FbxDynArray<FbxPose*> poses;
        FbxDynArray<int32_t> indices;
        EXPECT_EQ(FbxPose::CollectPosesOfNode(c.filter, mScene, node, poses, indices), c.count > 0);
        EXPECT_EQ(poses.Count(), c.count);
        EXPECT_EQ(indices.Count(), c.count);
    }
    FbxDynArray<FbxPose*> poses;
    FbxDynArray<int32_t> indices;
    ASSERT_TRUE(FbxPose::FindBindPosesOfNode(mScene, node, poses, indices));
    EXPECT_EQ(poses[0], bind);
    EXPECT_EQ(indices[0], 1);
    // The arrays still hold the one bind pose found above and are appended to: 1 plus the three
    // poses found across the manager's scenes makes 4.
    EXPECT_TRUE(FbxPose::FindPosesOfNode(mManager, node, poses, indices));
    EXPECT_EQ(poses.Count(), 4);
    EXPECT_FALSE(FbxPose::CollectPosesOfNode(0, nullptr, node, poses, indices));
    EXPECT_FALSE(FbxPose::CollectPosesOfNode(0, mScene, nullptr, poses, indices));
}

TEST_F(FbxPoseTest, ACopyReadsItsNodesFromItsConnections) {
    FbxPose* source = FbxPose::CreateIn(mScene, "source");
    source->SetIsBindPose(true);
    FbxNode* a = MakeNode("a");
    FbxNode* b = MakeNode("b");
    source->Add(a, PoseTestTranslation(1.0), true);
    source->Add(b, PoseTestTranslation(2.0));
    FbxPose* copy = FbxPose::Create(mManager, "copy");
    // Brings over the bind flag, the matrices and their local flags; the nodes are then taken from
    // the copy's own "Nodes" connections.
    copy->CopyFrom(*source);
    EXPECT_TRUE(copy->IsBindPose());
    ASSERT_EQ(copy->EntryCount(), 2);
    EXPECT_EQ(copy->NodeAt(0), a);
    EXPECT_TRUE(copy->IsLocalMatrix(0));
    EXPECT_EQ(copy->NodeAt(1), b);
    EXPECT_EQ(copy->GetMatrix(1).ElementAt(3, 0), 2.0);
    ExpectNodesFollowEntries(*copy);
    // Another class copies nothing.
    FbxObject* plain = FbxObject::Create(mManager, "plain");
    copy->CopyFrom(*plain);
    EXPECT_EQ(copy->EntryCount(), 2);
    // The copy is linked to its nodes in its own right, so destroying a drops its entry here as
    // well and b moves from index 1 to 0.
    FbxObject::Destroy(a);
    EXPECT_EQ(copy->IndexOfNode(b), 0);
    // Right after a copy, an add finds the copied node instead of listing it twice.
    FbxPose* again = FbxPose::Create(mManager, "again");
    again->CopyFrom(*source);
    // No query comes between the copy and this add, so the add itself must first bring the nodes
    // up to date. The source holds just b by now, hence index 0 and a count of 1.
    EXPECT_EQ(again->Add(b, PoseTestTranslation(5.0), false, true), 0);
    EXPECT_EQ(again->EntryCount(), 1);
    ExpectNodesFollowEntries(*again);
}

// A copy reads its nodes again from "Nodes" at the next query; whether that read is
// refused memory at any point or not, every entry's node stays linked to the pose,
// so a node destroyed afterwards leaves it, whichever entry held it. The sources
// are the copied nodes swapped, or two others.
TEST_F(FbxPoseTest, NodesReadAgainKeepEveryEntryLinked) {
    for (const bool swapped : {true, false}) {
        for (int allowed = 0;; ++allowed) {
            SCOPED_TRACE(std::string(swapped ? "swapped" : "others") + ", " + std::to_string(allowed) +
                         " allowed");
            ASSERT_LT(allowed, 1000) << "the nodes were never read";
            FbxNode* a = MakeNode("a");
            FbxNode* b = MakeNode("b");
            FbxNode* c = MakeNode("c");
            FbxNode* d = MakeNode("d");
            FbxPose* source = FbxPose::CreateIn(mScene, "source");
            source->Add(a, PoseTestTranslation(1.0));
            source->Add(b, PoseTestTranslation(2.0));
            FbxPose* copy = FbxPose::CreateIn(mScene, "copy");
            copy->CopyFrom(*source);
            // With the source gone, the links that matter below are those of the copy.
            FbxObject::Destroy(source);
            FbxNode* first = swapped ? b : c;
            FbxNode* second = swapped ? a : d;
            // The sources are replaced before the copy is first queried, so the read finds nodes
            // that differ from the copied ones: b, a when swapped, c, d otherwise.
            copy->Nodes().DisconnectAllSourceObjects();
            copy->Nodes().ConnectSourceObject(first, 0);
            copy->Nodes().ConnectSourceObject(second, 0);
            bool read = false;
            {
                const testing::FbxAllocationLimit limit(allowed);
                try {
                    // This query triggers the read, and it does so under the allocation limit. A
                    // refusal leaves the flag false.
                    read = copy->NodeAt(0) == first;
                } catch (const std::bad_alloc&) {
                }
            }
            FbxObject::Destroy(first);
            if (read) {
                ASSERT_EQ(copy->EntryCount(), 1);
                EXPECT_EQ(copy->NodeAt(0), second);
                // Entry 0 went with its node, and the survivor keeps the matrix of entry 1, x = 2,
                // whichever node now stands there.
                EXPECT_EQ(copy->GetMatrix(0).ElementAt(3, 0), 2.0);
            }
            for (FbxNode* node : {a, b, c, d}) {
                if (node != first) FbxObject::Destroy(node);
            }
            // All four nodes are destroyed by now, so an entry that is left after a refused read
            // must name no node. A non-null result would be a dangling pointer.
            for (int32_t i = 0; i < copy->EntryCount(); ++i) EXPECT_EQ(copy->NodeAt(i), nullptr);
            FbxObject::Destroy(copy);
            // Ends the inner loop only, so the other variant still runs. Stopping on a failure
            // avoids repeating it for each larger budget.
            if (read || HasFailure()) break;
        }
    }
}

TEST_F(FbxPoseTest, FindsAnEntryByItsNodesNameWithoutClassPrefix) {
    FbxPose* pose = FbxPose::CreateIn(mScene, "pose");
    FbxNode* first = MakeNode("first");
    FbxNode* arm = MakeNode("arm");
    // Changes the current name and leaves the initial one as "arm", so the two lookup modes give
    // different answers for one node.
    arm->SetCurrentName("elbow");
    arm->SetNameSpacePrefix(FbxCharString("rig:"));
    pose->Add(first, FbxAffineMatrix());
    pose->Add(arm, FbxAffineMatrix());
    // The "Model::" prefix must not count in the comparison, as the node's initial name is plain
    // "arm".
    FbxNameRecord byInitial("Model::arm");
    FbxNameRecord byCurrent("elbow");
    // The mode works as a set of flags: 3 allows both names and one match is enough, while 0
    // allows neither and finds nothing.
    struct Case {
        const FbxNameRecord* name;
        int32_t mode;
        int32_t expected;
    } cases[] = {
        {&byInitial, FbxPose::eInitialName, 1},
        {&byInitial, FbxPose::eCurrentName, -1},
        {&byCurrent, FbxPose::eCurrentName, 1},
        {&byCurrent, FbxPose::eInitialName, -1},
        {&byCurrent, 3, 1},
        {&byCurrent, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(pose->IndexOfNodeName(*c.name, c.mode), c.expected);
    }
    FbxNameRecord record;
    pose->NodeNameAt(1, record);
    EXPECT_STREQ(record.InitialNameText(), "arm");
    EXPECT_STREQ(record.CurrentNameText(), "elbow");
    EXPECT_STREQ(record.NamespaceText(), "rig:");
    FbxNameRecord none;
    // Index 2 is past the last entry, so the record keeps an empty current name.
    pose->NodeNameAt(2, none);
    EXPECT_STREQ(none.CurrentNameText(), "");
}

TEST_F(FbxPoseTest, TheFbx6NameCodecDecodesPoseNames) {
    // The decoder is handed just the scene, so the pose has to be created in it for its name to be
    // reached.
    FbxPose* pose = FbxPose::CreateIn(mScene, "Bind_ncl1_2");
    EXPECT_TRUE(FbxNameCodecV6().DecodeScene(mScene));
    EXPECT_STREQ(pose->GetName(), "Bind");
}

TEST_F(FbxPoseTest, MovingASkinnedNodesPivotMovesItsBindPoseEntry) {
    FbxNode* node = MakeNode("skinned");
    FbxMesh* mesh = FbxMesh::Create(mManager, "mesh");
    node->SetNodeAttribute(mesh);
    // The node needs a skinned mesh as its attribute, since the behaviour checked here is that of
    // a skinned node.
    mesh->AttachDeformer(FbxSkin::Create(mManager, "skin"));
    const FbxVec4 pivot(1.0, 2.0, 3.0, 0.0);
    node->SetPivotRotationPivot(FbxNodePivotSets::SourceSet, pivot);
    FbxPose* bind = FbxPose::CreateIn(mScene, "bind");
    bind->SetIsBindPose(true);
    FbxPose* rest = FbxPose::CreateIn(mScene, "rest");
    FbxNode* other = MakeNode("other");
    // Starts at index 0 as a local matrix, so both the move to the end and the change to a global
    // matrix can be seen afterwards.
    bind->Add(node, PoseTestTranslation(10.0), true);
    bind->Add(other, PoseTestTranslation(0.0));
    rest->Add(node, PoseTestTranslation(10.0));
    FbxNode::MovePivotsToOffsets(node, FbxVec4());
    // Taken out and added again at the end, as a global matrix.
    ASSERT_EQ(bind->EntryCount(), 2);
    EXPECT_EQ(bind->NodeAt(1), node);
    EXPECT_FALSE(bind->IsLocalMatrix(1));
    const FbxVec4 moved = bind->GetMatrix(1).ExtractTranslation();
    // The entry's translation (10, 0, 0) is shifted by the rotation pivot (1, 2, 3), giving (11,
    // 2, 3).
    EXPECT_DOUBLE_EQ(moved.X(), 11.0);
    EXPECT_DOUBLE_EQ(moved.Y(), 2.0);
    EXPECT_DOUBLE_EQ(moved.Z(), 3.0);
    // Rest poses are left alone: the same node keeps x = 10 here.
    EXPECT_EQ(rest->GetMatrix(0).ElementAt(3, 0), 10.0);
    ExpectNodesFollowEntries(*bind);
}

}  // namespace
}  // namespace vuvuvu
