#pragma once
// A cluster: one node's influence on a skinned geometry. It lists the
// (control point, weight) pairs the node moves, links to the node, and keeps the
// bind matrices the file supplies. The getters rebuild a matrix from its
// translation, Euler XYZ rotation and row lengths, so shear never reaches a
// caller; the setters store exactly what they are given.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/geometry/FbxSubDeformer.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/scenegraph/FbxSkinBindingEditor.h"

namespace vuvuvu {

class FbxNode;

class FbxCluster : public FbxSubDeformer {
public:
    // The codes of the "Mode" words.
    enum LinkMode : int32_t {
        eNormalize = 0,  // no keyword
        eAdditive = 1,   // "Additive"
        eTotalOne = 2,   // "Total1"
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxCluster* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxCluster* CreateInContainer(FbxObject* container, const char* name);

    using FbxSubDeformer::FbxSubDeformer;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    // A same-class clone with everything but the influences (link node, associate
    // model, matrices, mode, texts): for a caller that gives it its own, as a mesh
    // cut into pieces does with the entries of each piece's points. Null without
    // a manager.
    FbxCluster* DuplicateWithoutInfluences() const;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t SubDeformerTypeCode() const override { return eCluster; }

    // Back to the state after construction: additive link mode, identity
    // matrices, no influences, no link node, no associate model, empty texts.
    void Reset();

    // --- Link node: the first node source of the root property ---
    // Ignores null. A node already linked stays the link node; the name stored
    // is always the last one attached (readers attach one node per cluster).
    void AttachLinkNode(FbxNode* node);
    FbxNode* GetLinkedNode() const;
    const FbxCharString& GetLinkName() const { return mLinkName; }
    void SetLinkName(const char* name) { mLinkName = name; }

    // --- Associate model: the source of "SrcModelReference" ---
    void SetAssociatedNode(FbxNode* node);
    FbxNode* GetAssociatedNode() const;
    const FbxCharString& GetAssociateModelName() const { return mAssociateModelName; }
    // The name alone, as a legacy "Link" record gives it before any node exists.
    void SetAssociateModelName(const char* name) { mAssociateModelName = name; }

    int32_t GetLinkModeCode() const { return mLinkMode; }
    void SetLinkModeCode(int32_t mode) { mLinkMode = mode; }

    // The two values of the "UserData" field.
    void SetUserDataText(const char* id, const char* data);
    const FbxCharString& UserDataId() const { return mUserDataId; }
    const FbxCharString& UserData() const { return mUserData; }

    // --- Influences ---
    // A negative control-point index is ignored.
    void AppendInfluence(int32_t index, double weight);
    // Both arrays get exactly n items; new ones are 0. False for a negative n.
    bool ResizeInfluences(int32_t n);
    // The same, but items past the old count are left unwritten: for a reader that
    // writes every item of both arrays right after, so they are not zeroed first.
    bool ResizeInfluencesUnfilled(int32_t n);
    int32_t GetControlPointIndexCount() const { return mIndices.Count(); }
    // Null while there are no influences; readers fill them after ResizeInfluences.
    int32_t* GetControlPointIndexData() { return mIndices.Data(); }
    const int32_t* GetControlPointIndexData() const { return mIndices.Data(); }
    double* GetControlPointWeightData() { return mWeights.Data(); }
    const double* GetControlPointWeightData() const { return mWeights.Data(); }
    // Exchanges both arrays with the given ones, nothing copied: for moving the
    // influences of a cluster about to go.
    void SwapInfluences(FbxDynArray<int32_t>& indices, FbxDynArray<double>& weights);

    // --- Bind matrices ---
    void SetBindMeshMatrix(const FbxAffineMatrix& matrix) { mMeshMatrix = matrix; }
    void SetBindLinkMatrix(const FbxAffineMatrix& matrix) { mLinkMatrix = matrix; }
    void SetBindAssociateMatrix(const FbxAffineMatrix& matrix) { mAssociateMatrix = matrix; }
    void SetBindParentMatrix(const FbxAffineMatrix& matrix);
    FbxAffineMatrix GetBindMeshMatrix() const;
    FbxAffineMatrix GetBindLinkMatrix() const;
    FbxAffineMatrix GetBindAssociateMatrix() const;
    // Meaningful only while HasBindParentMatrix.
    FbxAffineMatrix GetBindParentMatrix() const;
    bool HasBindParentMatrix() const { return mHasParentMatrix; }

    // The doubles as stored, for the scene's unit conversion, which must keep
    // whatever shear a file gave.
    const FbxAffineMatrix& StoredBindMatrix(FbxClusterMatrix which) const;
    void SetStoredBindMatrix(FbxClusterMatrix which, const FbxAffineMatrix& matrix);

    FbxPropertyRef SrcModelReference;

private:
    // The read-outs of the arrays' room (internal/FbxStorageRoomReads.h).
    friend class FbxStorageRoomReads;

    void DisconnectAssociateModel();
    void CopyAllButInfluences(const FbxCluster& source);

    FbxCharString mLinkName;
    FbxCharString mAssociateModelName;
    int32_t mLinkMode = eAdditive;
    FbxCharString mUserDataId;
    FbxCharString mUserData;
    FbxDynArray<int32_t> mIndices;
    FbxDynArray<double> mWeights;
    FbxAffineMatrix mMeshMatrix;
    FbxAffineMatrix mLinkMatrix;
    FbxAffineMatrix mAssociateMatrix;
    FbxAffineMatrix mParentMatrix;
    bool mHasParentMatrix = false;
};

}  // namespace vuvuvu
