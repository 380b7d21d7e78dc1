/*
 * Makes the geometry classes known to the rest of the library. Each row of kRows gives a class's
 * place number, the address of its handle, its name, the address of its parent's handle, its
 * allocator and three strings, any of the last four of which may be null. kClassSteps ties a pair
 * of extra calls to one place, and kClasses bundles rows and steps under the name "geometry".
 * FbxRegisterGeometry is the way in: it binds selected class handles to the entries of FbxUpper,
 * hands the bundle to the class table and then installs the pivot editor.
 */
#include "vuvuvu/geometry/internal/FbxGeometryRegistration.h"

#include "vuvuvu/geometry/FbxBindingOperator.h"
#include "vuvuvu/geometry/FbxBindingTable.h"
#include "vuvuvu/geometry/FbxBindingTableBase.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryBase.h"
#include "vuvuvu/geometry/FbxGeometryWeightedMap.h"
#include "vuvuvu/geometry/FbxImplementation.h"
#include "vuvuvu/geometry/FbxLayerContainer.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxLine.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxProceduralGeometry.h"
#include "vuvuvu/geometry/FbxProceduralTexture.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSubDeformer.h"
#include "vuvuvu/geometry/FbxSubDiv.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/geometry/internal/FbxGeometryPivotEditor.h"
#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"

namespace vuvuvu {
namespace {

// Fits RegisterBuiltInFunctions, called here without arguments, to the signature a class table
// step takes. The registry and the type tree stay unnamed because nothing here uses them. The
// matching unregister function needs no such wrapper and goes into kClassSteps directly.
void RegisterBindingFunctions(FbxClassRegistry&, FbxClassTypeTree&) {
    FbxBindingOperator::RegisterBuiltInFunctions();
}

// Each row's place in the library's class table; a parent's place comes first.
const FbxClassRow kRows[] = {
    {4, &FbxGeometryWeightedMap::ClassId, "FbxGeometryWeightedMap", &FbxObject::ClassId,
     FbxGeometryWeightedMap::Allocate, "GeometryWeightedMap", nullptr, "GeometryWeightedMap::"},
    {42, &FbxDeformer::ClassId, "FbxDeformer", &FbxObject::ClassId, FbxDeformer::Allocate, "Deformer",
     nullptr, "Deformer::"},
    {43, &FbxSubDeformer::ClassId, "FbxSubDeformer", &FbxObject::ClassId, FbxSubDeformer::Allocate,
     "SubDeformer", nullptr, "SubDeformer::"},
    {46, &FbxSurfaceMaterial::ClassId, "FbxSurfaceMaterial", &FbxObject::ClassId,
     FbxSurfaceMaterial::Allocate, "Material", nullptr, "Material::"},
    {48, &FbxSkin::ClassId, "FbxSkin", &FbxDeformer::ClassId, FbxSkin::Allocate, "Deformer", "Skin", nullptr},
    {49, &FbxBlendShape::ClassId, "FbxBlendShape", &FbxDeformer::ClassId, FbxBlendShape::Allocate, "Deformer",
     "BlendShape", nullptr},
    {50, &FbxVertexCacheDeformer::ClassId, "FbxVertexCacheDeformer", &FbxDeformer::ClassId,
     FbxVertexCacheDeformer::Allocate, "Deformer", "VertexCacheDeformer", nullptr},
    {51, &FbxCluster::ClassId, "FbxCluster", &FbxSubDeformer::ClassId, FbxCluster::Allocate, "Deformer",
     "Cluster", nullptr},
    {52, &FbxBlendShapeChannel::ClassId, "FbxBlendShapeChannel", &FbxSubDeformer::ClassId,
     FbxBlendShapeChannel::Allocate, "Deformer", "BlendShapeChannel", nullptr},
    {71, &FbxLayerContainer::ClassId, "FbxLayerContainer", &FbxNodeAttribute::ClassId,
     FbxLayerContainer::Allocate, nullptr, nullptr, nullptr},
    {72, &FbxGeometryBase::ClassId, "FbxGeometryBase", &FbxLayerContainer::ClassId, FbxGeometryBase::Allocate,
     "Geometry", nullptr, "Geometry::"},
    {73, &FbxShape::ClassId, "FbxShape", &FbxGeometryBase::ClassId, FbxShape::Allocate, "Geometry", "Shape",
     nullptr},
    {74, &FbxGeometry::ClassId, "FbxGeometry", &FbxGeometryBase::ClassId, FbxGeometry::Allocate, nullptr,
     nullptr, nullptr},
    {75, &FbxMesh::ClassId, "FbxMesh", &FbxGeometry::ClassId, FbxMesh::Allocate, "Geometry", "Mesh", nullptr},
    {76, &FbxPatch::ClassId, "FbxPatch", &FbxGeometry::ClassId, FbxPatch::Allocate, "Geometry", "Patch",
     nullptr},
    {77, &FbxNurbs::ClassId, "FbxNurbs", &FbxGeometry::ClassId, FbxNurbs::Allocate, "Geometry", "Nurb",
     nullptr},
    {78, &FbxNurbsSurface::ClassId, "FbxNurbsSurface", &FbxGeometry::ClassId, FbxNurbsSurface::Allocate,
     "Geometry", "NurbsSurface", nullptr},
    {79, &FbxNurbsCurve::ClassId, "FbxNurbsCurve", &FbxGeometry::ClassId, FbxNurbsCurve::Allocate, "Geometry",
     "NurbsCurve", nullptr},
    {80, &FbxLine::ClassId, "FbxLine", &FbxGeometry::ClassId, FbxLine::Allocate, "Geometry", "Line", nullptr},
    {81, &FbxTrimNurbsSurface::ClassId, "FbxTrimNurbsSurface", &FbxGeometry::ClassId,
     FbxTrimNurbsSurface::Allocate, "Geometry", "TrimNurbsSurface", nullptr},
    {82, &FbxBoundary::ClassId, "FbxBoundary", &FbxGeometry::ClassId, FbxBoundary::Allocate, "Geometry",
     "Boundary", nullptr},
    {83, &FbxProceduralGeometry::ClassId, "FbxProceduralGeometry", &FbxGeometry::ClassId,
     FbxProceduralGeometry::Allocate, "Geometry", nullptr, nullptr},
    {84, &FbxSubDiv::ClassId, "FbxSubDiv", &FbxGeometry::ClassId, FbxSubDiv::Allocate, "Geometry", "Subdiv",
     nullptr},
    {85, &FbxImplementation::ClassId, "FbxImplementation", &FbxObject::ClassId, FbxImplementation::Allocate,
     "Implementation", nullptr, "Implementation::"},
    {86, &FbxBindingTableBase::ClassId, "FbxBindingTableBase", &FbxObject::ClassId, nullptr, nullptr, nullptr,
     nullptr},
    {87, &FbxBindingTable::ClassId, "FbxBindingTable", &FbxBindingTableBase::ClassId,
     FbxBindingTable::Allocate, "BindingTable", nullptr, "BindingTable::"},
    {88, &FbxBindingOperator::ClassId, "FbxBindingOperator", &FbxBindingTableBase::ClassId,
     FbxBindingOperator::Allocate, "BindingOperator", nullptr, "BindingOperator::"},
    {89, &FbxTexture::ClassId, "FbxTexture", &FbxObject::ClassId, FbxTexture::Allocate, nullptr, nullptr,
     nullptr},
    {90, &FbxFileTexture::ClassId, "FbxFileTexture", &FbxTexture::ClassId, FbxFileTexture::Allocate,
     "Texture", nullptr, "Texture::"},
    {91, &FbxLayeredTexture::ClassId, "FbxLayeredTexture", &FbxTexture::ClassId, FbxLayeredTexture::Allocate,
     "LayeredTexture", nullptr, "LayeredTexture::"},
    {92, &FbxProceduralTexture::ClassId, "FbxProceduralTexture", &FbxTexture::ClassId,
     FbxProceduralTexture::Allocate, "ProceduralTexture", nullptr, "ProceduralTexture::"},
    {93, &FbxSurfaceLambert::ClassId, "FbxSurfaceLambert", &FbxSurfaceMaterial::ClassId,
     FbxSurfaceLambert::Allocate, "Material", nullptr, nullptr},
    {94, &FbxSurfacePhong::ClassId, "FbxSurfacePhong", &FbxSurfaceLambert::ClassId, FbxSurfacePhong::Allocate,
     "Material", nullptr, nullptr},
};
// The step carries place 88, the place of the FbxBindingOperator row in kRows, so the two numbers
// must change together. It pairs the call that registers the operator's built-in functions with
// the one that unregisters them.
const FbxClassTableStep kClassSteps[] = {
    {88, RegisterBindingFunctions, FbxBindingOperator::UnregisterBuiltInFunctions},
};
// The rows stand in ascending place order. A parent has a lower place here or, as with FbxObject
// and FbxNodeAttribute, no row in this set. For example, FbxSurfacePhong (94) derives from
// FbxSurfaceLambert (93), which derives from FbxSurfaceMaterial (46). FbxBindingTableBase is the
// one row with a null allocator. The rows hold addresses of handles, not their values, so they can
// be set up before the handles are filled.
const FbxClassRowSet kClasses = {"geometry", kRows, kClassSteps};

}  // namespace

// All bindings come before AddRowSet, so code that runs while the rows are added already finds
// them in place. A new geometry class needs a row in kRows; it needs a binding here only if
// FbxUpper has an entry for it.
void FbxRegisterGeometry() {
    FbxUpper().deformer.Bind(FbxDeformer::ClassId);
    FbxUpper().skin.Bind(FbxSkin::ClassId);
    FbxUpper().cluster.Bind(FbxCluster::ClassId);
    FbxUpper().blendShape.Bind(FbxBlendShape::ClassId);
    FbxUpper().blendShapeChannel.Bind(FbxBlendShapeChannel::ClassId);
    FbxUpper().shape.Bind(FbxShape::ClassId);
    // FbxGeometry is bound along with its mesh, NURBS curve, NURBS surface and subdivision
    // classes. Others derived from it, such as FbxPatch, FbxLine and FbxBoundary, have a row in
    // kRows but no binding here.
    FbxUpper().geometry.Bind(FbxGeometry::ClassId);
    FbxUpper().mesh.Bind(FbxMesh::ClassId);
    FbxUpper().nurbsCurve.Bind(FbxNurbsCurve::ClassId);
    FbxUpper().nurbsSurface.Bind(FbxNurbsSurface::ClassId);
    FbxUpper().subDiv.Bind(FbxSubDiv::ClassId);
    FbxUpper().geometryWeightedMap.Bind(FbxGeometryWeightedMap::ClassId);
    FbxUpper().surfaceMaterial.Bind(FbxSurfaceMaterial::ClassId);
    FbxUpper().implementation.Bind(FbxImplementation::ClassId);
    // Of the textures, the base class and the file texture are bound, the layered and procedural
    // ones are not. Likewise FbxBindingTable is bound below while FbxBindingOperator has only its
    // row.
    FbxUpper().texture.Bind(FbxTexture::ClassId);
    FbxUpper().fileTexture.Bind(FbxFileTexture::ClassId);
    FbxUpper().bindingTable.Bind(FbxBindingTable::ClassId);
    // Adds the rows and the step in one call. kClasses and the arrays it refers to have static
    // storage, so they outlive this call whatever the table keeps of them.
    FbxClassTable::Get().AddRowSet(kClasses);
    // The installed editor is a constinit object with static storage, so it is ready before this
    // call and needs no release. It reads the handles of FbxGeometry and FbxCluster when its
    // methods run, not when it is installed.
    FbxInstallGeometryPivotEditor();
}

}  // namespace vuvuvu
