#pragma once
// A polyline over control points: for each position along the line the index
// of a control point, split into segments at end points (positions at which a
// segment ends, strictly increasing).

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxGeometry.h"

namespace vuvuvu {

class FbxLine : public FbxGeometry {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxLine* Create(FbxObjectManager* manager, const char* name);
    // In the container's manager, as a source of the container; null without
    // a container or manager.
    static FbxLine* CreateInContainer(FbxObject* container, const char* name);

    using FbxGeometry::FbxGeometry;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the geometry, then the point indices and end points.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;
    int32_t GetAttributeType() const override { return eLine; }

    // Exactly n point indices, new ones 0; 0 frees them. False, changing
    // nothing, for a negative n.
    bool ResizePointIndices(int32_t n);
    int32_t PointIndexCount() const { return mPointIndices.Count(); }
    // -1 outside the positions.
    int32_t PointIndexAt(int32_t position) const;
    // Position i refers to control point p. False, changing nothing, for a
    // position outside the indices or a p outside the control points; with
    // isEndPoint, the answer of AddEndPoint(i), the index staying stored
    // when that refuses.
    bool SetPointIndexAt(int32_t controlPoint, int32_t position, bool isEndPoint = false);
    // False, changing nothing, for a position outside the indices or not
    // after the last end point.
    bool AddEndPoint(int32_t position);
    int32_t EndPointCount() const { return mEndPoints.Count(); }
    // -1 outside the end points.
    int32_t EndPointAt(int32_t k) const;
    // No control points, indices, end points or layers.
    void ResetContent();

    // Stored only.
    FbxPropertyRef Renderable;

private:
    FbxDynArray<int32_t> mPointIndices;
    FbxDynArray<int32_t> mEndPoints;
};

}  // namespace vuvuvu
