#pragma once
// The deformer that morphs a geometry towards target shapes: connected to the
// geometry it deforms, with its channels connected as its sources in order.

#include <cstdint>

#include "vuvuvu/geometry/FbxDeformer.h"

namespace vuvuvu {

class FbxBlendShapeChannel;
class FbxGeometry;

class FbxBlendShape : public FbxDeformer {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxBlendShape* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxBlendShape* CreateInContainer(FbxObject* container, const char* name);

    using FbxDeformer::FbxDeformer;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Replaces the channels by new copies of the other's.
    FbxObject& CopyFrom(const FbxObject& other) override;
    // A same-class clone clones its channels (and they their targets) and
    // records every pair in the map when one is given.
    FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const override;
    // The same clone with every target cloned by FbxShape::DuplicateLayout, for a
    // caller that gives the targets their values anew. Null without a manager.
    FbxBlendShape* DuplicateWithTargetLayouts() const;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t DeformerTypeCode() const override { return eBlendShape; }

    int32_t ChannelCount() const;
    FbxBlendShapeChannel* ChannelAt(int32_t index) const;
    // The first geometry this blend shape is connected to, or null.
    FbxGeometry* GetGeometry() const;
    // Disconnects every channel; none is destroyed.
    void RemoveAllChannels();

private:
    FbxBlendShape* DuplicateBlendShape(FbxObject* container, FbxCloneMap* cloneMap, bool layoutsOnly) const;
};

}  // namespace vuvuvu
