/*
 * Checks a skin as the owner of an ordered list of clusters, of two parallel blend arrays and of a
 * way to edit the clusters' bind matrices. The clusters are the skin's connected source objects,
 * so attaching, detaching, copying and cloning all show through ClusterCount and ClusterAt. Most
 * tests start from one fixture skin with three distinguishable clusters. The copy and clone tests
 * then compare contents and count the manager's objects, which reveals clusters that were shared,
 * lost or made twice.
 */
#include "vuvuvu/geometry/FbxSkin.h"

#include <vector>

#include "FbxDeformerTestSupport.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/geometry/internal/FbxStorageRoomReads.h"
#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxObjectCloner.h"

namespace vuvuvu {
namespace {

// Adds a ready-made skin and two checks to the deformer fixture, so that the copy and both clone
// routes are held to the same idea of a faithful cluster copy.
class SkinTest : public DeformerTest {
protected:
    // A skin with three clusters "c0".."c2", each linked to a node of its own,
    // with i + 1 influences and a distinct link matrix.
    FbxSkin* SkinWithThreeClusters() {
        FbxSkin* skin = Skin("skin");
        for (int32_t i = 0; i < 3; ++i) {
            const char* names[] = {"c0", "c1", "c2"};
            const char* nodes[] = {"n0", "n1", "n2"};
            FbxCluster* cluster = Cluster(names[i]);
            cluster->AttachLinkNode(Node(nodes[i]));
            // Cluster 2, for example, gets the indices 20, 21 and 22 with weights 0.1, 0.2 and
            // 0.3, so no two clusters share an index.
            for (int32_t k = 0; k <= i; ++k) cluster->AppendInfluence(10 * i + k, 0.1 * (k + 1));
            FbxAffineMatrix link;
            link.ElementAt(3, 0) = i + 1.0;
            link.ElementAt(1, 0) = 0.5;  // shear, which a copy must keep
            cluster->SetBindLinkMatrix(link);
            skin->AttachSourceObject(cluster);
        }
        return skin;
    }

    // Counts the clusters known to the manager, attached to a skin or not, so a stray copy that no
    // skin refers to is found too.
    int32_t ClusterObjects() const {
        int32_t count = 0;
        for (int32_t i = 0; i < mManager->GetObjectCount(); ++i)
            count += mManager->GetObjectAt(i)->RuntimeClassInherits(FbxCluster::ClassId) ? 1 : 0;
        return count;
    }

    // The copied clusters are new objects carrying the originals' contents.
    static void ExpectCopiedClusters(const FbxSkin& original, const FbxSkin& copy, int32_t firstCopied) {
        for (int32_t i = 0; i < original.ClusterCount(); ++i) {
            const FbxCluster* from = original.ClusterAt(i);
            const FbxCluster* to = copy.ClusterAt(firstCopied + i);
            ASSERT_NE(to, nullptr);
            EXPECT_NE(to, from);
            EXPECT_STREQ(to->GetName(), from->GetName());
            // The linked node is shared, not duplicated: a copied cluster still follows the same
            // node as its original.
            EXPECT_EQ(to->GetLinkedNode(), from->GetLinkedNode());
            ASSERT_EQ(to->GetControlPointIndexCount(), from->GetControlPointIndexCount());
            for (int32_t k = 0; k < from->GetControlPointIndexCount(); ++k) {
                EXPECT_EQ(to->GetControlPointIndexData()[k], from->GetControlPointIndexData()[k]);
                EXPECT_EQ(to->GetControlPointWeightData()[k], from->GetControlPointWeightData()[k]);
            }
            // Compares the whole stored matrix, so the shear would be missed if a copy rebuilt the
            // matrix from translation, rotation and scale.
            EXPECT_TRUE(SameDoubles(to->StoredBindMatrix(FbxClusterMatrix::eTransformLink),
                                    from->StoredBindMatrix(FbxClusterMatrix::eTransformLink)));
        }
    }
};

TEST_F(SkinTest, NewSkinDefaults) {
    FbxSkin* skin = Skin("skin");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetAccuracy(), 50.0);
    EXPECT_EQ(skin->GetSkinningMode(), FbxSkin::eDefault);
    EXPECT_EQ(skin->DeformerTypeCode(), FbxDeformer::eSkin);
    EXPECT_TRUE(skin->IsDeformer());
    EXPECT_EQ(skin->ClusterCount(), 0);
    EXPECT_EQ(skin->ClusterAt(0), nullptr);
    EXPECT_EQ(skin->BlendIndexCount(), 0);
    EXPECT_EQ(skin->BlendIndexData(), nullptr);
    FbxTextList flags;
    skin->ListTypeFlags(flags);
    ASSERT_EQ(flags.Count(), 1);
    EXPECT_STREQ(flags.TextAt(0), "Deformer");

    // The base class can be created by itself; it has the unknown type code and lists no flag, so
    // the "Deformer" flag above comes with the skin.
    FbxObject* plain = mManager->CreateObjectOfClass(FbxDeformer::ClassId, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(static_cast<FbxDeformer*>(plain)->DeformerTypeCode(), FbxDeformer::eUnknown);
    FbxTextList none;
    plain->ListTypeFlags(none);
    EXPECT_EQ(none.Count(), 0);

    // Without a container nothing is created and null comes back.
    EXPECT_EQ(FbxSkin::CreateInContainer(nullptr, "x"), nullptr);
    FbxSkin* contained = FbxSkin::CreateInContainer(skin, "contained");
    ASSERT_NE(contained, nullptr);
    EXPECT_TRUE(skin->IsSourceObject(contained));
    FbxCluster* inSkin = FbxCluster::CreateInContainer(skin, "inSkin");
    // The contained skin was connected first, yet it does not take up a cluster index, because
    // only clusters are counted.
    EXPECT_EQ(skin->ClusterAt(0), inSkin);
}

TEST_F(SkinTest, ClustersAreTheClusterSourcesInOrder) {
    FbxSkin* skin = SkinWithThreeClusters();
    // A source of another class must not disturb the count or the indices.
    skin->AttachSourceObject(Node("not a cluster"));
    ASSERT_EQ(skin->ClusterCount(), 3);
    EXPECT_STREQ(skin->ClusterAt(2)->GetName(), "c2");
    EXPECT_EQ(skin->ClusterAt(3), nullptr);
    EXPECT_EQ(skin->ClusterAt(-1), nullptr);

    FbxCluster* middle = skin->ClusterAt(1);
    // Detaching returns the cluster on success and null if it is not connected, so a second call
    // is harmless. Later clusters move down by one: "c2" goes from index 2 to 1, and indices kept
    // from before are no longer valid.
    EXPECT_EQ(skin->DetachCluster(middle), middle);
    EXPECT_EQ(skin->DetachCluster(middle), nullptr);
    EXPECT_EQ(skin->DetachCluster(nullptr), nullptr);
    ASSERT_EQ(skin->ClusterCount(), 2);
    EXPECT_STREQ(skin->ClusterAt(1)->GetName(), "c2");
}

TEST_F(SkinTest, BlendArraysResizeTogetherExactly) {
    FbxSkin* skin = Skin("skin");
    ASSERT_TRUE(skin->ResizeBlendArrays(3));
    EXPECT_EQ(skin->BlendIndexCount(), 3);
    // The capacity equals the size, so a resize reserves no spare room in either array.
    EXPECT_EQ(FbxStorageRoomReads::BlendIndexCapacity(*skin), 3);
    EXPECT_EQ(FbxStorageRoomReads::BlendWeightCapacity(*skin), 3);
    for (int32_t i = 0; i < 3; ++i) {
        skin->BlendIndexData()[i] = i + 1;
        skin->BlendWeightData()[i] = 0.5;
    }
    // Growing keeps the old entries and sets the new ones to zero in both arrays.
    ASSERT_TRUE(skin->ResizeBlendArrays(5));
    EXPECT_EQ(skin->BlendIndexData()[2], 3);
    EXPECT_EQ(skin->BlendIndexData()[4], 0);
    EXPECT_EQ(skin->BlendWeightData()[3], 0.0);
    // A negative size is refused and leaves the five entries in place, while zero is allowed and
    // gives null data pointers.
    EXPECT_FALSE(skin->ResizeBlendArrays(-2));
    EXPECT_EQ(skin->BlendIndexCount(), 5);
    ASSERT_TRUE(skin->ResizeBlendArrays(0));
    EXPECT_EQ(skin->BlendIndexData(), nullptr);
    EXPECT_EQ(skin->BlendWeightData(), nullptr);
}

TEST_F(SkinTest, CopyAddsCopiesOfTheSourceClusters) {
    FbxSkin* source = SkinWithThreeClusters();
    source->SetAccuracy(12.5);
    source->SetSkinningMode(FbxSkin::eBlend);
    source->ResizeBlendArrays(2);
    source->BlendIndexData()[1] = 4;
    source->BlendWeightData()[1] = 0.75;

    FbxSkin* copy = Skin("copy");
    FbxCluster* own = Cluster("own");
    // This cluster shows how a skin copy differs from a surface copy: CopyFrom adds to the
    // clusters already there and does not replace them.
    copy->AttachSourceObject(own);
    const int32_t before = mManager->GetObjectCount();
    copy->CopyFrom(*source);
    EXPECT_STREQ(copy->GetName(), "skin");
    EXPECT_EQ(copy->GetAccuracy(), 12.5);
    EXPECT_EQ(copy->GetSkinningMode(), FbxSkin::eBlend);
    ASSERT_EQ(copy->BlendIndexCount(), 2);
    EXPECT_EQ(copy->BlendIndexData()[1], 4);
    EXPECT_EQ(copy->BlendWeightData()[1], 0.75);
    // The cluster it had stays, first; three new ones follow.
    ASSERT_EQ(copy->ClusterCount(), 4);
    EXPECT_EQ(copy->ClusterAt(0), own);
    // Exactly three more objects: the clusters are new, but their linked nodes are not.
    EXPECT_EQ(mManager->GetObjectCount(), before + 3);
    ExpectCopiedClusters(*source, *copy, 1);
    EXPECT_EQ(source->ClusterCount(), 3);

    // A source of another class is ignored, so no clusters are added a second time.
    copy->CopyFrom(*Cluster("other class"));
    EXPECT_EQ(copy->ClusterCount(), 4);
}

TEST_F(SkinTest, CloneCopiesClustersOnceAndRecordsThemWhenAMapIsGiven) {
    FbxSkin* source = SkinWithThreeClusters();
    // Both rounds use the same source, which must therefore come out of the first one unchanged.
    for (bool withMap : {false, true}) {
        SCOPED_TRACE(withMap ? "with a clone map" : "without a clone map");
        FbxCloneMap map;
        const int32_t before = mManager->GetObjectCount();
        FbxObject* cloned =
            source->Duplicate(FbxObject::CloneType::eSameClass, nullptr, withMap ? &map : nullptr);
        ASSERT_NE(cloned, nullptr);
        ASSERT_TRUE(cloned->RuntimeClassInherits(FbxSkin::ClassId));
        auto* clone = static_cast<FbxSkin*>(cloned);
        // The flag that marks a clone in progress must be cleared by the time Duplicate returns.
        EXPECT_FALSE(clone->HasObjectFlags(FbxObject::eBeingCloned));
        ASSERT_EQ(clone->ClusterCount(), 3);
        // Four new objects: the skin and its three clusters.
        EXPECT_EQ(mManager->GetObjectCount(), before + 4);
        ExpectCopiedClusters(*source, *clone, 0);
        // Only the clusters are recorded by this route; the skin itself would make it four.
        EXPECT_EQ(map.Count(), withMap ? 3 : 0);
        if (withMap) {
            for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(map.CloneOf(source->ClusterAt(i)), clone->ClusterAt(i));
        }
    }
}

// Through the cloner, which leaves a skin's clusters to the skin's own clone.
TEST_F(SkinTest, ClonerClonesEachClusterOnce) {
    FbxSkin* source = SkinWithThreeClusters();
    const int32_t before = ClusterObjects();
    FbxCloneMap map;
    FbxObject* cloned = FbxObjectCloner::CloneObject(source, &map, nullptr);
    ASSERT_NE(cloned, source);
    auto* clone = static_cast<FbxSkin*>(cloned);
    // Were the cloner to copy the clusters as well as the skin, six would appear here.
    EXPECT_EQ(ClusterObjects(), before + 3);
    ASSERT_EQ(clone->ClusterCount(), 3);
    ExpectCopiedClusters(*source, *clone, 0);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(map.CloneOf(source->ClusterAt(i)), clone->ClusterAt(i));
        // The cloned skin is the sole destination of each new cluster, so no link back to the
        // source skin was made.
        EXPECT_EQ(clone->ClusterAt(i)->GetDestinationObjectCount(), 1);
    }
}

TEST_F(SkinTest, BindingEditorReadsAndWritesTheStoredMatrices) {
    FbxSkin* skin = SkinWithThreeClusters();
    EXPECT_EQ(skin->SkinClusterCount(), 3);
    // The skin is used through its editor interface from here on, while the results are read back
    // from the clusters themselves.
    FbxSkinBindingEditor& editor = *skin;
    // Kept by value, so the writes below cannot change what they are compared with.
    const FbxAffineMatrix sheared = skin->ClusterAt(1)->StoredBindMatrix(FbxClusterMatrix::eTransformLink);
    EXPECT_TRUE(SameDoubles(editor.GetClusterMatrix(1, FbxClusterMatrix::eTransformLink), sheared));

    FbxAffineMatrix scaled = sheared;
    // Scales only the last row, where cluster 1 holds 2.0 in its first column, so that becomes 200
    // and the shear stays as it was.
    for (int column = 0; column < 3; ++column) scaled.ElementAt(3, column) *= 100.0;
    editor.SetClusterMatrix(1, FbxClusterMatrix::eTransformLink, scaled);
    EXPECT_TRUE(SameDoubles(skin->ClusterAt(1)->StoredBindMatrix(FbxClusterMatrix::eTransformLink), scaled));
    // The second matrix kind is stored separately, so it needs a write and a check of its own.
    editor.SetClusterMatrix(1, FbxClusterMatrix::eTransform, scaled);
    EXPECT_TRUE(SameDoubles(skin->ClusterAt(1)->StoredBindMatrix(FbxClusterMatrix::eTransform), scaled));

    // Outside the clusters: identity, and nothing written.
    EXPECT_TRUE(SameDoubles(editor.GetClusterMatrix(3, FbxClusterMatrix::eTransform), FbxAffineMatrix()));
    // A negative index must be ignored just like 3, the first index past the three clusters.
    editor.SetClusterMatrix(-1, FbxClusterMatrix::eTransform, scaled);
}

}  // namespace
}  // namespace vuvuvu
