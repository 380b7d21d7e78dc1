#include "vuvuvu/geometry/FbxGeometry.h"

#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

FbxClassHandle FbxGeometry::ClassId;

namespace {

const FbxClassRow kRows[] = {
    {74, &FbxGeometry::ClassId, "FbxGeometry", &FbxGeometryBase::ClassId, FbxGeometry::Allocate, nullptr, nullptr,
     nullptr},
};
const FbxClassRowSet kRowSet = {"geometry", kRows, {}};
const FbxClassRowRegistrar kRegistrar(kRowSet);

}  // namespace

FbxObject* FbxGeometry::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxGeometry>(manager, name, source);
}

FbxGeometry* FbxGeometry::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxGeometry*>(manager->CreateObjectOfClass(ClassId, name));
}

// --- Skin bindings for the unit conversion ---

FbxSkin* FbxGeometry::SkinOfCluster(int32_t& cluster) const {
    if (cluster < 0) return nullptr;
    const FbxFilterHandle skins = FbxObjectFilter::ForClass(FbxSkin::ClassId);
    const int32_t skinCount = RootProperty().GetSourceObjectCount(skins);
    for (int32_t i = 0; i < skinCount; ++i) {
        auto* skin = static_cast<FbxSkin*>(RootProperty().GetSourceObject(skins, i));
        const int32_t clusters = skin ? skin->ClusterCount() : 0;
        if (cluster < clusters) return skin;
        cluster -= clusters;
    }
    return nullptr;
}

int32_t FbxGeometry::SkinClusterCount() const {
    const FbxFilterHandle skins = FbxObjectFilter::ForClass(FbxSkin::ClassId);
    const int32_t skinCount = RootProperty().GetSourceObjectCount(skins);
    int32_t count = 0;
    for (int32_t i = 0; i < skinCount; ++i) {
        const auto* skin = static_cast<const FbxSkin*>(RootProperty().GetSourceObject(skins, i));
        if (skin) count += skin->ClusterCount();
    }
    return count;
}

FbxAffineMatrix FbxGeometry::GetClusterMatrix(int32_t cluster, FbxClusterMatrix which) const {
    const FbxSkin* skin = SkinOfCluster(cluster);
    return skin ? skin->GetClusterMatrix(cluster, which) : FbxAffineMatrix();
}

void FbxGeometry::SetClusterMatrix(int32_t cluster, FbxClusterMatrix which, const FbxAffineMatrix& matrix) {
    if (FbxSkin* skin = SkinOfCluster(cluster)) skin->SetClusterMatrix(cluster, which, matrix);
}

}  // namespace vuvuvu
