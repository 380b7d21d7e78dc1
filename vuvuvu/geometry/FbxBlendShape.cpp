/*
 * Holds a blend shape's channels as source objects connected to its root property, with no list of
 * its own: counting, indexing and removal query those connections through a class filter. The
 * geometry is looked up the other way, among the destinations. Copying and same-class duplication
 * clear the target's channels, copy the deformer part, then make new channels from those of the
 * source and connect them.
 */
#include "vuvuvu/geometry/FbxBlendShape.h"

#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/internal/FbxDeformationClone.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxBlendShape::ClassId;

namespace {

FbxFilterHandle Channels() {
    return FbxObjectFilter::ForClass(FbxBlendShapeChannel::ClassId);
}

}  // namespace

FbxObject* FbxBlendShape::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxBlendShape>(manager, name, source);
}

FbxBlendShape* FbxBlendShape::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxBlendShape*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxBlendShape* FbxBlendShape::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxBlendShape*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxBlendShape::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("Deformer", 0);
}

int32_t FbxBlendShape::ChannelCount() const {
    return RootProperty().GetSourceObjectCount(Channels());
}

FbxBlendShapeChannel* FbxBlendShape::ChannelAt(int32_t index) const {
    if (index < 0) return nullptr;
    return static_cast<FbxBlendShapeChannel*>(RootProperty().GetSourceObject(Channels(), index));
}

FbxGeometry* FbxBlendShape::GetGeometry() const {
    const FbxFilterHandle geometries = FbxObjectFilter::ForClass(FbxGeometry::ClassId);
    const FbxPropertyRef root = RootProperty();
    // The count is checked first, so a blend shape without a geometry gives null; with several,
    // the one at index 0 is taken.
    return root.CountDestinationsMatching(geometries) > 0
               ? static_cast<FbxGeometry*>(root.GetDestinationMatching(geometries, 0))
               : nullptr;
}

void FbxBlendShape::RemoveAllChannels() {
    // Cuts the connections only; no channel object is destroyed by this call itself.
    RootProperty().DisconnectSourceObjectsMatching(Channels());
}

FbxObject& FbxBlendShape::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxBlendShape&>(other);
    RemoveAllChannels();
    FbxDeformer::CopyFrom(other);
    const int32_t count = source.ChannelCount();
    for (int32_t i = 0; i < count; ++i) {
        // New channels are made in this object's manager and filled from the source's, so the two
        // blend shapes do not share them.
        FbxBlendShapeChannel* copy = FbxBlendShapeChannel::Create(GetManager(), "");
        if (!copy) continue;
        copy->CopyFrom(*source.ChannelAt(i));
        AttachSourceObject(copy);
    }
    return *this;
}

FbxObject* FbxBlendShape::Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const {
    // Only a same-class clone with a manager takes the path below; other requests use the
    // deformer's duplication.
    if (type != CloneType::eSameClass || !GetManager())
        return FbxDeformer::Duplicate(type, container, cloneMap);
    return DuplicateBlendShape(container, cloneMap, false);
}

FbxBlendShape* FbxBlendShape::DuplicateWithTargetLayouts() const {
    return GetManager() ? DuplicateBlendShape(nullptr, nullptr, true) : nullptr;
}

FbxBlendShape* FbxBlendShape::DuplicateBlendShape(FbxObject* container, FbxCloneMap* cloneMap,
                                                  bool layoutsOnly) const {
    FbxObject* made = GetManager()->CreateObjectOfClass(GetClassHandle(), GetName(), container);
    if (!made || !made->GetClassHandle().Inherits(ClassId)) return nullptr;
    auto* clone = static_cast<FbxBlendShape*>(made);
    clone->RemoveAllChannels();
    // The qualified call copies the deformer part alone. This class's own CopyFrom would also copy
    // the channels, and the loop below would then add them a second time.
    clone->FbxDeformer::CopyFrom(*this);
    const int32_t count = ChannelCount();
    for (int32_t i = 0; i < count; ++i) {
        const FbxBlendShapeChannel* channel = ChannelAt(i);
        FbxObject* channelClone = layoutsOnly
                                      ? channel->DuplicateWithTargetLayouts()
                                      : channel->Duplicate(CloneType::eSameClass, container, cloneMap);
        // A channel that cannot be cloned is skipped without failing the whole, so the clone may
        // end up with fewer channels than the source.
        if (!channelClone) continue;
        clone->AttachSourceObject(channelClone);
        FbxRecordDeformationClone(cloneMap, channel, channelClone);
    }
    return clone;
}

}  // namespace vuvuvu
