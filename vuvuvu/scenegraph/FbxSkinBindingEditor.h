#pragma once
// What the unit conversion asks of a geometry's skins: the bind matrices of
// every cluster of every skin deformer, in deformer and cluster order. The
// geometry class (geometry subsystem) implements it.

#include <cstdint>

#include "vuvuvu/base/math/FbxAffineMatrix.h"

namespace vuvuvu {

// The three matrices a cluster stores.
enum class FbxClusterMatrix : int32_t {
    eTransform = 0,       // "Transform"
    eTransformLink = 1,   // "TransformLink"
    eAssociateModel = 2,  // "AssociateModel"
};

class FbxSkinBindingEditor {
public:
    virtual int32_t SkinClusterCount() const = 0;
    virtual FbxAffineMatrix GetClusterMatrix(int32_t cluster, FbxClusterMatrix which) const = 0;
    virtual void SetClusterMatrix(int32_t cluster, FbxClusterMatrix which, const FbxAffineMatrix& matrix) = 0;

protected:
    ~FbxSkinBindingEditor() = default;
};

}  // namespace vuvuvu
