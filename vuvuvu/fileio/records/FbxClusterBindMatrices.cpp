/*
 * Reads the bind matrices of a skin cluster from its open field record and stores them on the
 * cluster. FbxReadClusterBindMatrices handles a whole record in one call. The other route is
 * split: FbxReadLinkMeshMatrices must run first, because FbxReadLinkAssociateAndParent multiplies
 * by the link matrix the cluster then holds. Both routes end in FbxReadClusterParentMatrix, and
 * the caller's readMatrix decides how the values of an open field are decoded.
 */
#include "vuvuvu/fileio/records/internal/FbxClusterBindMatrices.h"

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {
namespace {

FbxAffineMatrix ReadMatrixOrIdentity(FbxFieldFile& file, const char* name, FbxMatrixValueRead readMatrix) {
    // A missing field is no error: the default matrix stands in, and nothing was opened that would
    // need closing.
    if (!file.OpenReadField(name)) return FbxAffineMatrix();
    const FbxAffineMatrix matrix = readMatrix(file);
    file.CloseReadField();
    return matrix;
}

}  // namespace

// Returns true only if the nested block held a Transform; otherwise matrix keeps the caller's
// value.
bool FbxReadNestedTransform(FbxFieldFile& file, FbxAffineMatrix& matrix, FbxMatrixValueRead readMatrix) {
    if (!file.EnterReadBlock()) return false;
    const bool present = file.OpenReadField("Transform");
    if (present) {
        matrix = readMatrix(file);
        file.CloseReadField();
    }
    // The block was entered, so it is left whether or not the field was found.
    file.LeaveReadBlock();
    return present;
}

void FbxReadClusterBindMatrices(FbxFieldFile& file, FbxCluster& cluster, FbxMatrixValueRead readMatrix) {
    const FbxAffineMatrix transform = ReadMatrixOrIdentity(file, "Transform", readMatrix);
    const FbxAffineMatrix link = ReadMatrixOrIdentity(file, "TransformLink", readMatrix);
    // MultiplyFull4x4 puts its argument on the left: this stores T·L.
    cluster.SetBindMeshMatrix(link.MultiplyFull4x4(transform));
    cluster.SetBindLinkMatrix(link);
    if (file.OpenReadField("AssociateModel")) {
        FbxAffineMatrix associate;
        // Without a nested Transform the associate matrix of the cluster is not touched.
        if (FbxReadNestedTransform(file, associate, readMatrix))
            cluster.SetBindAssociateMatrix(link.MultiplyFull4x4(associate));
        file.CloseReadField();
    }
    FbxReadClusterParentMatrix(file, cluster, readMatrix);
}

void FbxReadLinkMeshMatrices(FbxFieldFile& file, FbxCluster& cluster, FbxMatrixValueRead readMatrix) {
    cluster.SetBindMeshMatrix(ReadMatrixOrIdentity(file, "Transform", readMatrix));
    // Here a missing link field leaves the cluster's own link matrix in place, and the product
    // below uses that one.
    if (file.OpenReadField("TransformLink")) {
        cluster.SetBindLinkMatrix(readMatrix(file));
        file.CloseReadField();
    }
    // The matrices as the cluster gives them back, multiplied as affine ones.
    cluster.SetBindMeshMatrix(cluster.GetBindLinkMatrix().Multiply(cluster.GetBindMeshMatrix()));
}

void FbxReadLinkAssociateAndParent(FbxFieldFile& file, FbxCluster& cluster, FbxMatrixValueRead readMatrix,
                                   FbxLinkModelName name) {
    if (file.OpenReadField("AssociateModel")) {
        const char* stored = file.ReadStringValue();
        cluster.SetAssociateModelName(name == FbxLinkModelName::eWithoutPrefix ? RemoveNameSpacePrefix(stored)
                                                                               : stored);
        FbxAffineMatrix associate;
        if (FbxReadNestedTransform(file, associate, readMatrix)) {
            // Stored first and read back, so the product takes the matrix in the form the cluster
            // returns.
            cluster.SetBindAssociateMatrix(associate);
            cluster.SetBindAssociateMatrix(
                cluster.GetBindLinkMatrix().Multiply(cluster.GetBindAssociateMatrix()));
        }
        file.CloseReadField();
    }
    FbxReadClusterParentMatrix(file, cluster, readMatrix);
}

void FbxReadClusterParentMatrix(FbxFieldFile& file, FbxCluster& cluster, FbxMatrixValueRead readMatrix) {
    if (!file.OpenReadField("TransformParent")) return;
    cluster.SetBindParentMatrix(readMatrix(file));
    file.CloseReadField();
}

}  // namespace vuvuvu
