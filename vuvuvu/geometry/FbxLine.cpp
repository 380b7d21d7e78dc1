/*
 * Keeps a polyline as two integer arrays: one maps each position along the line to a control
 * point, the other lists the positions where segments end. Control points and the index array must
 * be sized before positions are filled, because filling checks against both counts. End points go
 * in from low to high positions. Building the property table and tearing down both empty the line
 * through the same reset.
 */
#include "vuvuvu/geometry/FbxLine.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxLine::ClassId;

FbxObject* FbxLine::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxLine>(manager, name, source);
}

FbxLine* FbxLine::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxLine*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxLine* FbxLine::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxLine*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxLine::BuildPropertyTable(const FbxObject* source) {
    FbxGeometry::BuildPropertyTable(source);
    // The source reaches only the base call; the line itself starts empty, and CopyFrom brings
    // content over.
    ResetContent();
}

void FbxLine::DeclareProperties(bool firstInstance) {
    FbxGeometry::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    Renderable = d.Bool("Renderable", false);
}

void FbxLine::TearDown(bool recursive) {
    ResetContent();
    FbxGeometry::TearDown(recursive);
}

void FbxLine::ResetContent() {
    FbxGeometryBase::ResizeControlPoints(0);
    mPointIndices.Free();
    mEndPoints.Free();
    ClearLayers();
}

bool FbxLine::ResizePointIndices(int32_t n) {
    return mPointIndices.Resize(n);
}

int32_t FbxLine::PointIndexAt(int32_t position) const {
    if (position < 0 || position >= mPointIndices.Count()) return -1;
    return mPointIndices[position];
}

bool FbxLine::SetPointIndexAt(int32_t controlPoint, int32_t position, bool isEndPoint) {
    if (position < 0 || position >= mPointIndices.Count()) return false;
    if (controlPoint < 0 || controlPoint >= ControlPointCount()) return false;
    mPointIndices[position] = controlPoint;
    // The index is already stored here: with the last end point at 5, marking position 3 returns
    // false yet keeps its new control point.
    return isEndPoint ? AddEndPoint(position) : true;
}

bool FbxLine::AddEndPoint(int32_t position) {
    if (position < 0 || position >= mPointIndices.Count()) return false;
    // Comparing with the last entry is enough to keep the whole list increasing: after 4, both 4
    // and 2 are refused.
    if (!mEndPoints.IsEmpty() && mEndPoints[mEndPoints.Count() - 1] >= position) return false;
    mEndPoints.Append(position);
    return true;
}

int32_t FbxLine::EndPointAt(int32_t k) const {
    if (k < 0 || k >= mEndPoints.Count()) return -1;
    return mEndPoints[k];
}

FbxObject& FbxLine::CopyFrom(const FbxObject& other) {
    // The class test makes the cast below valid; another class leaves this line unchanged.
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxLine&>(other);
    FbxGeometry::CopyFrom(other);
    mPointIndices.Assign(source.mPointIndices);
    mEndPoints.Assign(source.mEndPoints);
    return *this;
}

}  // namespace vuvuvu
