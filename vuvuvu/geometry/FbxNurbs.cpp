/*
 * Builds, resets and copies a NURBS surface that carries an integer multiplicity per control point
 * of each direction beside its knots. The control points belong to the FbxGeometry base and the
 * orders, counts and knots to FbxNurbsParameters; SetDimensions sizes all of them together. Orders
 * have to be set before it, because the knot vectors are sized from them.
 */
#include "vuvuvu/geometry/FbxNurbs.h"

#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxNurbs::ClassId;

namespace {

// Every entry 1; at least one entry, so a direction of no points still has its array.
FbxOwnedBlock<int32_t> UnitMultiplicities(int32_t count) {
    const int32_t entries = count > 0 ? count : 1;
    FbxOwnedBlock<int32_t> block(static_cast<int32_t*>(
        FbxAllocMemory(FbxCheckedSize(static_cast<uint64_t>(entries), sizeof(int32_t)))));
    for (int32_t i = 0; i < entries; ++i) block.get()[i] = 1;
    return block;
}

}  // namespace

FbxObject* FbxNurbs::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxNurbs>(manager, name, source);
}

FbxNurbs* FbxNurbs::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxNurbs*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxNurbs::BuildPropertyTable(const FbxObject* source) {
    FbxGeometry::BuildPropertyTable(source);
    ResetContent();
}

void FbxNurbs::TearDown(bool recursive) {
    ResetContent();
    FbxGeometry::TearDown(recursive);
}

void FbxNurbs::ResetContent() {
    ResetParameters();
    for (FbxOwnedBlock<int32_t>& multiplicities : mMultiplicities) multiplicities.reset();
}

bool FbxNurbs::SetDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) {
    // Tested before anything is touched, so a refusal keeps the old points, knots and
    // multiplicities. Past this test PointCountFor cannot return -1.
    if (!AcceptsDimensions(uCount, uType, vCount, vType)) return false;
    ResetControlPoints(PointCountFor(uCount, vCount));
    StoreDimensions(uCount, uType, vCount, vType);
    mMultiplicities[0] = UnitMultiplicities(uCount);
    mMultiplicities[1] = UnitMultiplicities(vCount);
    return true;
}

FbxObject& FbxNurbs::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxNurbs&>(other);
    ResetContent();
    // Brings the orders over before SetDimensions needs them; ResetContent has just set them to 0.
    CopySettingsFrom(source);
    if (SetDimensions(source.GetUCount(), source.GetUType(), source.GetVCount(), source.GetVType())) {
        CopyKnotsFrom(source);
        const int32_t counts[2] = {GetUCount(), GetVCount()};
        for (int32_t d = 0; d < 2; ++d) {
            if (!source.mMultiplicities[d]) continue;
            // With a count of 0 nothing is copied and the single entry made for an empty direction
            // stays 1.
            std::memcpy(mMultiplicities[d].get(), source.mMultiplicities[d].get(),
                        static_cast<size_t>(counts[d]) * sizeof(int32_t));
        }
    }
    // Has to follow SetDimensions, which replaces the control points with zeros and would wipe
    // copied ones.
    FbxGeometry::CopyFrom(other);
    return *this;
}

}  // namespace vuvuvu
