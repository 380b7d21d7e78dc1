/*
 * Builds the bone list and the bind matrices that the skin clusters give it. A first pass records
 * names and parent links under each skeleton's index, and a second walks the meshes' skins and
 * stores a matrix in the bone each cluster resolves to. Names tie the passes together: parents and
 * clusters both reach their bone through boneByName rather than by node pointer.
 */
#include "converter/CollectSkeleton.h"

#include <vector>

#include "converter/ConversionRecords.h"
#include "converter/EngineRotation.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace tarvik {

namespace {

using vuvuvu::FbxAffineMatrix;

// The engine's X is the scene's -X: S x M x S with S = diag(-1, 1, 1, 1), except
// that [0][3] keeps its sign (it is 0 in every affine matrix).
void MirrorX(FbxAffineMatrix& m) {
    // [0][0] would be negated twice and so is left alone. A translation of 5 along X, held in
    // [3][0], becomes -5.
    m.ElementAt(0, 1) = -m.ElementAt(0, 1);
    m.ElementAt(0, 2) = -m.ElementAt(0, 2);
    m.ElementAt(1, 0) = -m.ElementAt(1, 0);
    m.ElementAt(2, 0) = -m.ElementAt(2, 0);
    m.ElementAt(3, 0) = -m.ElementAt(3, 0);
}

// Element (r, c) goes to index 4r + c, which puts the translation at 12, 13 and 14, the layout
// FrameMatrix also uses.
Matrix4f ToFloats(const FbxAffineMatrix& m) {
    Matrix4f out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out[4 * r + c] = static_cast<float>(m.ElementAt(r, c));
    }
    return out;
}

FbxAffineMatrix ToDoubles(const Matrix4f& m) {
    FbxAffineMatrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out.ElementAt(r, c) = m[4 * r + c];
    }
    return out;
}

// A cluster matrix as the engine sees it: mirrored, and with "--uemodel" turned
// by R in single precision.
FbxAffineMatrix EngineMatrix(FbxAffineMatrix m, bool ueModel) {
    MirrorX(m);
    // The mirror comes before the turn, as the two do not commute in general. The result is
    // widened back to doubles for the inversion, but keeps its float rounding.
    if (ueModel) m = ToDoubles(MultiplyMatrix4f(ToFloats(m), EngineRotation()));
    return m;
}

const char* NameOf(const vuvuvu::FbxObject* object) {
    const char* name = object ? object->GetName() : nullptr;
    return name ? name : "";
}

void CollectBones(ConversionContext& context, const vuvuvu::FbxScene& scene) {
    const int32_t count = vuvuvu::FbxCountSourcesOfClass(scene, vuvuvu::FbxSkeleton::ClassId);
    context.skeletonCount = count;
    // Replaces earlier entries with one default entry per skeleton, so index i means skeleton i
    // even where no node is found.
    context.bones.assign(static_cast<size_t>(count), BoneEntry{});
    context.boneByName.Clear();
    std::vector<const vuvuvu::FbxNode*> nodes(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        const auto* skeleton = static_cast<const vuvuvu::FbxSkeleton*>(
            vuvuvu::FbxSourceOfClassAt(scene, vuvuvu::FbxSkeleton::ClassId, i));
        const vuvuvu::FbxNode* node = skeleton ? skeleton->GetNode(0) : nullptr;
        // A skeleton without a node keeps its default entry and is not added to boneByName, so no
        // lookup can lead to it.
        if (!node) continue;
        nodes[i] = node;
        context.bones[i].name = NameOf(node);
        context.boneByName.Add(context.bones[i].name, i);
    }
    for (int32_t i = 0; i < count; ++i) {
        const vuvuvu::FbxNode* parent = nodes[i] ? nodes[i]->GetParent() : nullptr;
        if (!parent) continue;
        const int32_t found = context.boneByName.Find(NameOf(parent));
        // A name can lead back to the bone itself: if bone 2 and its parent, bone 5, share a name,
        // the lookup gives 2, and -1 is stored to avoid a loop of one.
        context.bones[i].parentIndex = found == i ? -1 : found;
    }
}

void CollectBindMatrices(ConversionContext& context, const vuvuvu::FbxScene& scene) {
    const int32_t meshCount = vuvuvu::FbxCountSourcesOfClass(scene, vuvuvu::FbxMesh::ClassId);
    for (int32_t m = 0; m < meshCount; ++m) {
        const auto* mesh = static_cast<const vuvuvu::FbxMesh*>(
            vuvuvu::FbxSourceOfClassAt(scene, vuvuvu::FbxMesh::ClassId, m));
        const auto* skin =
            mesh ? static_cast<const vuvuvu::FbxSkin*>(mesh->DeformerOfType(0, vuvuvu::FbxDeformer::eSkin))
                 : nullptr;
        if (!skin) continue;
        ForEachClusterBone(context, *skin, [&context](const vuvuvu::FbxCluster& cluster, int32_t bone) {
            // The linked node's name matches no bone, and a negative index cast to size_t would
            // reach far outside the list.
            if (bone < 0) return;
            // Both matrices go through the same conversion, so their product stays in one space.
            // With an identity mesh matrix, no turn and a link moved 5 along X, the mirrored link
            // has -5 and its inverse +5, which takes a point at the bone to the origin.
            const FbxAffineMatrix meshMatrix =
                EngineMatrix(cluster.GetBindMeshMatrix(), context.options.ueModel);
            const FbxAffineMatrix linkMatrix =
                EngineMatrix(cluster.GetBindLinkMatrix(), context.options.ueModel);
            // Mesh matrix first, then the inverse of the link's (identity when singular).
            context.bones[size_t(bone)].matrix = ToFloats(linkMatrix.Inverse().Multiply(meshMatrix));
        });
    }
}

}  // namespace

// The order matters: the second pass looks names up in boneByName and writes into bones, and the
// first pass resets both, so running it last would wipe the bind matrices.
void CollectSkeleton(ConversionContext& context, const vuvuvu::FbxScene& scene) {
    CollectBones(context, scene);
    CollectBindMatrices(context, scene);
}

}  // namespace tarvik
