#pragma once
// A trimming boundary: the NURBS curves connected to it as sources, in
// connection order, form one closed loop in a surface's (U, V) space. The
// first boundary of each trimming region is an outer one.

#include <cstdint>

#include "vuvuvu/geometry/FbxGeometry.h"

namespace vuvuvu {

class FbxNurbsCurve;

class FbxBoundary : public FbxGeometry {
public:
    static constexpr const char* kOuterBoundaryName = "OuterBoundary";

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxBoundary* Create(FbxObjectManager* manager, const char* name);

    using FbxGeometry::FbxGeometry;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: this boundary's curves are destroyed, the other's are
    // not copied; then the geometry.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void DeclareProperties(bool firstInstance) override;
    int32_t GetAttributeType() const override { return eBoundary; }

    int32_t CurveCount() const;
    // Null outside the curves.
    FbxNurbsCurve* CurveAt(int32_t index) const;
    // Destroys the curve objects themselves, last first, also those another
    // boundary shares.
    void DestroyCurves();
    void ResetOuterBoundary();

    FbxPropertyRef OuterBoundary;
};

}  // namespace vuvuvu
