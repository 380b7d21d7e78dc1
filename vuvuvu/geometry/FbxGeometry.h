#pragma once
// The base of meshes, NURBS, patches, lines, boundaries, trim surfaces and
// subdivision surfaces: a geometry base whose deformers (skins, blend shapes,
// vertex caches) are connected as sources of its root property.

#include <cstdint>

#include "vuvuvu/geometry/FbxGeometryBase.h"
#include "vuvuvu/scenegraph/FbxSkinBindingEditor.h"

namespace vuvuvu {

class FbxSkin;

class FbxGeometry : public FbxGeometryBase, public FbxSkinBindingEditor {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxGeometry* Create(FbxObjectManager* manager, const char* name);

    using FbxGeometryBase::FbxGeometryBase;

    FbxClassHandle GetClassHandle() const override { return ClassId; }

    // --- FbxSkinBindingEditor: the clusters of every connected skin, skins in
    // connection order and each skin's clusters in its own order ---
    int32_t SkinClusterCount() const override;
    FbxAffineMatrix GetClusterMatrix(int32_t cluster, FbxClusterMatrix which) const override;
    void SetClusterMatrix(int32_t cluster, FbxClusterMatrix which, const FbxAffineMatrix& matrix) override;

private:
    // The skin holding the flat cluster index, which becomes the index within it; null past the last.
    FbxSkin* SkinOfCluster(int32_t& cluster) const;
};

}  // namespace vuvuvu
