/*
 * Implements the skin deformer, which keeps its settings and blend arrays as members and finds its
 * clusters through the connections of its root property. A cluster's index is therefore its place
 * among the connected clusters, and detaching one moves the later ones down. CopyFrom makes new
 * clusters itself, whereas Duplicate raises eBeingCloned to stop it short of them and then clones
 * each cluster, recording the pairs for the cloner. DuplicateWithoutInfluences takes the settings
 * alone.
 */
#include "vuvuvu/geometry/FbxSkin.h"

#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"
#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxSkin::ClassId;

FbxObject* FbxSkin::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSkin>(manager, name, source);
}

FbxSkin* FbxSkin::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxSkin*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxSkin* FbxSkin::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxSkin*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxSkin::BuildPropertyTable(const FbxObject* source) {
    FbxDeformer::BuildPropertyTable(source);
    // Puts the members back to the same values as their initializers, since they are not
    // properties and the base call does not cover them.
    mSkinningMode = eDefault;
    mAccuracy = kDefaultAccuracy;
}

void FbxSkin::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("Deformer", 0);
}

int32_t FbxSkin::ClusterCount() const {
    return RootProperty().GetSourceObjectCount(FbxObjectFilter::ForClass(FbxCluster::ClassId));
}

FbxCluster* FbxSkin::ClusterAt(int32_t index) const {
    if (index < 0) return nullptr;
    return static_cast<FbxCluster*>(
        RootProperty().GetSourceObject(FbxObjectFilter::ForClass(FbxCluster::ClassId), index));
}

FbxCluster* FbxSkin::DetachCluster(FbxCluster* cluster) {
    // Null and clusters of other skins are turned away here, so a non-null result means that this
    // skin really let go of the cluster.
    if (!cluster || !IsSourceObject(cluster)) return nullptr;
    return DetachSourceObject(cluster) ? cluster : nullptr;
}

bool FbxSkin::ResizeBlendArrays(int32_t n) {
    // Tested before either array is touched, so a refused call leaves indices and weights with
    // matching counts.
    if (n < 0) return false;
    FbxResizeExact(mBlendIndices, n);
    FbxResizeExact(mBlendWeights, n);
    return true;
}

void FbxSkin::ShrinkToFit() {
    FbxShrinkExact(mBlendIndices);
    FbxShrinkExact(mBlendWeights);
}

// The part shared by CopyFrom and DuplicateWithoutInfluences. A new setting belongs here, or one
// of the two would miss it.
void FbxSkin::CopySettingsFrom(const FbxSkin& source) {
    FbxDeformer::CopyFrom(source);
    mAccuracy = source.mAccuracy;
    mSkinningMode = source.mSkinningMode;
}

FbxObject& FbxSkin::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxSkin&>(other);
    CopySettingsFrom(source);
    FbxCopyExact(mBlendIndices, source.mBlendIndices);
    FbxCopyExact(mBlendWeights, source.mBlendWeights);
    // A clone in progress copies its clusters through their own clones.
    if (HasObjectFlags(eBeingCloned)) return *this;
    const int32_t clusterCount = source.ClusterCount();
    for (int32_t i = 0; i < clusterCount; ++i) {
        FbxCluster* copy = FbxCluster::Create(GetManager(), "");
        // A cluster that cannot be made is skipped and the later ones close up, so indices may
        // then differ from the source's. Otherwise attaching in loop order keeps the bone order.
        if (!copy) continue;
        copy->CopyFrom(*source.ClusterAt(i));
        AttachSourceObject(copy);
    }
    return *this;
}

FbxObject* FbxSkin::Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const {
    if (type != CloneType::eSameClass || !GetManager())
        return FbxDeformer::Duplicate(type, container, cloneMap);
    auto* clone =
        static_cast<FbxSkin*>(GetManager()->CreateObjectOfClass(GetClassHandle(), GetName(), container));
    if (!clone) return nullptr;
    // With the flag up, CopyFrom stops after the settings and the blend arrays. Without it, a skin
    // of 3 clusters would give a clone of 6: 3 copies made by CopyFrom and 3 clones from the loop
    // below.
    clone->SetObjectFlags(eBeingCloned, true);
    clone->CopyFrom(*this);
    clone->SetObjectFlags(eBeingCloned, false);

    // The clusters' own clones are complete: the cloner must not connect them again.
    FbxCloneRequest request;
    request.Init(FbxCloneRequest::eSourcesNone, FbxCloneRequest::eDestinationsNone, CloneType::eSameClass);
    request.layersDone = true;
    request.connectionsDone = true;
    const int32_t clusterCount = ClusterCount();
    for (int32_t i = 0; i < clusterCount; ++i) {
        const FbxCluster* cluster = ClusterAt(i);
        // Cluster clones go into the same container as the skin's clone and get the same map, so
        // they can take part in the wider cloning operation.
        FbxObject* clusterClone = cluster->Duplicate(CloneType::eSameClass, container, cloneMap);
        if (!clusterClone) continue;
        clone->AttachSourceObject(clusterClone);
        // A pair that is already in the map is left as it is. For the others only the clone
        // changes from one cluster to the next; the rest of the request stays as set above.
        if (cloneMap && !cloneMap->Contains(cluster)) {
            request.clone = clusterClone;
            cloneMap->Add(const_cast<FbxCluster*>(cluster), request);
        }
    }
    return clone;
}

FbxSkin* FbxSkin::DuplicateWithoutInfluences() const {
    // As Duplicate makes its clone, short of the arrays and the clusters.
    FbxObjectManager* manager = GetManager();
    FbxObject* made = manager ? manager->CreateObjectOfClass(GetClassHandle(), GetName()) : nullptr;
    if (!made || !made->GetClassHandle().Inherits(ClassId)) return nullptr;
    auto* clone = static_cast<FbxSkin*>(made);
    // Calls the settings copy rather than CopyFrom, which would bring over the blend arrays and,
    // with no cloning flag set here, the clusters too.
    clone->CopySettingsFrom(*this);
    return clone;
}

FbxAffineMatrix FbxSkin::GetClusterMatrix(int32_t cluster, FbxClusterMatrix which) const {
    const FbxCluster* owner = ClusterAt(cluster);
    // An index without a cluster gives a default-constructed matrix, so callers cannot tell it
    // from a stored matrix of that value; compare with SkinClusterCount first.
    return owner ? owner->StoredBindMatrix(which) : FbxAffineMatrix();
}

void FbxSkin::SetClusterMatrix(int32_t cluster, FbxClusterMatrix which, const FbxAffineMatrix& matrix) {
    if (FbxCluster* owner = ClusterAt(cluster)) owner->SetStoredBindMatrix(which, matrix);
}

}  // namespace vuvuvu
