#pragma once
// A skin: the deformer that binds a geometry's control points to skeleton nodes
// through its clusters, one per influencing node, connected as its sources in
// bone order. It also carries the blend arrays of the blend skinning mode.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/scenegraph/FbxSkinBindingEditor.h"

namespace vuvuvu {

class FbxCluster;

class FbxSkin : public FbxDeformer, public FbxSkinBindingEditor {
public:
    // The codes of the "SkinningType" words.
    enum SkinningMode : int32_t {
        eDefault = 0,
        eLinear = 1,          // "Linear"
        eDualQuaternion = 2,  // "DualQuaternion"
        eBlend = 3,           // "Blend"
    };

    static constexpr double kDefaultAccuracy = 50.0;

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxSkin* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxSkin* CreateInContainer(FbxObject* container, const char* name);

    using FbxDeformer::FbxDeformer;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    // A same-class clone copies its clusters itself, each through its own clone,
    // and records every (cluster, clone) pair in the map when one is given.
    FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const override;
    // A same-class clone of the skin's settings and properties, without clusters or
    // blend arrays: for a caller that gives it its own, as a mesh cut into pieces
    // does with the entries of each piece's points. Null without a manager.
    FbxSkin* DuplicateWithoutInfluences() const;
    void ShrinkToFit() override;
    void BuildPropertyTable(const FbxObject* source) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t DeformerTypeCode() const override { return eSkin; }

    double GetAccuracy() const { return mAccuracy; }
    void SetAccuracy(double accuracy) { mAccuracy = accuracy; }
    int32_t GetSkinningMode() const { return mSkinningMode; }
    void SetSkinningMode(int32_t mode) { mSkinningMode = mode; }

    // --- Clusters: the sources of the root property that are clusters ---
    int32_t ClusterCount() const;
    FbxCluster* ClusterAt(int32_t index) const;
    // The cluster when it was connected, else null.
    FbxCluster* DetachCluster(FbxCluster* cluster);

    // --- Blend arrays: one weight per listed control point ---
    // Both arrays get exactly n items; new ones are 0. False for a negative n.
    bool ResizeBlendArrays(int32_t n);
    int32_t BlendIndexCount() const { return mBlendIndices.Count(); }
    // Null while the arrays are empty; callers fill them after ResizeBlendArrays.
    int32_t* BlendIndexData() { return mBlendIndices.Data(); }
    const int32_t* BlendIndexData() const { return mBlendIndices.Data(); }
    double* BlendWeightData() { return mBlendWeights.Data(); }
    const double* BlendWeightData() const { return mBlendWeights.Data(); }

    // --- FbxSkinBindingEditor: the stored matrices, exactly as set ---
    int32_t SkinClusterCount() const override { return ClusterCount(); }
    FbxAffineMatrix GetClusterMatrix(int32_t cluster, FbxClusterMatrix which) const override;
    void SetClusterMatrix(int32_t cluster, FbxClusterMatrix which, const FbxAffineMatrix& matrix) override;

private:
    // The read-outs of the arrays' room (internal/FbxStorageRoomReads.h).
    friend class FbxStorageRoomReads;

    void CopySettingsFrom(const FbxSkin& source);

    double mAccuracy = kDefaultAccuracy;
    int32_t mSkinningMode = eDefault;
    FbxDynArray<int32_t> mBlendIndices;
    FbxDynArray<double> mBlendWeights;
};

}  // namespace vuvuvu
