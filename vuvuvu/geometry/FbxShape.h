#pragma once
// A blend-shape target: control points and layers of its own, optionally
// restricted to a list of the base geometry's control points. It belongs to
// the channel it is a source of; a channel belongs to a blend shape, and the
// blend shape to the geometry it deforms.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxGeometryBase.h"

namespace vuvuvu {

class FbxBlendShapeChannel;
class FbxGeometry;

class FbxShape : public FbxGeometryBase {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxShape* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxShape* CreateInContainer(FbxObject* container, const char* name);

    using FbxGeometryBase::FbxGeometryBase;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Points, layers and point indices; the copy also joins the other's channel
    // (as a target without a full weight) unless it is being cloned.
    FbxObject& CopyFrom(const FbxObject& other) override;
    // A same-class clone joins no channel; it is recorded in the map when one is given.
    FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const override;
    // A same-class clone short of what a mesh cut into pieces writes anew for each
    // piece: the control points, the point indices and the values of layer 0's
    // normals, tangents, binormals, colours and UVs (those elements stay, with
    // their modes). It joins no channel. Null without a manager.
    FbxShape* DuplicateLayout() const;
    void ShrinkToFit() override;
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eShape; }

    // --- Point indices: one base-geometry control point per point of the shape ---
    // Negative indexes are ignored.
    void AppendPointIndex(int32_t index);
    // Exactly n indices, new ones 0; false, changing nothing, for a negative n.
    bool ResizePointIndices(int32_t n);
    int32_t PointIndexCount() const { return mPointIndices.Count(); }
    // Null while there are none.
    int32_t* PointIndexData() { return mPointIndices.Data(); }
    const int32_t* PointIndexData() const { return mPointIndices.Data(); }

    bool IsLegacyStyle() const;
    // Never while the shape is legacy style.
    bool IsAbsoluteMode() const;

    // --- Links ---
    FbxBlendShapeChannel* GetOwnerChannel() const;
    // Leaves the present owner channel and joins the new one (null: none). The
    // full weights of either channel are not touched.
    bool SetOwnerChannel(FbxBlendShapeChannel* channel);
    // The geometry the owner channel's blend shape deforms; null when a link is missing.
    FbxGeometry* BaseGeometry() const;
    // Frees the point indices and leaves the owner channel.
    void Reset();

    FbxPropertyRef LegacyStyle;
    FbxPropertyRef AbsoluteMode;

private:
    FbxDynArray<int32_t> mPointIndices;
};

}  // namespace vuvuvu
