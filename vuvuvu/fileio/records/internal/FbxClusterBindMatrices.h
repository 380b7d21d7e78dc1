#pragma once
// A cluster's bind matrices as its "Deformer" record or a geometry's "Link" record
// stores them, the same for FBX 7, 6 and 5 files; each generation reads a stored
// matrix its own way.

namespace vuvuvu {

class FbxAffineMatrix;
class FbxCluster;
class FbxFieldFile;

// The matrix at the open field's cursor, as a generation stores it.
using FbxMatrixValueRead = FbxAffineMatrix (*)(FbxFieldFile& file);

// The matrix of the open record's "Transform" child, when its block holds one.
bool FbxReadNestedTransform(FbxFieldFile& file, FbxAffineMatrix& matrix, FbxMatrixValueRead readMatrix);

// "Transform" (T) and "TransformLink" (L) of the current block, identity when absent,
// give the mesh matrix T·L and the link matrix L; the "Transform" inside
// "AssociateModel" (A), when there, the associate matrix A·L; "TransformParent" the
// parent matrix as stored.
void FbxReadClusterBindMatrices(FbxFieldFile& file, FbxCluster& cluster, FbxMatrixValueRead readMatrix);

// A "Link" record's matrices in the current block, as FBX 7 and 6 store them:
// "Transform" (M, identity when absent) and "TransformLink" (L, the cluster's own when
// absent) give the link matrix L and the mesh matrix L·M, multiplied as affine ones.
void FbxReadLinkMeshMatrices(FbxFieldFile& file, FbxCluster& cluster, FbxMatrixValueRead readMatrix);

// How a "Link" record's "AssociateModel" name is kept.
enum class FbxLinkModelName { eAsStored, eWithoutPrefix };

// A "Link" record's "AssociateModel" name and the "Transform" in it (A), when there,
// as the associate matrix L·A with the cluster's link matrix L; then its
// "TransformParent".
void FbxReadLinkAssociateAndParent(FbxFieldFile& file, FbxCluster& cluster, FbxMatrixValueRead readMatrix,
                                   FbxLinkModelName name);

// "TransformParent" of the current block, when there, as the parent matrix.
void FbxReadClusterParentMatrix(FbxFieldFile& file, FbxCluster& cluster, FbxMatrixValueRead readMatrix);

}  // namespace vuvuvu
