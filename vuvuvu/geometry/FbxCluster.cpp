/*
 * Stores influences as two parallel arrays, where entry i of mIndices belongs to entry i of
 * mWeights, and keeps the link and associate nodes as connections with their names beside them.
 * Reset is the common starting point: building the property table and both ways of copying go
 * through it before anything is filled in. CopyAllButInfluences then brings over the rest;
 * CopyFrom adds the arrays, while DuplicateWithoutInfluences leaves them empty. Bind matrices are
 * held as given and rebuilt on each read by the named getters, whereas StoredBindMatrix hands out
 * the held one.
 */
#include "vuvuvu/geometry/FbxCluster.h"

#include <utility>

#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxCluster::ClassId;

namespace {

// Takes the matrix apart and composes a new one, so the stored doubles stay as they are. What a
// getter returns can therefore differ from what was set, and writing it back would lose the
// difference for good.
FbxAffineMatrix Rebuilt(const FbxAffineMatrix& stored) {
    FbxAffineMatrix rebuilt;
    rebuilt.ComposeFromEuler(stored.ExtractTranslation(), stored.ExtractRotation(), stored.ExtractScaling());
    return rebuilt;
}

// The associate model property can hold an object of another class, so the class is tested before
// the cast. GetLinkedNode needs no such test, as its filter admits nodes only.
FbxNode* AsNode(FbxObject* object) {
    return object && object->RuntimeClassInherits(FbxNode::ClassId) ? static_cast<FbxNode*>(object) : nullptr;
}

}  // namespace

FbxObject* FbxCluster::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxCluster>(manager, name, source);
}

FbxCluster* FbxCluster::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxCluster*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxCluster* FbxCluster::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxCluster*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxCluster::BuildPropertyTable(const FbxObject* source) {
    FbxSubDeformer::BuildPropertyTable(source);
    Reset();
}

void FbxCluster::DeclareProperties(bool firstInstance) {
    FbxSubDeformer::DeclareProperties(firstInstance);
    SrcModelReference = FbxDeclareProperty(RootProperty(), "SrcModelReference", FbxObjectDataType,
                                           firstInstance, nullptr, FbxValueType::Reference);
}

void FbxCluster::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("SubDeformer", 0);
}

// Covers this class's own state and leaves that of FbxSubDeformer alone; CopyAllButInfluences
// overwrites the latter through the base CopyFrom.
void FbxCluster::Reset() {
    mUserDataId = "";
    mUserData = "";
    mLinkMode = eAdditive;
    mMeshMatrix = FbxAffineMatrix();
    mLinkMatrix = FbxAffineMatrix();
    mAssociateMatrix = FbxAffineMatrix();
    mParentMatrix = FbxAffineMatrix();
    mHasParentMatrix = false;
    mIndices.Free();
    mWeights.Free();
    mLinkName = "";
    mAssociateModelName = "";
    // Every node source goes, not only the link node: one left behind would
    // become the link node of a cluster that was just reset.
    RootProperty().DisconnectSourceObjectsMatching(FbxObjectFilter::ForClass(FbxNode::ClassId));
    DisconnectAssociateModel();
}

void FbxCluster::DisconnectAssociateModel() {
    // NotifyOwnerBeforeSet can turn the change down, in which case the sources stay connected.
    if (SrcModelReference.IsValid() && SrcModelReference.NotifyOwnerBeforeSet())
        SrcModelReference.DisconnectAllSourceObjects();
}

void FbxCluster::AttachLinkNode(FbxNode* node) {
    if (!node) return;
    AttachSourceObject(node);
    mLinkName = node->GetName();
}

FbxNode* FbxCluster::GetLinkedNode() const {
    return static_cast<FbxNode*>(
        RootProperty().GetSourceObject(FbxObjectFilter::ForClass(FbxNode::ClassId), 0));
}

void FbxCluster::SetAssociatedNode(FbxNode* node) {
    if (SrcModelReference.IsValid() && SrcModelReference.NotifyOwnerBeforeSet()) {
        // GetAssociatedNode reads source 0, so the old node must leave before the new one is
        // connected. A null node stops after this step, which clears the association.
        SrcModelReference.DisconnectAllSourceObjects();
        if (node && SrcModelReference.ConnectSourceObject(node, 0)) {
            // Marking the value as local and telling the owner happen only once the connection was
            // made.
            SrcModelReference.SetValueSource(FbxPropertyLocalMode::eMakeLocal);
            SrcModelReference.NotifyOwnerValueSet();
        }
    }
    // The name follows the argument even when the property is invalid or refuses the change, so it
    // does not prove that a node is connected.
    mAssociateModelName = node ? node->GetName() : "";
}

FbxNode* FbxCluster::GetAssociatedNode() const {
    if (!SrcModelReference.IsValid()) return nullptr;
    SrcModelReference.NotifyOwnerBeforeGet();
    if (SrcModelReference.GetSourceCount() == 0) return nullptr;
    return AsNode(SrcModelReference.GetSourceAt(0));
}

void FbxCluster::SetUserDataText(const char* id, const char* data) {
    mUserDataId = id ? id : "";
    mUserData = data ? data : "";
}

void FbxCluster::AppendInfluence(int32_t index, double weight) {
    // Returning before either append keeps both arrays the same length.
    if (index < 0) return;
    mIndices.Append(index);
    mWeights.Append(weight);
}

bool FbxCluster::ResizeInfluences(int32_t n) {
    // Tested once for both arrays, so a negative n changes neither. An n of 0 frees both blocks.
    if (n < 0) return false;
    FbxResizeExact(mIndices, n);
    FbxResizeExact(mWeights, n);
    return true;
}

bool FbxCluster::ResizeInfluencesUnfilled(int32_t n) {
    // Nothing would be left unwritten for these values, so the ordinary path handles them: 0
    // empties the arrays and a negative n is refused.
    if (n <= 0) return ResizeInfluences(n);
    // Sized to exactly n before the counts are set, so nothing is zeroed.
    mIndices.Reserve(n);
    mWeights.Reserve(n);
    mIndices.Resize(n);
    mWeights.Resize(n);
    return true;
}

void FbxCluster::SetBindParentMatrix(const FbxAffineMatrix& matrix) {
    // Presence is kept apart from the value, so an identity matrix set here still counts as given.
    // Reset lowers the flag again.
    mHasParentMatrix = true;
    mParentMatrix = matrix;
}

FbxAffineMatrix FbxCluster::GetBindMeshMatrix() const {
    return Rebuilt(mMeshMatrix);
}

FbxAffineMatrix FbxCluster::GetBindLinkMatrix() const {
    return Rebuilt(mLinkMatrix);
}

FbxAffineMatrix FbxCluster::GetBindAssociateMatrix() const {
    return Rebuilt(mAssociateMatrix);
}

FbxAffineMatrix FbxCluster::GetBindParentMatrix() const {
    return Rebuilt(mParentMatrix);
}

const FbxAffineMatrix& FbxCluster::StoredBindMatrix(FbxClusterMatrix which) const {
    switch (which) {
        case FbxClusterMatrix::eTransformLink:
            return mLinkMatrix;
        case FbxClusterMatrix::eAssociateModel:
            return mAssociateMatrix;
        case FbxClusterMatrix::eTransform:
            break;
    }
    // Reached for eTransform and for any value outside the cases above. The parent matrix cannot
    // be selected through this function.
    return mMeshMatrix;
}

void FbxCluster::SetStoredBindMatrix(FbxClusterMatrix which, const FbxAffineMatrix& matrix) {
    // Reusing the const lookup keeps the choice of matrix in one switch for reading and writing.
    // Casting const away is allowed because this method is itself non-const, so the member it
    // writes to is too.
    const_cast<FbxAffineMatrix&>(StoredBindMatrix(which)) = matrix;
}

// The caller gets the cluster's former arrays back in its own variables. Lengths are not compared
// here, so the two arrays handed in must already match.
void FbxCluster::SwapInfluences(FbxDynArray<int32_t>& indices, FbxDynArray<double>& weights) {
    std::swap(mIndices, indices);
    std::swap(mWeights, weights);
}

void FbxCluster::CopyAllButInfluences(const FbxCluster& source) {
    // Must come first: a node still linked from before would remain the first node source and so
    // stay the link node instead of the source's.
    Reset();
    FbxSubDeformer::CopyFrom(source);
    // The nodes themselves are shared with the source, not cloned, and both stored names are taken
    // anew from them.
    if (FbxNode* link = source.GetLinkedNode()) AttachLinkNode(link);
    SetAssociatedNode(source.GetAssociatedNode());
    SetUserDataText(source.mUserDataId.Text(), source.mUserData.Text());
    mLinkMode = source.mLinkMode;
    // The members are copied directly, since the getters would drop shear on the way.
    mMeshMatrix = source.mMeshMatrix;
    mLinkMatrix = source.mLinkMatrix;
    mAssociateMatrix = source.mAssociateMatrix;
    mParentMatrix = source.mParentMatrix;
    mHasParentMatrix = source.mHasParentMatrix;
}

FbxObject& FbxCluster::CopyFrom(const FbxObject& other) {
    // Copying onto itself would otherwise reset the cluster before its own values were read.
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxCluster&>(other);
    CopyAllButInfluences(source);
    FbxCopyExact(mIndices, source.mIndices);
    FbxCopyExact(mWeights, source.mWeights);
    return *this;
}

FbxCluster* FbxCluster::DuplicateWithoutInfluences() const {
    // As a same-class Duplicate makes its copy, short of the arrays.
    FbxObjectManager* manager = GetManager();
    // Going through the virtual class handle keeps a derived class; a missing manager ends in the
    // null return below.
    FbxObject* made = manager ? manager->CreateObjectOfClass(GetClassHandle(), GetName()) : nullptr;
    if (!made || !made->GetClassHandle().Inherits(ClassId)) return nullptr;
    made->SetRuntimeClassHandle(GetClassHandle());
    auto* clone = static_cast<FbxCluster*>(made);
    clone->CopyAllButInfluences(*this);
    return clone;
}

}  // namespace vuvuvu
