// The scene pass and the dispatch by attribute type, and how a converted
// attribute takes the old one's place.

#include "vuvuvu/geomconv/FbxGeometryConversion.h"

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geomconv/internal/FbxAttributePass.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Null for a null attribute and for one whose class is not a geometry, so callers test just the
// result.
FbxGeometry* AsGeometry(FbxNodeAttribute* attribute) {
    return attribute && attribute->IsA(FbxGeometry::ClassId) ? static_cast<FbxGeometry*>(attribute) : nullptr;
}

}  // namespace

bool FbxGeometryConversion::TriangulateScene(FbxScene* scene, bool replace, bool strip) {
    // The pass hands each attribute to ConvertAttributeIn together with its outlook, which only a
    // replaced mesh on the non-strip path uses.
    return FbxConvertSceneAttributes(scene, replace,
                                     [&](FbxNodeAttribute* attribute, const FbxOrphanOutlook* outlook) {
                                         return ConvertAttributeIn(attribute, replace, strip, outlook);
                                     });
}

// Itself when the mesh is made of triangles already; null when it cannot be
// triangulated (a polygon of fewer than three corners or repeating a control
// point, no control points, or too many corners).
FbxNodeAttribute* FbxGeometryConversion::ConvertMesh(FbxMesh* mesh, bool replace, bool strip,
                                                     const FbxOrphanOutlook* outlook) {
    // Returning the mesh itself tells ConvertAttributeIn that there is nothing to install.
    if (mesh->IsTriangleMesh()) return mesh;
    if (mesh->HasBadPolygons() || mesh->ControlPointCount() == 0) return nullptr;
    // Strip is tested first, so strip with replace goes through TriangulateMeshStrips and makes no
    // use of the outlook. CutIntoTriangles with eDestroyed may empty the old mesh's layer arrays,
    // hence its restriction to replace.
    FbxMesh* converted = strip     ? TriangulateMeshStrips(mesh)
                         : replace ? CutIntoTriangles(mesh, OldMeshFate::eDestroyed, outlook)
                                   : TriangulateMesh(mesh);
    if (!converted) return nullptr;
    if (replace) {
        converted->TakeSourceTopology(*mesh);
        // The old mesh goes next: its points themselves rather than a copy.
        converted->TakeControlPoints(*mesh);
    } else {
        converted->RecordSourceTopology(*mesh);
    }
    return converted;
}

FbxNodeAttribute* FbxGeometryConversion::ConvertAttribute(FbxNodeAttribute* attribute, bool replace,
                                                          bool strip) {
    return ConvertAttributeIn(attribute, replace, strip, nullptr);
}

FbxNodeAttribute* FbxGeometryConversion::ConvertAttributeIn(FbxNodeAttribute* attribute, bool replace,
                                                            bool strip, const FbxOrphanOutlook* outlook) {
    if (!attribute) return nullptr;
    // Starting from the attribute itself lets the types without a case, such as cameras or lights,
    // come back unchanged and count as no failure.
    FbxNodeAttribute* converted = attribute;
    switch (attribute->GetAttributeType()) {
        case FbxNodeAttribute::eMesh:
            // An attribute that reports the mesh type without being an FbxMesh passes through
            // unchanged; in the surface cases below, the same mismatch gives null instead.
            if (attribute->IsA(FbxMesh::ClassId))
                converted = ConvertMesh(static_cast<FbxMesh*>(attribute), replace, strip, outlook);
            break;
        case FbxNodeAttribute::eNurbs:
            converted =
                attribute->IsA(FbxNurbs::ClassId) ? NurbsToMesh(static_cast<FbxNurbs*>(attribute)) : nullptr;
            break;
        case FbxNodeAttribute::ePatch:
            converted =
                attribute->IsA(FbxPatch::ClassId) ? PatchToMesh(static_cast<FbxPatch*>(attribute)) : nullptr;
            break;
        case FbxNodeAttribute::eNurbsSurface: {
            // Two steps, either of which may give null. The NURBS between them is never installed:
            // the mesh takes over from the surface.
            FbxNurbs* nurbs = attribute->IsA(FbxNurbsSurface::ClassId)
                                  ? NurbsSurfaceToNurbs(static_cast<FbxNurbsSurface*>(attribute))
                                  : nullptr;
            converted = nurbs ? NurbsToMesh(nurbs) : nullptr;
            break;
        }
        default:
            break;
    }
    // Neither a failure nor an unchanged attribute reaches the nodes. With replace this call must
    // follow ConvertMesh, which has already taken the old mesh's control points.
    if (converted && converted != attribute) InstallConvertedAttribute(attribute, converted, replace);
    return converted;
}

void FbxGeometryConversion::InstallConvertedAttribute(FbxNodeAttribute* old, FbxNodeAttribute* converted,
                                                      bool replace) {
    if (!old || !converted || old == converted) return;
    FbxGeometry* oldGeometry = AsGeometry(old);
    FbxGeometry* newGeometry = AsGeometry(converted);
    // Must come before the blend shapes are destroyed below, because the curves and values are
    // read from the old geometry's channels.
    if (FbxScene* scene = FbxScene::AsScene(old->GetScene()); scene && oldGeometry && newGeometry) {
        TransferBlendShapeAnimation(scene, oldGeometry, newGeometry);
    }

    // The nodes are collected first because detaching changes the list GetNode walks. With nodes A
    // and B, detaching from A inside the first loop would move B to index 0, and index 1 would
    // then find nothing.
    FbxDynArray<FbxNode*> nodes;
    for (int32_t i = 0; FbxNode* node = old->GetNode(i); ++i) nodes.Append(node);
    for (FbxNode* node : nodes) {
        if (replace) node->DetachNodeAttribute(old);
        node->AttachNodeAttribute(converted);
        // The attribute just attached is the last one. A node with one attribute ends with default
        // index 1 when the old one stays, and 0 when it was replaced.
        node->SetDefaultAttributeIndex(node->GetNodeAttributeCount() - 1);
    }
    if (!replace) return;
    if (oldGeometry) DestroyBlendShapes(oldGeometry, true);
    FbxObject::Destroy(old);
}

}  // namespace vuvuvu
