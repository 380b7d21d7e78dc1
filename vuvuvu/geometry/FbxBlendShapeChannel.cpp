/*
 * Keeps two parallel sequences for one channel: the target shapes, which exist here as connections
 * on the root property, and mFullWeights, matched to them by position alone. Appending or removing
 * a target changes both together; a shape connected by another route leaves the weights short, and
 * reads past their end fall back to a default. Copying and cloning both reset the receiver, take
 * over the base state, add the targets one by one and finally overwrite the weights with the
 * source's array.
 */
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"

#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/internal/FbxDeformationClone.h"
#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxBlendShapeChannel::ClassId;

namespace {

// Counting, indexing and disconnecting share this filter, so a target index counts shapes among
// the sources, not sources as such.
FbxFilterHandle Shapes() {
    return FbxObjectFilter::ForClass(FbxShape::ClassId);
}

}  // namespace

FbxObject* FbxBlendShapeChannel::Allocate(FbxObjectManager* manager, const char* name,
                                          const FbxObject* source) {
    return AllocateAs<FbxBlendShapeChannel>(manager, name, source);
}

FbxBlendShapeChannel* FbxBlendShapeChannel::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxBlendShapeChannel*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxBlendShapeChannel* FbxBlendShapeChannel::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxBlendShapeChannel*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

// The base step runs first, because ResetChannel writes to DeformPercent and works on the root
// property.
void FbxBlendShapeChannel::BuildPropertyTable(const FbxObject* source) {
    FbxSubDeformer::BuildPropertyTable(source);
    ResetChannel();
}

void FbxBlendShapeChannel::DeclareProperties(bool firstInstance) {
    FbxSubDeformer::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    DeformPercent = d.Number("DeformPercent", 0.0, FbxAnimatable::eYes);
}

void FbxBlendShapeChannel::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("SubDeformer", 0);
}

// --- Targets ---

bool FbxBlendShapeChannel::AppendTargetShape(FbxShape* shape, double fullWeight) {
    if (!shape) return false;
    const int32_t weightIndex = mFullWeights.Append(fullWeight);
    if (weightIndex < 0) return false;
    if (AttachSourceObject(shape)) return true;
    // Append returned the position of the new weight, so exactly that one is taken back: {50}
    // grows to {50, 100}, the connection is refused, and removing index 1 leaves {50}.
    mFullWeights.RemoveAt(weightIndex);
    return false;
}

int32_t FbxBlendShapeChannel::TargetShapeCount() const {
    return RootProperty().GetSourceObjectCount(Shapes());
}

FbxShape* FbxBlendShapeChannel::TargetShapeAt(int32_t index) const {
    if (index < 0) return nullptr;
    return static_cast<FbxShape*>(RootProperty().GetSourceObject(Shapes(), index));
}

// A linear search by pointer identity; the answer is also the position of the shape's full weight,
// which RemoveTargetShape relies on.
int32_t FbxBlendShapeChannel::TargetShapeIndex(const FbxShape* shape) const {
    if (!shape) return -1;
    const int32_t count = TargetShapeCount();
    for (int32_t i = 0; i < count; ++i) {
        if (TargetShapeAt(i) == shape) return i;
    }
    return -1;
}

FbxShape* FbxBlendShapeChannel::RemoveTargetShape(FbxShape* shape) {
    // The index has to be looked up before the shape is detached, since afterwards the search
    // would give -1 and the weight would stay behind. With targets A, B, C and weights {30, 60,
    // 100}, removing B finds 1 and leaves {30, 100}, still in step with A and C.
    const int32_t index = TargetShapeIndex(shape);
    if (!DetachSourceObject(shape)) return nullptr;
    // The weight goes only with a target that really left, and only when the
    // array reaches it.
    if (index >= 0 && index < mFullWeights.Count()) mFullWeights.RemoveAt(index);
    return shape;
}

// --- Full weights ---

bool FbxBlendShapeChannel::ResizeFullWeights(int32_t n) {
    return FbxResizeExact(mFullWeights, n);
}

double FbxBlendShapeChannel::TargetFullWeight(int32_t index) const {
    // With weights {25, 50}, index 1 gives 50, while index 2 and index -1 both give 100.
    return index >= 0 && index < mFullWeights.Count() ? mFullWeights[index] : kDefaultFullWeight;
}

FbxBlendShape* FbxBlendShapeChannel::GetBlendShape() const {
    const FbxFilterHandle blendShapes = FbxObjectFilter::ForClass(FbxBlendShape::ClassId);
    const FbxPropertyRef root = RootProperty();
    // The count is checked before destination 0 is asked for, so a channel connected to no blend
    // shape answers null. With several, the first one is returned.
    return root.CountDestinationsMatching(blendShapes) > 0
               ? static_cast<FbxBlendShape*>(root.GetDestinationMatching(blendShapes, 0))
               : nullptr;
}

// Sources that are not shapes stay connected. Weights and targets must go together, or old weights
// would be matched by position to targets added later.
void FbxBlendShapeChannel::ResetChannel() {
    FbxStoreDouble(DeformPercent, 0.0);
    RootProperty().DisconnectSourceObjectsMatching(Shapes());
    mFullWeights.Free();
}

// --- Copies and clones ---

FbxObject& FbxBlendShapeChannel::CopyFrom(const FbxObject& other) {
    // Without the self check, ResetChannel below would empty the very channel that is about to be
    // read.
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxBlendShapeChannel&>(other);
    // Targets are appended, so any left from before would sit ahead of the copies and shift them
    // away from the weights copied at the end.
    ResetChannel();
    FbxSubDeformer::CopyFrom(other);
    FbxStoreDouble(DeformPercent, FbxAttributeDouble(source.DeformPercent));
    const int32_t count = source.TargetShapeCount();
    for (int32_t i = 0; i < count; ++i) {
        FbxShape* copy = FbxShape::Create(GetManager(), "");
        if (!copy) continue;
        // Copied as a clone would be, so the copy does not also become a
        // weightless target of the source channel.
        copy->SetObjectFlags(eBeingCloned, true);
        copy->CopyFrom(*source.TargetShapeAt(i));
        copy->SetObjectFlags(eBeingCloned, false);
        AppendTargetShape(copy, source.TargetFullWeight(i));
    }
    // The loop gives every appended copy a weight, also where the source had none. For a source
    // with three targets and weights {50}, it builds {50, 100, 100}, and this copy restores {50},
    // so FullWeightCount agrees with the source again.
    FbxCopyExact(mFullWeights, source.mFullWeights);
    return *this;
}

FbxObject* FbxBlendShapeChannel::Duplicate(CloneType type, FbxObject* container,
                                           FbxCloneMap* cloneMap) const {
    // DuplicateChannel uses the manager without checking it, so the check belongs here and in
    // DuplicateWithTargetLayouts.
    if (type != CloneType::eSameClass || !GetManager())
        return FbxSubDeformer::Duplicate(type, container, cloneMap);
    return DuplicateChannel(container, cloneMap, false);
}

FbxBlendShapeChannel* FbxBlendShapeChannel::DuplicateWithTargetLayouts() const {
    return GetManager() ? DuplicateChannel(nullptr, nullptr, true) : nullptr;
}

FbxBlendShapeChannel* FbxBlendShapeChannel::DuplicateChannel(FbxObject* container, FbxCloneMap* cloneMap,
                                                             bool layoutsOnly) const {
    // The virtual class handle is used instead of ClassId, so a channel of a derived class is
    // cloned as that class. The result comes back as a plain object and its class is tested before
    // the cast.
    FbxObject* made = GetManager()->CreateObjectOfClass(GetClassHandle(), GetName(), container);
    if (!made || !made->GetClassHandle().Inherits(ClassId)) return nullptr;
    auto* clone = static_cast<FbxBlendShapeChannel*>(made);
    clone->ResetChannel();
    // The qualified call copies the base state alone. The virtual CopyFrom would also add plain
    // copies of the targets, next to the clones made below.
    clone->FbxSubDeformer::CopyFrom(*this);
    const int32_t count = TargetShapeCount();
    for (int32_t i = 0; i < count; ++i) {
        const FbxShape* shape = TargetShapeAt(i);
        // Container and clone map are handed on only to the full clone; the layout clone takes
        // neither.
        FbxObject* shapeClone = layoutsOnly ? shape->DuplicateLayout()
                                            : shape->Duplicate(CloneType::eSameClass, container, cloneMap);
        // A target whose clone fails or is no shape is left out, and no pair is recorded for it.
        if (!shapeClone || !shapeClone->GetClassHandle().Inherits(FbxShape::ClassId)) continue;
        // The weight given here is a placeholder; the array copied after the loop replaces it.
        clone->AppendTargetShape(static_cast<FbxShape*>(shapeClone), kDefaultFullWeight);
        FbxRecordDeformationClone(cloneMap, shape, shapeClone);
    }
    FbxStoreDouble(clone->DeformPercent, FbxAttributeDouble(DeformPercent));
    FbxCopyExact(clone->mFullWeights, mFullWeights);
    return clone;
}

}  // namespace vuvuvu
