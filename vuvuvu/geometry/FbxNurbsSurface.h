#pragma once
// A NURBS surface: control points (x, y, z, weight), U count x V count of them
// in file order, with an order, type, step and knot vector per direction. Nodes
// connected as its sources carry the curves that trim it in (U, V) space.

#include <cstdint>

#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxNurbsParameters.h"

namespace vuvuvu {

class FbxNurbsSurface : public FbxGeometry, public FbxNurbsParameters {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxNurbsSurface* Create(FbxObjectManager* manager, const char* name);

    explicit FbxNurbsSurface(FbxObjectManager* manager, const char* name)
        : FbxGeometry(manager, name), FbxNurbsParameters(0) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the settings, the dimensions with the source's knots (zeros
    // where it has none), the normals flag, duplicates of its source nodes, then
    // the control points and layers.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;
    int32_t GetAttributeType() const override { return eNurbsSurface; }

    // U count x V count zero control points and zero-filled knot vectors sized
    // from the current orders. Refused (false, nothing changed) for a negative
    // count or knot count, or more points than an int32 counts.
    bool SetDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);
    // Frees both knot vectors; every field back to its reset value.
    void ResetContent();

    // The file's "FlipNormals".
    bool NormalsFlipped() const { return mNormalsFlipped; }
    void SetNormalsFlipped(bool flipped) { mNormalsFlipped = flipped; }

    // Both knot vectors present, never decreasing within a window of order k,
    // and no knot repeated more than k times in one (knots closer than 1e-6 count
    // as equal); U is examined first.
    bool CheckKnotVectors() const { return CheckKnots(); }

private:
    bool mNormalsFlipped = false;
};

}  // namespace vuvuvu
