#pragma once
// The older NURBS form: the parametric description of a NURBS surface plus a
// knot multiplicity per control point of each direction. Its knot vectors hold
// two entries beyond their knot counts.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxNurbsParameters.h"

namespace vuvuvu {

class FbxNurbs : public FbxGeometry, public FbxNurbsParameters {
public:
    static constexpr int32_t kSpareKnots = 2;

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxNurbs* Create(FbxObjectManager* manager, const char* name);

    explicit FbxNurbs(FbxObjectManager* manager, const char* name)
        : FbxGeometry(manager, name), FbxNurbsParameters(kSpareKnots) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the settings, the dimensions with the source's knots and
    // multiplicities (zeros and ones where it has none), then the control
    // points and layers.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;
    int32_t GetAttributeType() const override { return eNurbs; }

    // As FbxNurbsSurface::SetDimensions, and U count and V count multiplicities,
    // all 1.
    bool SetDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);
    // Frees the knot vectors and the multiplicities; every field back to its
    // reset value.
    void ResetContent();

    // One entry per control point of the direction, filled in place by the
    // readers; null until the dimensions are set.
    int32_t* MultiplicitiesU() { return mMultiplicities[0].get(); }
    int32_t* MultiplicitiesV() { return mMultiplicities[1].get(); }
    const int32_t* MultiplicitiesU() const { return mMultiplicities[0].get(); }
    const int32_t* MultiplicitiesV() const { return mMultiplicities[1].get(); }

private:
    FbxOwnedBlock<int32_t> mMultiplicities[2];
};

}  // namespace vuvuvu
