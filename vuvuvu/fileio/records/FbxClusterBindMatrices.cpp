#include "vuvuvu/fileio/records/internal/FbxClusterBindMatrices.h"

#include "vuvuvu/base/FbxAffineMatrix.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/geometry/FbxCluster.h"

namespace vuvuvu {
namespace {

FbxAffineMatrix ReadMatrixOrIdentity(FbxFieldFile& file, const char* name, FbxMatrixValueRead readMatrix) {
    if (!file.OpenReadField(name)) return FbxAffineMatrix();
    const FbxAffineMatrix matrix = readMatrix(file);
    file.CloseReadField();
    return matrix;
}

}  // namespace

bool FbxReadNestedTransform(FbxFieldFile& file, FbxAffineMatrix& matrix, FbxMatrixValueRead readMatrix) {
    if (!file.EnterReadBlock()) return false;
    const bool present = file.OpenReadField("Transform");
    if (present) {
        matrix = readMatrix(file);
        file.CloseReadField();
    }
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
        if (FbxReadNestedTransform(file, associate, readMatrix))
            cluster.SetBindAssociateMatrix(link.MultiplyFull4x4(associate));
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
