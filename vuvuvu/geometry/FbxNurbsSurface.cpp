/*
 * Builds, resets and copies a NURBS surface along with the nodes connected to it as sources.
 * Control points come from the FbxGeometry base, and orders, counts and knots from
 * FbxNurbsParameters without spare knot entries. SetDimensions ties the two together and reads the
 * orders, so these must be set before it.
 */
#include "vuvuvu/geometry/FbxNurbsSurface.h"

#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

constinit FbxClassHandle FbxNurbsSurface::ClassId;

FbxObject* FbxNurbsSurface::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxNurbsSurface>(manager, name, source);
}

FbxNurbsSurface* FbxNurbsSurface::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxNurbsSurface*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxNurbsSurface::BuildPropertyTable(const FbxObject* source) {
    FbxGeometry::BuildPropertyTable(source);
    ResetContent();
}

void FbxNurbsSurface::TearDown(bool recursive) {
    ResetContent();
    FbxGeometry::TearDown(recursive);
}

void FbxNurbsSurface::ResetContent() {
    ResetParameters();
    mNormalsFlipped = false;
}

bool FbxNurbsSurface::SetDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) {
    // Checked ahead of ResetControlPoints, so a refused call costs the surface neither its points
    // nor its knots.
    if (!AcceptsDimensions(uCount, uType, vCount, vType)) return false;
    ResetControlPoints(PointCountFor(uCount, vCount));
    StoreDimensions(uCount, uType, vCount, vType);
    return true;
}

FbxObject& FbxNurbsSurface::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxNurbsSurface&>(other);
    ResetContent();
    // Must precede SetDimensions: the reset above left the orders at 0, and the knot vectors are
    // sized from them.
    CopySettingsFrom(source);
    SetDimensions(source.GetUCount(), source.GetUType(), source.GetVCount(), source.GetVType());
    CopyKnotsFrom(source);
    mNormalsFlipped = source.mNormalsFlipped;

    const FbxFilterHandle nodes = FbxObjectFilter::ForClass(FbxNode::ClassId);
    const FbxPropertyRef root = RootProperty();
    // Drops the nodes connected before the copy, so copying onto the same surface again does not
    // pile up duplicates.
    root.DisconnectSourceObjectsMatching(nodes);
    const FbxPropertyRef sourceRoot = source.RootProperty();
    const int32_t nodeCount = sourceRoot.GetSourceObjectCount(nodes);
    for (int32_t i = 0; i < nodeCount; ++i) {
        const FbxObject* node = sourceRoot.GetSourceObject(nodes, i);
        FbxObject* duplicate = node ? node->Duplicate(CloneType::eSameClass, nullptr, nullptr) : nullptr;
        // Skips a node that could not be duplicated, and one already connected as a source, which
        // would otherwise be attached twice.
        if (duplicate && duplicate->RuntimeClassInherits(FbxNode::ClassId) && !IsSourceObject(duplicate)) {
            AttachSourceObject(duplicate);
        }
    }

    // Comes after SetDimensions, whose zero control points the base copy replaces with the
    // source's.
    FbxGeometry::CopyFrom(other);
    return *this;
}

}  // namespace vuvuvu
