#pragma once
// A cluster's bind matrices as its "Deformer" record stores them, the same for FBX 7,
// 6 and 5 files; each generation reads a stored matrix its own way.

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

// "TransformParent" of the current block, when there, as the parent matrix.
void FbxReadClusterParentMatrix(FbxFieldFile& file, FbxCluster& cluster, FbxMatrixValueRead readMatrix);

}  // namespace vuvuvu
