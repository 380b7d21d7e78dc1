#pragma once
// Scenes built in memory for the converter's steps: bones (a node with a skeleton)
// and skinned meshes whose clusters carry bind matrices, each joined to the scene
// in the order the test makes them. Also the small double-precision routines the
// expected bind matrices come from, independent of the library's matrix code.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "converter/ConversionRecords.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace tarvik::testing {

using Matrix4d = std::vector<double>;  // 16 values, row by row

inline Matrix4d FromAffine(const vuvuvu::FbxAffineMatrix& m) {
    Matrix4d out(16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * r + c] = m.ElementAt(r, c);
    return out;
}

// The scene's X mirrored into the engine's: S M S with S = diag(-1, 1, 1, 1).
inline Matrix4d MirroredX(Matrix4d m) {
    for (int k : {1, 2, 4, 8, 12}) m[k] = -m[k];
    return m;
}

inline Matrix4d Product(const Matrix4d& a, const Matrix4d& b) {
    Matrix4d c(16, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) c[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return c;
}

// Gauss-Jordan with partial pivoting; empty for a singular matrix.
inline Matrix4d Inverted(Matrix4d m) {
    Matrix4d inverse(16, 0.0);
    for (int i = 0; i < 4; ++i) inverse[5 * i] = 1.0;
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(m[4 * row + column]) > std::fabs(m[4 * pivot + column])) pivot = row;
        if (std::fabs(m[4 * pivot + column]) < 1e-12) return {};
        for (int k = 0; k < 4; ++k) {
            std::swap(m[4 * column + k], m[4 * pivot + k]);
            std::swap(inverse[4 * column + k], inverse[4 * pivot + k]);
        }
        const double scale = 1.0 / m[5 * column];
        for (int k = 0; k < 4; ++k) {
            m[4 * column + k] *= scale;
            inverse[4 * column + k] *= scale;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == column) continue;
            const double factor = m[4 * row + column];
            for (int k = 0; k < 4; ++k) {
                m[4 * row + k] -= factor * m[4 * column + k];
                inverse[4 * row + k] -= factor * inverse[4 * column + k];
            }
        }
    }
    return inverse;
}

// -90 degrees about X for row vectors: (x, y, z) -> (x, z, -y).
inline Matrix4d EngineRotationExact() {
    return {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
}

// The bind matrix the converter should find for a cluster: mesh matrix, then the
// inverse of the link matrix, both mirrored.
inline Matrix4d ExpectedBind(const vuvuvu::FbxCluster& cluster) {
    const Matrix4d link = Inverted(MirroredX(FromAffine(cluster.GetBindLinkMatrix())));
    EXPECT_FALSE(link.empty()) << "the test's link matrix must be invertible";
    return Product(MirroredX(FromAffine(cluster.GetBindMeshMatrix())), link);
}

inline void ExpectMatrixNear(const Matrix4f& actual, const Matrix4d& expected) {
    ASSERT_EQ(expected.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5 * std::max(1.0, std::fabs(expected[i]))) << "element " << i;
}

inline vuvuvu::FbxAffineMatrix Trs(double tx, double ty, double tz, double rx, double ry, double rz,
                                   double scale = 1.0) {
    return vuvuvu::FbxAffineMatrix::FromTRS(vuvuvu::FbxVec4(tx, ty, tz, 1.0),
                                            vuvuvu::FbxVec4(rx, ry, rz, 0.0),
                                            vuvuvu::FbxVec4(scale, scale, scale, 0.0));
}

class ConverterSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = vuvuvu::FbxObjectManager::Create();
        mScene = vuvuvu::FbxScene::Create(mManager, "");
    }
    void TearDown() override { mManager->Destroy(); }

    // A node with a skeleton below the parent (the root node when null); the
    // skeleton joins the scene's members now, so creation order is bone order.
    vuvuvu::FbxNode* Bone(const char* name, vuvuvu::FbxNode* parent = nullptr) {
        return MakeBone(Node(name, parent));
    }
    // A plain node below the parent (the root node when null).
    vuvuvu::FbxNode* Node(const char* name, vuvuvu::FbxNode* parent = nullptr) {
        vuvuvu::FbxNode* node = vuvuvu::FbxNode::Create(mManager, name);
        mScene->AttachSourceObject(node);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }
    // Gives the node a skeleton, the next bone.
    vuvuvu::FbxNode* MakeBone(vuvuvu::FbxNode* node) {
        vuvuvu::FbxSkeleton* skeleton = vuvuvu::FbxSkeleton::Create(mManager, node->GetName());
        mScene->AttachSourceObject(skeleton);
        node->AttachNodeAttribute(skeleton);
        return node;
    }

    // A skeleton on no node.
    void LooseSkeleton() { mScene->AttachSourceObject(vuvuvu::FbxSkeleton::Create(mManager, "loose")); }

    struct ClusterSpec {
        vuvuvu::FbxNode* link;  // may be null
        vuvuvu::FbxAffineMatrix meshMatrix;
        vuvuvu::FbxAffineMatrix linkMatrix;
    };

    // A mesh on a node of its own, with one skin holding the clusters in order
    // (no skin at all when the list is empty and withSkin is false).
    vuvuvu::FbxMesh* SkinnedMesh(const std::vector<ClusterSpec>& clusters, bool withSkin = true) {
        vuvuvu::FbxNode* node = vuvuvu::FbxNode::Create(mManager, "meshNode");
        mScene->AttachSourceObject(node);
        mScene->GetRootNode()->AddChild(node);
        vuvuvu::FbxMesh* mesh = vuvuvu::FbxMesh::Create(mManager, "mesh");
        mScene->AttachSourceObject(mesh);
        node->AttachNodeAttribute(mesh);
        if (!withSkin) return mesh;
        vuvuvu::FbxSkin* skin = vuvuvu::FbxSkin::Create(mManager, "skin");
        mScene->AttachSourceObject(skin);
        mesh->AttachDeformer(skin);
        for (const ClusterSpec& spec : clusters) {
            vuvuvu::FbxCluster* cluster = vuvuvu::FbxCluster::Create(mManager, "cluster");
            mScene->AttachSourceObject(cluster);
            skin->AttachSourceObject(cluster);
            if (spec.link) cluster->AttachLinkNode(spec.link);
            cluster->SetBindMeshMatrix(spec.meshMatrix);
            cluster->SetBindLinkMatrix(spec.linkMatrix);
        }
        return mesh;
    }

    static vuvuvu::FbxCluster* ClusterOf(vuvuvu::FbxMesh* mesh, int32_t index) {
        auto* skin = static_cast<vuvuvu::FbxSkin*>(mesh->DeformerOfType(0, vuvuvu::FbxDeformer::eSkin));
        return skin ? skin->ClusterAt(index) : nullptr;
    }

    vuvuvu::FbxObjectManager* mManager = nullptr;
    vuvuvu::FbxScene* mScene = nullptr;
};

}  // namespace tarvik::testing
