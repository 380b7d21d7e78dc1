/*
 * Manages what deforms a geometry: the deformers connected to its root property, the target shapes
 * reached through its blend shapes, the clusters reached through its skins, and an optional pivot.
 * No separate deformer list is kept; each lookup asks the connections again, so an index holds
 * only until they change. Copying onto a geometry replaces its deformers. Cloning instead sets a
 * flag that makes CopyFrom leave them out, and Duplicate then clones them itself so that it can
 * pass on the container and fill the clone map.
 */
#include "vuvuvu/geometry/FbxGeometry.h"

#include <cassert>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/internal/FbxDeformationClone.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxGeometry::ClassId;

namespace {

// A pivot this close to the identity is not worth storing on a copy.
constexpr double kPivotTolerance = 1e-6;

FbxFilterHandle Deformers() {
    return FbxObjectFilter::ForClass(FbxDeformer::ClassId);
}

void Report(FbxErrorState* status, int32_t code) {
    if (status) status->SetCodeDefault(code);
}

void ClearStatus(FbxErrorState* status) {
    if (status) status->Clear();
}

}  // namespace

FbxObject* FbxGeometry::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxGeometry>(manager, name, source);
}

FbxGeometry* FbxGeometry::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxGeometry*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxGeometry::BuildPropertyTable(const FbxObject* source) {
    FbxGeometryBase::BuildPropertyTable(source);
    // Dropping the stored matrix returns the geometry to "no pivot", which GetPivot reports as the
    // identity.
    mPivot.reset();
}

void FbxGeometry::TearDown(bool recursive) {
    mPivot.reset();
    FbxGeometryBase::TearDown(recursive);
}

// --- Deformers ---

int32_t FbxGeometry::AttachDeformer(FbxDeformer* deformer) {
    if (!deformer) return -1;
    // Taken before connecting, since the count of the existing deformers is the index of one added
    // at the end: with two attached, the new one is 2.
    const int32_t index = DeformerCount();
    return AttachSourceObject(deformer) ? index : -1;
}

int32_t FbxGeometry::DeformerCount() const {
    return RootProperty().GetSourceObjectCount(Deformers());
}

FbxDeformer* FbxGeometry::DeformerAt(int32_t index, FbxErrorState* status) const {
    ClearStatus(status);
    if (index < 0 || index >= DeformerCount()) {
        Report(status, eFbxIndexOutOfRange);
        return nullptr;
    }
    return static_cast<FbxDeformer*>(RootProperty().GetSourceObject(Deformers(), index));
}

FbxDeformer* FbxGeometry::DeformerOfType(int32_t index, int32_t type, FbxErrorState* status) const {
    // With any type allowed, a bad index gets DeformerAt's out-of-range code instead of the
    // message set below.
    if (type == FbxDeformer::eUnknown) return DeformerAt(index, status);
    const int32_t count = DeformerCount();
    int32_t seen = 0;
    // A negative index skips the loop and falls through to the error. Otherwise `seen` counts
    // matching deformers only: for skin, blend shape, skin and index 1 of the skins, the first
    // raises it to 1, the second is passed over and the third is returned.
    for (int32_t i = 0; i < count && index >= 0; ++i) {
        auto* deformer = static_cast<FbxDeformer*>(RootProperty().GetSourceObject(Deformers(), i));
        if (!deformer || deformer->DeformerTypeCode() != type) continue;
        if (seen++ == index) {
            ClearStatus(status);
            return deformer;
        }
    }
    if (status) status->SetCodeAndMessage(eFbxUnknownError, "Cannot retrieve deformer");
    return nullptr;
}

int32_t FbxGeometry::DeformerCountOfType(int32_t type) const {
    const int32_t count = DeformerCount();
    if (type == FbxDeformer::eUnknown) return count;
    int32_t matching = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto* deformer =
            static_cast<const FbxDeformer*>(RootProperty().GetSourceObject(Deformers(), i));
        if (deformer && deformer->DeformerTypeCode() == type) ++matching;
    }
    return matching;
}

FbxDeformer* FbxGeometry::DetachDeformerAt(int32_t index, FbxErrorState* status) {
    FbxDeformer* deformer = DeformerAt(index, status);
    if (deformer) DetachSourceObject(deformer);
    return deformer;
}

void FbxGeometry::CopyDeformersFrom(const FbxGeometry& source) {
    // Without this test a self-copy would take off, and possibly destroy, the very deformers it is
    // about to clone.
    if (&source == this) return;
    // Detaching from a snapshot: a deformer whose detach is refused stays
    // without holding the loop up.
    FbxDynArray<FbxDeformer*> present;
    const int32_t presentCount = DeformerCount();
    for (int32_t i = 0; i < presentCount; ++i) present.Append(DeformerAt(i));
    const FbxFilterHandle geometries = FbxObjectFilter::ForClass(ClassId);
    for (FbxDeformer* deformer : present) {
        if (!deformer || !DetachSourceObject(deformer)) continue;
        // Asked after the detach, so this geometry no longer counts among the destinations and 0
        // means no other geometry uses the deformer.
        if (deformer->RootProperty().CountDestinationsMatching(geometries) == 0) FbxObject::Destroy(deformer);
    }

    const int32_t sourceCount = source.DeformerCount();
    for (int32_t i = 0; i < sourceCount; ++i) {
        const FbxDeformer* deformer = source.DeformerAt(i);
        FbxObject* clone = deformer ? deformer->Duplicate(CloneType::eSameClass, nullptr, nullptr) : nullptr;
        // A deformer whose clone fails or is of another kind is passed over, so this geometry can
        // end up with fewer deformers than the source.
        if (clone && clone->GetClassHandle().Inherits(FbxDeformer::ClassId)) {
            AttachDeformer(static_cast<FbxDeformer*>(clone));
        }
    }
}

// --- Target shapes ---

template <typename Visit>
void FbxGeometry::ForEachTargetShape(Visit visit) const {
    // This walk defines the shape index, and counting, lookup and pivot baking share it so that
    // they agree. If the first blend shape has channels with two and one targets, these are shapes
    // 0, 1 and 2, and the next blend shape starts at 3. Null entries are skipped and take no
    // index.
    const int32_t blendShapeCount = DeformerCountOfType(FbxDeformer::eBlendShape);
    for (int32_t b = 0; b < blendShapeCount; ++b) {
        const auto* blendShape =
            static_cast<const FbxBlendShape*>(DeformerOfType(b, FbxDeformer::eBlendShape));
        const int32_t channelCount = blendShape ? blendShape->ChannelCount() : 0;
        for (int32_t c = 0; c < channelCount; ++c) {
            const FbxBlendShapeChannel* channel = blendShape->ChannelAt(c);
            const int32_t shapeCount = channel ? channel->TargetShapeCount() : 0;
            for (int32_t s = 0; s < shapeCount; ++s) {
                if (FbxShape* shape = channel->TargetShapeAt(s)) visit(*shape);
            }
        }
    }
}

int32_t FbxGeometry::TotalShapeCount() const {
    int32_t count = 0;
    ForEachTargetShape([&count](FbxShape&) { ++count; });
    return count;
}

FbxShape* FbxGeometry::TargetShapeOfIndex(int32_t shapeIndex) const {
    FbxShape* found = nullptr;
    int32_t index = 0;
    ForEachTargetShape([&](FbxShape& shape) {
        // The walk has no early exit, so the index keeps rising after a match and can match once
        // at most; a negative index never matches.
        if (index++ == shapeIndex) found = &shape;
    });
    return found;
}

bool FbxGeometry::AppendShapeToChannel(int32_t blendShape, int32_t channel, FbxShape* shape,
                                       double fullWeight, FbxErrorState* status) {
    if (!shape) {
        Report(status, eFbxInvalidParameter);
        return false;
    }
    // The range is tested here so that DeformerOfType does not fail with its own message; a bad
    // blend shape and a missing channel both end in the same out-of-range code.
    const auto* owner =
        blendShape >= 0 && blendShape < DeformerCountOfType(FbxDeformer::eBlendShape)
            ? static_cast<const FbxBlendShape*>(DeformerOfType(blendShape, FbxDeformer::eBlendShape))
            : nullptr;
    FbxBlendShapeChannel* target = owner ? owner->ChannelAt(channel) : nullptr;
    if (!target) {
        Report(status, eFbxIndexOutOfRange);
        return false;
    }
    ClearStatus(status);
    return target->AppendTargetShape(shape, fullWeight);
}

// --- Copies and clones ---

FbxObject& FbxGeometry::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxGeometry&>(other);
    FbxGeometryBase::CopyFrom(other);
    CopyPivotFrom(source);
    // During a clone Duplicate attaches the deformers afterwards; copying them here as well would
    // give the clone each one twice.
    if (!HasObjectFlags(eBeingCloned)) CopyDeformersFrom(source);
    return *this;
}

FbxObject* FbxGeometry::Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const {
    // Creating the same-class object needs the manager, so a geometry without one takes the base
    // class's route, as do the other clone types.
    if (type != CloneType::eSameClass || !GetManager())
        return FbxGeometryBase::Duplicate(type, container, cloneMap);
    FbxObject* made = GetManager()->CreateObjectOfClass(GetClassHandle(), GetName(), container);
    if (!made || !made->GetClassHandle().Inherits(ClassId)) return nullptr;
    auto* clone = static_cast<FbxGeometry*>(made);
    // The flag covers just this one copy. Left on, it would make later ordinary copies onto the
    // clone skip their deformers.
    clone->SetObjectFlags(eBeingCloned, true);
    clone->CopyFrom(*this);
    clone->SetObjectFlags(eBeingCloned, false);

    const int32_t count = DeformerCount();
    for (int32_t i = 0; i < count; ++i) {
        FbxDeformer* deformer = DeformerAt(i);
        FbxObject* deformerClone =
            deformer ? deformer->Duplicate(CloneType::eSameClass, container, cloneMap) : nullptr;
        if (!deformerClone || !deformerClone->GetClassHandle().Inherits(FbxDeformer::ClassId)) continue;
        // The clone is attached in source order, so deformer indices match the original's as long
        // as none was skipped above.
        clone->AttachDeformer(static_cast<FbxDeformer*>(deformerClone));
        FbxRecordDeformationClone(cloneMap, deformer, deformerClone);
    }
    return clone;
}

// --- Pivot ---

FbxAffineMatrix FbxGeometry::GetPivot() const {
    return mPivot ? *mPivot : FbxAffineMatrix();
}

void FbxGeometry::SetPivot(const FbxAffineMatrix& pivot) {
    // An existing matrix is overwritten in place; the allocation happens only for the first pivot.
    if (mPivot) {
        *mPivot = pivot;
    } else {
        mPivot = FbxMakeOwned<FbxAffineMatrix>(pivot);
    }
}

void FbxGeometry::CopyPivotFrom(const FbxGeometry& source) {
    const FbxAffineMatrix pivot = source.GetPivot();
    // A pivot already stored here is overwritten even by an identity, or the old one would survive
    // the copy. Without one, a near-identity source stores nothing and HasPivot stays false.
    if (mPivot || !pivot.IsNearIdentity(kPivotTolerance)) SetPivot(pivot);
}

void FbxGeometry::BakePivot() {
    // The pivot is not cleared by baking, so a second call moves the points again.
    if (!mPivot) return;
    const FbxAffineMatrix pivot = *mPivot;
    const int32_t pointCount = ControlPointCount();
    FbxVec4* points = pointCount > 0 ? ControlPointData() : nullptr;
    for (int32_t i = 0; points && i < pointCount; ++i) points[i] = pivot.TransformPoint(points[i]);
    // Only targets that hold a full set of points move with the geometry.
    ForEachTargetShape([&](FbxShape& shape) {
        // With 8 points in the geometry, an 8-point target is moved and a 5-point one is left
        // alone, as its points do not correspond one to one.
        if (shape.ControlPointCount() != pointCount || pointCount == 0) return;
        FbxVec4* targetPoints = shape.ControlPointData();
        for (int32_t i = 0; i < pointCount; ++i) targetPoints[i] = pivot.TransformPoint(targetPoints[i]);
    });
    BakeNormals(pivot);
}

void FbxGeometry::BakeNormals(const FbxAffineMatrix& pivot) {
    FbxLayerChannelArray* normals = nullptr;
    if (!FirstNormalArray(&normals)) return;
    const int32_t count = normals->GetCount();
    if (count <= 0) return;
    // Rotation only: scaling would change the normals' lengths, and they are
    // not renormalised.
    FbxAffineMatrix rotation;
    rotation.SetEulerXYZ(pivot.ExtractRotation());
    void* buffer = normals->GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!buffer) return;
    assert(normals->GetBufferItemSize() == sizeof(FbxVec4));
    auto* items = static_cast<FbxVec4*>(buffer);
    // These are the direct items, so a normal shared through an index array is still rotated once.
    for (int32_t i = 0; i < count; ++i) items[i] = rotation.TransformPoint(items[i]);
    // Pairs with GetBuffer above; the early return for a null buffer has nothing to hand back.
    normals->ReleaseBuffer(buffer);
}

// --- Skin bindings for the unit conversion ---

FbxSkin* FbxGeometry::SkinOfCluster(int32_t& cluster) const {
    // Turns a flat index into a skin and a local index by subtracting the clusters of each skin
    // passed. With skins of 3 and 2 clusters, flat index 4 fails against 3, becomes 1, and selects
    // the second skin. On a null result the argument may already have been reduced, so callers
    // must not use it.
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

// Walks the skins just as SkinOfCluster does, null ones adding nothing, so each flat index from 0
// to this total less one finds a skin.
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
    // By now `cluster` has been rewritten to the index within the skin. An index that finds no
    // skin reads as a default matrix, and the setter below ignores it.
    return skin ? skin->GetClusterMatrix(cluster, which) : FbxAffineMatrix();
}

void FbxGeometry::SetClusterMatrix(int32_t cluster, FbxClusterMatrix which, const FbxAffineMatrix& matrix) {
    if (FbxSkin* skin = SkinOfCluster(cluster)) skin->SetClusterMatrix(cluster, which, matrix);
}

}  // namespace vuvuvu
