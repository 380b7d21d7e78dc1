#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/internal/FbxStorageRoomReads.h"

namespace vuvuvu::geomconv_test {
namespace {

// A cluster as a piece holds it: the bone's name and its (point, weight) pairs.
struct HeldCluster {
    std::string bone;
    std::vector<int32_t> points;
    std::vector<double> weights;
    bool operator==(const HeldCluster&) const = default;
};

void PrintTo(const HeldCluster& cluster, std::ostream* out) {
    *out << cluster.bone << " {";
    for (size_t i = 0; i < cluster.points.size(); ++i)
        *out << " " << cluster.points[i] << ":" << cluster.weights[i];
    *out << " }";
}

std::vector<HeldCluster> HeldClusters(const FbxSkin& skin) {
    std::vector<HeldCluster> held;
    for (int32_t c = 0; c < skin.ClusterCount(); ++c) {
        const FbxCluster* cluster = skin.ClusterAt(c);
        const int32_t count = cluster->GetControlPointIndexCount();
        const FbxNode* link = cluster->GetLinkedNode();
        held.push_back({link ? link->GetName() : "",
                        std::vector<int32_t>(cluster->GetControlPointIndexData(),
                                             cluster->GetControlPointIndexData() + count),
                        std::vector<double>(cluster->GetControlPointWeightData(),
                                            cluster->GetControlPointWeightData() + count)});
        // Sized to what it holds, not to the old cluster.
        EXPECT_EQ(FbxStorageRoomReads::InfluenceCapacity(*cluster), count) << held.back().bone;
    }
    return held;
}

class SeparationSkinTest : public ConversionTest {
protected:
    FbxCluster* AddCluster(FbxSkin* skin, const char* bone,
                           const std::vector<std::pair<int32_t, double>>& entries) {
        FbxCluster* cluster = FbxCluster::Create(mManager, bone);
        skin->AttachSourceObject(cluster);
        cluster->AttachLinkNode(Node(bone));
        for (const auto& [point, weight] : entries) cluster->AppendInfluence(point, weight);
        return cluster;
    }

    // Triangle t of material t, on its own points 3t, 3t + 1, 3t + 2, or with a
    // fan all on points 0, 3t + 1, 3t + 2.
    FbxMesh* Triangles(FbxNode* node, int32_t count, bool fan = false) {
        Polygons polygons;
        std::vector<int32_t> materials;
        for (int32_t t = 0; t < count; ++t) {
            polygons.push_back({fan ? 0 : 3 * t, 3 * t + 1, 3 * t + 2});
            materials.push_back(t);
        }
        FbxMesh* mesh = Mesh(node, 3 * count, polygons);
        MaterialIndexes(mesh, materials);
        return mesh;
    }
};

TEST_F(SeparationSkinTest, EachPieceHoldsTheInfluencesOfItsOwnPoints) {
    FbxNode* node = Node("Body", 3);
    FbxMesh* mesh = Triangles(node, 3);
    FbxSkin* first = FbxSkin::Create(mManager, "first");
    mesh->AttachDeformer(first);
    // Point 99 is none of the mesh's; point 0 named again keeps both entries, as the
    // unseparated mesh does.
    AddCluster(first, "Spread", {{8, 0.1}, {0, 0.2}, {4, 0.3}, {99, 0.9}, {1, 0.4}, {0, 0.95}, {7, 0.5}});
    AddCluster(first, "FirstOnly", {{2, 0.6}, {0, 0.7}});
    AddCluster(first, "MiddleOnly", {{5, 0.8}});
    first->ResizeBlendArrays(3);
    const int32_t blendPoints[] = {6, 3, -1};
    for (int32_t i = 0; i < 3; ++i) {
        first->BlendIndexData()[i] = blendPoints[i];
        first->BlendWeightData()[i] = 0.25 * (i + 1);
    }
    // A blend shape between the skins: each piece keeps the deformers' order.
    Morph(mesh, 1);
    FbxSkin* second = FbxSkin::Create(mManager, "second");
    mesh->AttachDeformer(second);
    AddCluster(second, "Other", {{4, 1.0}});

    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mesh, true));
    const std::vector<FbxMesh*> pieces = MeshesOf(node);
    ASSERT_EQ(pieces.size(), 3u);

    struct ExpectedPiece {
        std::vector<HeldCluster> first;
        std::vector<int32_t> blendPoints;
        std::vector<HeldCluster> second;
    };
    // Piece t keeps old points 3t, 3t + 1, 3t + 2 as 0, 1, 2, entries in old order;
    // a cluster without entries stays out, except in the last piece.
    const ExpectedPiece expected[] = {
        {{{"Spread", {0, 1, 0}, {0.2, 0.4, 0.95}}, {"FirstOnly", {2, 0}, {0.6, 0.7}}}, {}, {}},
        {{{"Spread", {1}, {0.3}}, {"MiddleOnly", {2}, {0.8}}}, {0}, {{"Other", {1}, {1.0}}}},
        {{{"Spread", {2, 1}, {0.1, 0.5}}, {"FirstOnly", {}, {}}, {"MiddleOnly", {}, {}}},
         {0},
         {{"Other", {}, {}}}},
    };
    size_t heldTotal = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(pieces[p]->DeformerCount(), 3);
        EXPECT_EQ(pieces[p]->DeformerAt(0)->DeformerTypeCode(), FbxDeformer::eSkin);
        EXPECT_EQ(pieces[p]->DeformerAt(1)->DeformerTypeCode(), FbxDeformer::eBlendShape);
        EXPECT_EQ(pieces[p]->DeformerAt(2)->DeformerTypeCode(), FbxDeformer::eSkin);
        auto* newFirst = static_cast<FbxSkin*>(pieces[p]->DeformerOfType(0, FbxDeformer::eSkin));
        auto* newSecond = static_cast<FbxSkin*>(pieces[p]->DeformerOfType(1, FbxDeformer::eSkin));
        EXPECT_STREQ(newFirst->GetName(), "first");
        EXPECT_STREQ(newSecond->GetName(), "second");
        EXPECT_EQ(HeldClusters(*newFirst), expected[p].first);
        EXPECT_EQ(HeldClusters(*newSecond), expected[p].second);
        EXPECT_EQ(std::vector<int32_t>(newFirst->BlendIndexData(),
                                       newFirst->BlendIndexData() + newFirst->BlendIndexCount()),
                  expected[p].blendPoints);
        EXPECT_EQ(FbxStorageRoomReads::BlendIndexCapacity(*newFirst), newFirst->BlendIndexCount());
        for (const FbxSkin* skin : {newFirst, newSecond}) {
            for (const HeldCluster& cluster : HeldClusters(*skin)) heldTotal += cluster.points.size();
        }
    }
    // No point is shared: the pieces hold every influence that names a point, once.
    EXPECT_EQ(heldTotal, 10u);
}

// The pieces' skins take what they hold and no more: a cluster whose points one
// piece keeps costs its entries a few times over, whatever the number of pieces;
// one whose every entry names a point all pieces keep is held by each of them,
// and costs that.
TEST_F(SeparationSkinTest, AllocatesInProportionToTheInfluences) {
    constexpr int32_t kPieces = 40;
    constexpr int32_t kInfluences = 100000;
    for (const bool fan : {false, true}) {
        SCOPED_TRACE(fan ? "every entry on point 0, which every piece keeps" : "one piece keeps every entry");
        const auto separationBytes = [&](int32_t influences) {
            TearDown();
            SetUp();
            FbxNode* node = Node("Body", kPieces);
            FbxMesh* mesh = Triangles(node, kPieces, fan);
            FbxSkin* skin = FbxSkin::Create(mManager, "skin");
            mesh->AttachDeformer(skin);
            FbxCluster* cluster = AddCluster(skin, "Bone", {});
            cluster->ResizeInfluences(influences);
            // Entry i names point 0, or a point of its own that the first piece keeps.
            for (int32_t i = 0; !fan && i < influences; ++i)
                cluster->GetControlPointIndexData()[i] = i == 0 ? 0 : 3 * kPieces + i;
            if (!fan) {
                std::vector<int32_t> polygon = {0, 1, 2};
                for (int32_t i = 1; i < kInfluences; ++i) polygon.push_back(3 * kPieces + i);
                mesh->ResizeControlPoints(3 * kPieces + kInfluences);
                mesh->StartPolygon();
                for (int32_t point : polygon) mesh->AppendPolygonVertex(point);
                std::vector<int32_t> materials;
                for (int32_t t = 0; t <= kPieces; ++t) materials.push_back(t % kPieces);
                MaterialIndexes(mesh, materials);
            }
            FbxGeometryConversion conversion(mManager);
            const testing::FbxLiveBytes counted;
            EXPECT_TRUE(conversion.SeparateByMaterial(mesh, true));
            return size_t(counted.Asked());
        };
        const size_t fixed = separationBytes(1);
        const size_t many = separationBytes(kInfluences);
        const size_t held = size_t(kInfluences) * (fan ? kPieces : 1);
        const size_t influenceBytes = held * (sizeof(int32_t) + sizeof(double));
        ASSERT_GE(many, fixed);
        EXPECT_LT(many - fixed, 4 * influenceBytes) << "fixed part " << fixed;
    }
}

// One mesh on many nodes: every piece goes on every node, once.
TEST_F(SeparationSkinTest, PutsEveryPieceOnEveryNodeOfTheMesh) {
    constexpr int32_t kPieces = 30;
    constexpr int32_t kNodes = 25;
    std::vector<FbxNode*> nodes;
    for (int32_t n = 0; n < kNodes; ++n) nodes.push_back(Node(("Node" + std::to_string(n)).c_str(), kPieces));
    FbxMesh* mesh = Triangles(nodes[0], kPieces);
    for (int32_t n = 1; n < kNodes; ++n) nodes[n]->AttachNodeAttribute(mesh);

    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mesh, true));
    const std::vector<FbxMesh*> pieces = MeshesOf(nodes[0]);
    ASSERT_EQ(pieces.size(), size_t(kPieces));
    for (int32_t n = 0; n < kNodes; ++n) {
        EXPECT_EQ(nodes[n]->GetNodeAttributeCount(), kPieces) << n;
        EXPECT_EQ(MeshesOf(nodes[n]), pieces) << n;
    }
    for (const FbxMesh* piece : pieces) {
        EXPECT_EQ(piece->GetNodeCount(), kNodes) << piece->GetName();
    }
    EXPECT_EQ(FbxCountSourcesOfClass(*mScene, FbxMesh::ClassId), kPieces);
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
