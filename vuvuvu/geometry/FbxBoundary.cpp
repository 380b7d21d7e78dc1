/*
 * Finds a boundary's curves by querying the NURBS curve connections of the root property, so no
 * list is kept here and a curve's index depends on the curves connected before it. Copying removes
 * the receiver's own curves before it takes over the geometry state.
 */
#include "vuvuvu/geometry/FbxBoundary.h"

#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxBoundary::ClassId;

FbxObject* FbxBoundary::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxBoundary>(manager, name, source);
}

FbxBoundary* FbxBoundary::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxBoundary*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxBoundary::DeclareProperties(bool firstInstance) {
    FbxGeometry::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    OuterBoundary = d.Bool(kOuterBoundaryName, false);
}

int32_t FbxBoundary::CurveCount() const {
    return RootProperty().GetSourceObjectCount(FbxObjectFilter::ForClass(FbxNurbsCurve::ClassId));
}

FbxNurbsCurve* FbxBoundary::CurveAt(int32_t index) const {
    if (index < 0) return nullptr;
    return static_cast<FbxNurbsCurve*>(
        RootProperty().GetSourceObject(FbxObjectFilter::ForClass(FbxNurbsCurve::ClassId), index));
}

void FbxBoundary::DestroyCurves() {
    // Counting down keeps the remaining indices valid as curves go. With three curves it destroys
    // 2, 1, 0; counting up, the second curve would move to index 0 once the first was gone and be
    // skipped.
    for (int32_t i = CurveCount() - 1; i >= 0; --i) FbxObject::Destroy(CurveAt(i));
}

void FbxBoundary::ResetOuterBoundary() {
    FbxStoreBool(OuterBoundary, false);
}

FbxObject& FbxBoundary::CopyFrom(const FbxObject& other) {
    // Checked before anything is destroyed: copying a boundary onto itself, or from another class,
    // leaves its curves in place.
    if (&other == this || !SameClassAs(other)) return *this;
    DestroyCurves();
    FbxGeometry::CopyFrom(other);
    return *this;
}

}  // namespace vuvuvu
