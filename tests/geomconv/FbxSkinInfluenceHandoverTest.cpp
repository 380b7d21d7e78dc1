#include "vuvuvu/geomconv/internal/FbxSkinInfluenceHandover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu::geomconv_test {
namespace {

using Influences = std::pair<std::vector<int32_t>, std::vector<double>>;

class SkinInfluenceHandoverTest : public ConversionTest {
protected:
    // A quad mesh with one skin of two clusters, cluster c influencing points
    // c and c + 2.
    FbxMesh* SkinnedQuad(const char* name = "mesh") {
        FbxMesh* mesh = Mesh(Node(name), 4, {{0, 1, 2, 3}}, name);
        FbxSkin* skin = FbxSkin::Create(mManager, "skin");
        mesh->AttachDeformer(skin);
        for (int32_t c = 0; c < 2; ++c) {
            FbxCluster* cluster = FbxCluster::Create(mManager, "cluster");
            skin->AttachSourceObject(cluster);
            cluster->AppendInfluence(c, 0.25 + c);
            cluster->AppendInfluence(c + 2, 0.5 + c);
        }
        return mesh;
    }
    static Influences Expected(int32_t c) { return {{c, c + 2}, {0.25 + c, 0.5 + c}}; }

    static FbxCluster* ClusterOf(const FbxGeometry* geometry, int32_t c) {
        auto* skin = static_cast<FbxSkin*>(geometry->DeformerOfType(0, FbxDeformer::eSkin));
        return skin ? skin->ClusterAt(c) : nullptr;
    }
    static Influences InfluencesOf(const FbxCluster* cluster) {
        if (!cluster) return {};
        const int32_t count = cluster->GetControlPointIndexCount();
        return {std::vector<int32_t>(cluster->GetControlPointIndexData(),
                                     cluster->GetControlPointIndexData() + count),
                std::vector<double>(cluster->GetControlPointWeightData(),
                                    cluster->GetControlPointWeightData() + count)};
    }
    // The copy a conversion makes, here of the whole mesh.
    FbxMesh* CopyOf(const FbxMesh* mesh) {
        FbxMesh* copy = FbxMesh::Create(mManager, "copy");
        copy->CopyFrom(*mesh);
        return copy;
    }
};

// Committed, the copy's clusters hold the influences the old ones had; until
// then every way out gives them back.
TEST_F(SkinInfluenceHandoverTest, CopyKeepsTheInfluencesOnlyOnceCommitted) {
    enum class End { eCommit, eGiveBack, eScopeExit };
    for (End end : {End::eCommit, End::eGiveBack, End::eScopeExit}) {
        FbxMesh* old = SkinnedQuad();
        FbxMesh* copy = nullptr;
        {
            FbxSkinInfluenceHandover handover;
            handover.SetAside(*old);
            EXPECT_EQ(handover.Count(), 2);
            EXPECT_EQ(InfluencesOf(ClusterOf(old, 0)), Influences{});
            copy = CopyOf(old);
            handover.HandTo(*copy);
            for (int32_t c = 0; c < 2; ++c) EXPECT_EQ(InfluencesOf(ClusterOf(copy, c)), Expected(c));
            if (end == End::eCommit) handover.Commit();
            if (end == End::eGiveBack) handover.GiveBack();
        }
        for (int32_t c = 0; c < 2; ++c) {
            const FbxCluster* keeper = end == End::eCommit ? ClusterOf(copy, c) : ClusterOf(old, c);
            const FbxCluster* other = end == End::eCommit ? ClusterOf(old, c) : ClusterOf(copy, c);
            EXPECT_EQ(InfluencesOf(keeper), Expected(c));
            EXPECT_EQ(InfluencesOf(other), Influences{});
        }
    }
}

// A copy whose deformers do not line up with the old ones gets full clones; the
// old clusters keep theirs.
TEST_F(SkinInfluenceHandoverTest, CopyOfOtherDeformersIsClonedAgain) {
    FbxMesh* old = SkinnedQuad();
    FbxSkinInfluenceHandover handover;
    handover.SetAside(*old);
    FbxMesh* copy = Mesh(nullptr, 4, {{0, 1, 2, 3}}, "bare");
    handover.HandTo(*copy);
    EXPECT_EQ(handover.Count(), 0);
    for (int32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(InfluencesOf(ClusterOf(old, c)), Expected(c));
        EXPECT_EQ(InfluencesOf(ClusterOf(copy, c)), Expected(c));
    }
    EXPECT_NE(ClusterOf(copy, 0), ClusterOf(old, 0));
}

// Nothing is set aside where the clusters would not go with the mesh (the
// manager destroys in bulk) or where one cluster serves two skins.
TEST_F(SkinInfluenceHandoverTest, LeavesClustersThatOutliveTheMeshOrServeTwice) {
    FbxMesh* shared = SkinnedQuad("shared");
    FbxSkin* second = FbxSkin::Create(mManager, "second");
    shared->AttachDeformer(second);
    second->AttachSourceObject(ClusterOf(shared, 1));
    FbxMesh* bulk = SkinnedQuad("bulk");
    for (FbxMesh* old : {shared, bulk}) {
        mManager->SetBulkDestroyMode(old == bulk);
        FbxSkinInfluenceHandover handover;
        handover.SetAside(*old);
        mManager->SetBulkDestroyMode(false);
        EXPECT_EQ(handover.Count(), 0);
        FbxMesh* copy = CopyOf(old);
        handover.HandTo(*copy);
        handover.Commit();
        for (int32_t c = 0; c < 2; ++c) {
            EXPECT_EQ(InfluencesOf(ClusterOf(old, c)), Expected(c));
            EXPECT_EQ(InfluencesOf(ClusterOf(copy, c)), Expected(c));
        }
    }
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
