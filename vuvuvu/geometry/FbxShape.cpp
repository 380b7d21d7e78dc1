/*
 * Implements blend-shape targets, whose state lies in two places: the point indices are a member
 * array, while the owner channel is looked up each time among the destinations of the root
 * property. CopyFrom, Duplicate and DuplicateLayout share one base copy but differ in what follows
 * it. The eBeingCloned flag tells CopyFrom not to join the source's channel, and a layer filter
 * set for the length of one copy lets DuplicateLayout leave out values that its caller writes
 * anew.
 */
#include "vuvuvu/geometry/FbxShape.h"

#include <algorithm>
#include <iterator>

#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/internal/FbxDeformationClone.h"
#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxShape::ClassId;

namespace {

// Leaves out the control points and the values of the source's layer-0 elements
// that a piece's target is given anew.
class PieceValuesFilter final : public FbxLayerCopyFilter {
public:
    // Notes the addresses of the source's own layer-0 elements, so the filter is good only for
    // copies from this shape and while those elements exist. Slots stay null when the shape has no
    // layers.
    explicit PieceValuesFilter(const FbxShape& source) {
        if (source.LayerCount() == 0) return;
        const FbxGeometryLayer& layer = *source.LayerAt(0);
        mLeft[0] = layer.GetNormalChannel();
        mLeft[1] = layer.GetTangentChannel();
        mLeft[2] = layer.GetBinormalChannel();
        mLeft[3] = layer.GetVertexColorChannel();
        mLeft[4] = layer.GetChannel(FbxLayerKind::eUV, false);
    }
    bool LeavesEmpty(const FbxLayerChannel& element, int32_t, bool) const override {
        // Compares by address, not by kind, so a second UV element or one on a higher layer keeps
        // its values. Null slots match nothing, as the address of a reference is never null.
        return std::find(std::begin(mLeft), std::end(mLeft), &element) != std::end(mLeft);
    }
    bool LeavesControlPoints() const override { return true; }

private:
    const FbxLayerChannel* mLeft[5] = {};
};

}  // namespace

FbxObject* FbxShape::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxShape>(manager, name, source);
}

FbxShape* FbxShape::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxShape*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxShape* FbxShape::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxShape*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxShape::DeclareProperties(bool firstInstance) {
    FbxGeometryBase::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    // With these defaults IsAbsoluteMode answers false. Setting AbsoluteMode alone does not change
    // that; LegacyStyle must be turned off too.
    LegacyStyle = d.Bool("LegacyStyle", true);
    AbsoluteMode = d.Bool("AbsoluteMode", false);
}

void FbxShape::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("Shape", 0);
}

void FbxShape::AppendPointIndex(int32_t index) {
    if (index >= 0) mPointIndices.Append(index);
}

bool FbxShape::ResizePointIndices(int32_t n) {
    return FbxResizeExact(mPointIndices, n);
}

void FbxShape::ShrinkToFit() {
    FbxShrinkExact(mPointIndices);
    FbxGeometryBase::ShrinkToFit();
}

bool FbxShape::IsLegacyStyle() const {
    return FbxAttributeBool(LegacyStyle);
}

bool FbxShape::IsAbsoluteMode() const {
    return !IsLegacyStyle() && FbxAttributeBool(AbsoluteMode);
}

FbxBlendShapeChannel* FbxShape::GetOwnerChannel() const {
    const FbxFilterHandle channels = FbxObjectFilter::ForClass(FbxBlendShapeChannel::ClassId);
    const FbxPropertyRef root = RootProperty();
    // The count is checked first, so index 0 is asked for only when a channel is connected. If
    // there were several, the first would count as the owner.
    return root.CountDestinationsMatching(channels) > 0
               ? static_cast<FbxBlendShapeChannel*>(root.GetDestinationMatching(channels, 0))
               : nullptr;
}

bool FbxShape::SetOwnerChannel(FbxBlendShapeChannel* channel) {
    FbxBlendShapeChannel* current = GetOwnerChannel();
    // Also covers a shape without a channel that is given null. Joining the present channel again
    // leaves the connection untouched.
    if (current == channel) return true;
    // Leaves the old channel before joining the new one; otherwise GetOwnerChannel, which takes
    // the first match, could still find the old one. If the attach then fails, the shape is left
    // without a channel and the result is false.
    if (current) current->DetachSourceObject(this);
    return !channel || channel->AttachSourceObject(this);
}

FbxGeometry* FbxShape::BaseGeometry() const {
    const FbxBlendShapeChannel* channel = GetOwnerChannel();
    const FbxBlendShape* blendShape = channel ? channel->GetBlendShape() : nullptr;
    return blendShape ? blendShape->GetGeometry() : nullptr;
}

void FbxShape::Reset() {
    mPointIndices.Free();
    SetOwnerChannel(nullptr);
}

FbxObject& FbxShape::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxShape&>(other);
    // Drops the old indices and the old channel before anything is copied, so a source without a
    // channel leaves this shape without one as well.
    Reset();
    FbxGeometryBase::CopyFrom(other);
    if (!HasObjectFlags(eBeingCloned)) {
        if (FbxBlendShapeChannel* channel = source.GetOwnerChannel()) SetOwnerChannel(channel);
    }
    FbxCopyExact(mPointIndices, source.mPointIndices);
    return *this;
}

FbxObject* FbxShape::Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const {
    if (type != CloneType::eSameClass || !GetManager())
        return FbxGeometryBase::Duplicate(type, container, cloneMap);
    FbxObject* made = GetManager()->CreateObjectOfClass(GetClassHandle(), GetName(), container);
    // The class is checked through the handle before the object is used as a shape; a failed
    // creation or an unrelated class gives null.
    if (!made || !made->GetClassHandle().Inherits(ClassId)) return nullptr;
    // The flag must be up before CopyFrom runs, or the clone would join this shape's channel as an
    // extra target. It is lowered afterwards so that later copies into the clone join channels as
    // usual.
    made->SetObjectFlags(eBeingCloned, true);
    made->CopyFrom(*this);
    made->SetObjectFlags(eBeingCloned, false);
    FbxRecordDeformationClone(cloneMap, this, made);
    return made;
}

FbxShape* FbxShape::DuplicateLayout() const {
    FbxObjectManager* manager = GetManager();
    FbxObject* made = manager ? manager->CreateObjectOfClass(GetClassHandle(), GetName()) : nullptr;
    if (!made || !made->GetClassHandle().Inherits(ClassId)) return nullptr;
    auto* clone = static_cast<FbxShape*>(made);
    // The filter is a local and the clone holds only its address. The scope object is declared
    // after it and so destroyed before it, which clears the pointer while the filter still exists.
    const PieceValuesFilter filter(*this);
    // Set for this copy only, also when it throws.
    struct FilterScope {
        const FbxLayerCopyFilter*& slot;
        ~FilterScope() { slot = nullptr; }
    } scope{clone->mLayerCopyFilter};
    clone->mLayerCopyFilter = &filter;
    clone->SetObjectFlags(eBeingCloned, true);
    // Names the base version on purpose: FbxShape::CopyFrom would also copy the point indices,
    // which this clone is meant to lack.
    clone->FbxGeometryBase::CopyFrom(*this);
    clone->SetObjectFlags(eBeingCloned, false);
    return clone;
}

}  // namespace vuvuvu
