/*
 * Exercises a cluster's weighted control points, bind matrices, node connections and copying. The
 * tests build objects through the fixture's manager, change them with the cluster's own calls and
 * read them back through its getters. Where the getters don't tell enough, FbxStorageRoomReads
 * gives the allocated capacity and StoredBindMatrix the matrix as it was set. The matrix tests
 * rest on the tables below: one survives the getters' rebuild, one is altered by it, and one holds
 * the altered result.
 */
#include "vuvuvu/geometry/FbxCluster.h"

#include <cmath>

#include "FbxDeformerTestSupport.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxSubDeformer.h"
#include "vuvuvu/geometry/internal/FbxStorageRoomReads.h"

namespace vuvuvu {
namespace {

// Composed by tests/geometry/bind_matrices_expected.py, outside the library's
// matrix code.
const double kMirrored[4][4] = {
    {0.70710678118654768, 1.2247448713915892, 1.4142135623730949, 0.0},
    {-2.7803300858899105, 0.38047945213296686, 1.0606601717798212, 0.0},
    {-0.50730593617728781, 3.1213203435596424, -2.4494897427831783, 0.0},
    {1, -2, 3, 1.0},
};
// Rows 0 and 1 have a dot product of 2 * 1 = 2, so they are not perpendicular, and a rotation with
// one scale per row cannot reproduce this block.
const double kSheared[4][4] = {
    {2, 0, 0, 0.0},
    {1, 3, 0, 0.0},
    {0, 0, 3, 0.0},
    {4, 5, 6, 1.0},
};
// What the getters return for kSheared. Row 1 was (1, 3, 0), of length sqrt(1 + 9) =
// 3.1622776601683795; without its lean toward row 0 that length stands alone on the diagonal. The
// other rows are unchanged.
const double kShearedRebuilt[4][4] = {
    {2, 0, 0, 0.0},
    {0, 3.1622776601683795, 0, 0.0},
    {0, 0, 3, 0.0},
    {4, 5, 6, 1.0},
};

using ClusterTest = DeformerTest;

TEST_F(ClusterTest, NewClusterIsAdditiveUnlinkedAndEmpty) {
    FbxCluster* cluster = Cluster("bone");
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster->GetLinkModeCode(), FbxCluster::eAdditive);
    EXPECT_TRUE(SameDoubles(cluster->GetBindMeshMatrix(), FbxAffineMatrix()));
    EXPECT_TRUE(SameDoubles(cluster->GetBindLinkMatrix(), FbxAffineMatrix()));
    EXPECT_FALSE(cluster->HasBindParentMatrix());
    // With no influences both arrays are null, not empty blocks, so callers must go by the count
    // before they index.
    EXPECT_EQ(cluster->GetControlPointIndexData(), nullptr);
    EXPECT_EQ(cluster->GetControlPointWeightData(), nullptr);
    EXPECT_EQ(cluster->GetControlPointIndexCount(), 0);
    EXPECT_EQ(cluster->GetLinkedNode(), nullptr);
    EXPECT_EQ(cluster->GetAssociatedNode(), nullptr);
    EXPECT_STREQ(cluster->GetLinkName().Text(), "");
    EXPECT_STREQ(cluster->UserDataId().Text(), "");
    EXPECT_TRUE(cluster->SrcModelReference.IsValid());
    EXPECT_EQ(cluster->SubDeformerTypeCode(), FbxSubDeformer::eCluster);
    // The list receives the cluster's flag text only; the plain sub-deformer in the next test adds
    // none.
    FbxTextList flags;
    cluster->ListTypeFlags(flags);
    ASSERT_EQ(flags.Count(), 1);
    EXPECT_STREQ(flags.TextAt(0), "SubDeformer");
}

// Sub-deformers sit beside the deformers, so a search for deformers never
// yields a cluster.
TEST_F(ClusterTest, ClustersAreNoDeformers) {
    FbxCluster* cluster = Cluster("bone");
    EXPECT_TRUE(cluster->RuntimeClassInherits(FbxSubDeformer::ClassId));
    EXPECT_FALSE(cluster->RuntimeClassInherits(FbxDeformer::ClassId));
    EXPECT_FALSE(cluster->IsDeformer());
    EXPECT_FALSE(FbxSubDeformer::ClassId.Inherits(FbxDeformer::ClassId));
    EXPECT_TRUE(FbxObjectManager::FindClassByName("FbxSubDeformer") == FbxSubDeformer::ClassId);

    // The base class can be instantiated by its class id. It reports eUnknown and no flags, so
    // eCluster and the "SubDeformer" flag come from the cluster itself.
    FbxObject* plain = mManager->CreateObjectOfClass(FbxSubDeformer::ClassId, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(static_cast<FbxSubDeformer*>(plain)->SubDeformerTypeCode(), FbxSubDeformer::eUnknown);
    FbxTextList flags;
    plain->ListTypeFlags(flags);
    EXPECT_EQ(flags.Count(), 0);
}

TEST_F(ClusterTest, InfluencesAppendInPairsAndDoubleTheirCapacity) {
    FbxCluster* cluster = Cluster("bone");
    // A negative control point index is dropped before anything is allocated, so the arrays stay
    // null.
    cluster->AppendInfluence(-1, 0.5);
    EXPECT_EQ(cluster->GetControlPointIndexCount(), 0);
    EXPECT_EQ(cluster->GetControlPointIndexData(), nullptr);

    // Capacity doubles only when the block is full: the third append finds 2 of 2 used and grows
    // to 4, the fourth fits, the fifth grows to 8.
    const int32_t expectedCapacity[] = {1, 2, 4, 4, 8};
    for (int32_t i = 0; i < 5; ++i) {
        cluster->AppendInfluence(7 + i, 0.5 + i);
        EXPECT_EQ(cluster->GetControlPointIndexCount(), i + 1);
        EXPECT_EQ(FbxStorageRoomReads::InfluenceCapacity(*cluster), expectedCapacity[i]);
    }
    // Read again after all the growth, to show that each reallocation carried index and weight
    // over at the same position. The weights are halves, exact in binary, so plain equality holds.
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(cluster->GetControlPointIndexData()[i], 7 + i);
        EXPECT_EQ(cluster->GetControlPointWeightData()[i], 0.5 + i);
    }
}

// Unlike appending, which leaves spare room, a resize makes the capacity equal the count, and it
// clears whatever lies past the old count.
TEST_F(ClusterTest, ResizeIsExactAndZeroesEveryNewItem) {
    FbxCluster* cluster = Cluster("bone");
    for (int32_t i = 0; i < 3; ++i) cluster->AppendInfluence(10 + i, 1.0);
    ASSERT_EQ(FbxStorageRoomReads::InfluenceCapacity(*cluster), 4);
    // The kept block's fourth slot was never written: it must still read 0.
    ASSERT_TRUE(cluster->ResizeInfluences(4));
    EXPECT_EQ(FbxStorageRoomReads::InfluenceCapacity(*cluster), 4);
    EXPECT_EQ(cluster->GetControlPointIndexData()[3], 0);
    EXPECT_EQ(cluster->GetControlPointWeightData()[3], 0.0);

    // Shrinking then growing within no reallocation must not bring old items back.
    ASSERT_TRUE(cluster->ResizeInfluences(2));
    EXPECT_EQ(FbxStorageRoomReads::InfluenceCapacity(*cluster), 2);
    ASSERT_TRUE(cluster->ResizeInfluences(6));
    EXPECT_EQ(FbxStorageRoomReads::InfluenceCapacity(*cluster), 6);
    // Item 1 was inside both the shrink to 2 and the growth to 6, so it keeps its 11; item 2 was
    // cut off and must read 0, not its former 12.
    EXPECT_EQ(cluster->GetControlPointIndexData()[1], 11);
    for (int32_t i = 2; i < 6; ++i) {
        EXPECT_EQ(cluster->GetControlPointIndexData()[i], 0);
        EXPECT_EQ(cluster->GetControlPointWeightData()[i], 0.0);
    }

    // A negative count is refused with false and leaves the six items alone, while zero succeeds
    // and gives both arrays up.
    EXPECT_FALSE(cluster->ResizeInfluences(-1));
    EXPECT_EQ(cluster->GetControlPointIndexCount(), 6);
    ASSERT_TRUE(cluster->ResizeInfluences(0));
    EXPECT_EQ(cluster->GetControlPointIndexData(), nullptr);
    EXPECT_EQ(cluster->GetControlPointWeightData(), nullptr);
}

// The readers' resize: exact, the items kept, both arrays alike; what is past the
// old count is the caller's to write.
TEST_F(ClusterTest, UnfilledResizeIsExactAndKeepsTheItems) {
    FbxCluster* cluster = Cluster("bone");
    for (int32_t i = 0; i < 3; ++i) cluster->AppendInfluence(10 + i, 0.5 + i);
    // Covers growing, shrinking, an unchanged count and growing again. Items 0 and 1 alone are
    // inside every size, so they are the ones compared on each pass.
    for (int32_t n : {5, 2, 2, 7}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(cluster->ResizeInfluencesUnfilled(n));
        EXPECT_EQ(cluster->GetControlPointIndexCount(), n);
        EXPECT_EQ(FbxStorageRoomReads::InfluenceCapacity(*cluster), n);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(cluster->GetControlPointIndexData()[i], 10 + i);
            EXPECT_EQ(cluster->GetControlPointWeightData()[i], 0.5 + i);
        }
        // Every item is writable.
        for (int32_t i = 2; i < n; ++i) {
            cluster->GetControlPointIndexData()[i] = i;
            cluster->GetControlPointWeightData()[i] = 1.0;
        }
    }
    EXPECT_FALSE(cluster->ResizeInfluencesUnfilled(-1));
    EXPECT_EQ(cluster->GetControlPointIndexCount(), 7);
    ASSERT_TRUE(cluster->ResizeInfluencesUnfilled(0));
    EXPECT_EQ(cluster->GetControlPointIndexData(), nullptr);
    EXPECT_EQ(cluster->GetControlPointWeightData(), nullptr);
}

// The setters keep the matrix as given, but the getters compose theirs again from translation,
// rotation and scale. Hence the getters are compared within a tolerance and StoredBindMatrix
// exactly.
TEST_F(ClusterTest, BindMatrixGettersRebuildWhatTheSettersStoreExactly) {
    FbxCluster* cluster = Cluster("bone");
    const FbxAffineMatrix mirrored = Rows(kMirrored);
    const FbxAffineMatrix sheared = Rows(kSheared);

    // Translation, rotation and a mirroring scale come back within rounding.
    cluster->SetBindMeshMatrix(mirrored);
    ExpectNearMatrix(cluster->GetBindMeshMatrix(), mirrored, 1e-12);

    // Shear is dropped; translation and row lengths stay.
    cluster->SetBindLinkMatrix(sheared);
    ExpectNearMatrix(cluster->GetBindLinkMatrix(), Rows(kShearedRebuilt), 1e-12);
    EXPECT_TRUE(SameDoubles(cluster->StoredBindMatrix(FbxClusterMatrix::eTransformLink), sheared));

    cluster->SetBindAssociateMatrix(sheared);
    ExpectNearMatrix(cluster->GetBindAssociateMatrix(), Rows(kShearedRebuilt), 1e-12);
    EXPECT_TRUE(SameDoubles(cluster->StoredBindMatrix(FbxClusterMatrix::eAssociateModel), sheared));
    // Setting the link and associate matrices must not disturb the mesh matrix set earlier; each
    // kind has its own storage.
    EXPECT_TRUE(SameDoubles(cluster->StoredBindMatrix(FbxClusterMatrix::eTransform), mirrored));

    // The parent matrix is optional: setting it turns HasBindParentMatrix on, and Reset turns it
    // off and brings back the default matrix.
    cluster->SetBindParentMatrix(mirrored);
    EXPECT_TRUE(cluster->HasBindParentMatrix());
    ExpectNearMatrix(cluster->GetBindParentMatrix(), mirrored, 1e-12);

    cluster->Reset();
    EXPECT_FALSE(cluster->HasBindParentMatrix());
    EXPECT_TRUE(SameDoubles(cluster->GetBindParentMatrix(), FbxAffineMatrix()));
    EXPECT_TRUE(SameDoubles(cluster->StoredBindMatrix(FbxClusterMatrix::eTransformLink), FbxAffineMatrix()));
}

// Readers attach one node per cluster; a second attach keeps the first node as
// the link and takes the second's name.
TEST_F(ClusterTest, LinkNodeIsTheFirstNodeAttached) {
    FbxCluster* cluster = Cluster("bone");
    FbxNode* a = Node("A");
    FbxNode* b = Node("B");
    // Attaching null is accepted and changes neither the link nor its name.
    cluster->AttachLinkNode(nullptr);
    EXPECT_EQ(cluster->GetLinkedNode(), nullptr);
    EXPECT_STREQ(cluster->GetLinkName().Text(), "");

    cluster->AttachLinkNode(a);
    EXPECT_EQ(cluster->GetLinkedNode(), a);
    EXPECT_STREQ(cluster->GetLinkName().Text(), "A");
    cluster->AttachLinkNode(b);
    EXPECT_EQ(cluster->GetLinkedNode(), a);
    EXPECT_STREQ(cluster->GetLinkName().Text(), "B");

    // A connection made by other means links as well.
    FbxCluster* other = Cluster("other");
    // GetLinkedNode looks at the connected source objects, not at a pointer kept by
    // AttachLinkNode, so a node connected directly is found too.
    other->AttachSourceObject(b);
    EXPECT_EQ(other->GetLinkedNode(), b);

    // After a reset neither node is left to become the link.
    cluster->Reset();
    EXPECT_EQ(cluster->GetLinkedNode(), nullptr);
    EXPECT_FALSE(cluster->IsSourceObject(a));
    EXPECT_FALSE(cluster->IsSourceObject(b));
    EXPECT_STREQ(cluster->GetLinkName().Text(), "");
}

// The associate node hangs on the SrcModelReference property, not on the cluster's own sources,
// which keeps it apart from the link node.
TEST_F(ClusterTest, AssociateModelIsReplacedAndCleared) {
    FbxCluster* cluster = Cluster("bone");
    FbxNode* a = Node("A");
    FbxNode* b = Node("B");
    cluster->SetAssociatedNode(a);
    EXPECT_EQ(cluster->GetAssociatedNode(), a);
    EXPECT_STREQ(cluster->GetAssociateModelName().Text(), "A");
    // The associate model is no link.
    EXPECT_EQ(cluster->GetLinkedNode(), nullptr);

    cluster->SetAssociatedNode(b);
    EXPECT_EQ(cluster->GetAssociatedNode(), b);
    // The count stays at 1 because setting B disconnects A first; were both left connected, A
    // would still come first.
    EXPECT_EQ(cluster->SrcModelReference.GetSourceCount(), 1);

    cluster->SetAssociatedNode(nullptr);
    EXPECT_EQ(cluster->GetAssociatedNode(), nullptr);
    EXPECT_EQ(cluster->SrcModelReference.GetSourceCount(), 0);
    EXPECT_STREQ(cluster->GetAssociateModelName().Text(), "");

    // Associated again so that Reset has a connection and a name to clear.
    cluster->SetAssociatedNode(a);
    cluster->Reset();
    EXPECT_EQ(cluster->GetAssociatedNode(), nullptr);
    EXPECT_STREQ(cluster->GetAssociateModelName().Text(), "");
}

// The copy shares the source's nodes through connections of its own; the nodes themselves are not
// duplicated.
TEST_F(ClusterTest, CopyTakesEverythingAndNeverCrossesClasses) {
    FbxCluster* source = Cluster("source");
    FbxNode* link = Node("link");
    FbxNode* model = Node("model");
    source->AttachLinkNode(link);
    source->SetAssociatedNode(model);
    source->SetUserDataText("id", "data");
    source->SetLinkModeCode(FbxCluster::eTotalOne);
    source->SetBindLinkMatrix(Rows(kSheared));
    source->SetBindParentMatrix(Rows(kMirrored));
    source->AppendInfluence(3, 0.25);
    source->AppendInfluence(9, 0.75);

    FbxCluster* copy = Cluster("copy");
    // Gives the target old content first, to prove that copying replaces and does not add. An
    // appended copy would count 3 influences, and a surviving "stale" node, attached first, would
    // still be the link.
    copy->AppendInfluence(1, 1.0);
    copy->AttachLinkNode(Node("stale"));
    copy->CopyFrom(*source);
    EXPECT_STREQ(copy->GetName(), "source");
    EXPECT_EQ(copy->GetLinkedNode(), link);
    EXPECT_STREQ(copy->GetLinkName().Text(), "link");
    EXPECT_EQ(copy->GetAssociatedNode(), model);
    EXPECT_STREQ(copy->UserDataId().Text(), "id");
    EXPECT_STREQ(copy->UserData().Text(), "data");
    EXPECT_EQ(copy->GetLinkModeCode(), FbxCluster::eTotalOne);
    // Compared on the stored matrix, since the getter would drop the shear and hide a copy made
    // from the rebuilt one.
    EXPECT_TRUE(SameDoubles(copy->StoredBindMatrix(FbxClusterMatrix::eTransformLink), Rows(kSheared)));
    EXPECT_TRUE(copy->HasBindParentMatrix());
    ASSERT_EQ(copy->GetControlPointIndexCount(), 2);
    EXPECT_EQ(FbxStorageRoomReads::InfluenceCapacity(*copy), 2);
    EXPECT_EQ(copy->GetControlPointIndexData()[1], 9);
    EXPECT_EQ(copy->GetControlPointWeightData()[0], 0.25);

    // Onto itself or from another class: nothing changes.
    copy->CopyFrom(*copy);
    EXPECT_EQ(copy->GetControlPointIndexCount(), 2);
    copy->CopyFrom(*Skin("skin"));
    EXPECT_STREQ(copy->GetName(), "source");
    EXPECT_EQ(copy->GetControlPointIndexCount(), 2);
}

}  // namespace
}  // namespace vuvuvu
