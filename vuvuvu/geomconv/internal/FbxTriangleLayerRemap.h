#pragma once
// Internal to the library: the layer elements of a triangulated mesh rewritten
// for its new corners and triangles. Every new corner remembers the old corner
// it came from and every new triangle its old polygon, so each element mapped by
// polygon vertex or by polygon becomes one gather over those lists, its array
// sized once.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"

namespace vuvuvu {

class FbxLayerChannel;
class FbxMesh;

// With eTakenOver the old mesh is about to go and the new one takes its arrays
// rather than copies of them (FbxRemapTriangleLayers, the control points).
enum class FbxOldLayerArrays : int32_t { eKept = 0, eTakenOver = 1 };

// What a copy for TriangulateMesh leaves out: the arrays FbxRemapTriangleLayers
// writes anew whole, and the values of smoothing elements by edge, which the
// conversion into groups replaces. With eTakenOver also the control points and
// the arrays of plain values carried as they are, which the new mesh takes
// from the old one at the end (FbxTakeCarriedLayerArrays).
class FbxTriangleLayerFilter final : public FbxLayerCopyFilter {
public:
    explicit FbxTriangleLayerFilter(FbxOldLayerArrays oldArrays = FbxOldLayerArrays::eKept)
        : mOldArrays(oldArrays) {}
    bool LeavesEmpty(const FbxLayerChannel& element, int32_t kind, bool index) const override;
    bool LeavesControlPoints() const override { return mOldArrays == FbxOldLayerArrays::eTakenOver; }
    // The arrays written anew, whatever becomes of the old mesh.
    static bool IsRewritten(const FbxLayerChannel& element, int32_t kind, bool index);

private:
    FbxOldLayerArrays mOldArrays;
};

// Where the new mesh's corners and triangles came from.
struct FbxTriangleSources {
    // Per new corner, its old corner position in the old mesh.
    FbxDynArray<int32_t> corners;
    // Per new triangle, its old polygon.
    FbxDynArray<int32_t> polygons;
};

// Every element mapped by polygon vertex or by polygon, of the kinds
// triangulation rewrites (normals, binormals, tangents, materials, polygon
// groups, vertex colours, smoothing, textures and UV sets), in every layer of
// both meshes: the array the element reads (its index array when it indexes,
// else its direct array) gets one item per new corner or triangle, the item of
// the old corner or polygon. An old corner or polygon beyond the old array gives
// -1 to an index array and a zero value to a direct one. The values come from the
// old mesh's element, or from the new element itself where the copy converted
// it (edge smoothing into groups). The elements by polygon come first; the
// per-triangle list is then freed, before the per-corner arrays are made.
//
// With eTakenOver an element takes the old element's array, grown where it
// lies, and gathers its items within it, rather than filling memory of its own;
// the old element is left empty.
void FbxRemapTriangleLayers(FbxMesh& oldMesh, FbxMesh& newMesh, FbxTriangleSources& sources,
                            FbxOldLayerArrays oldArrays = FbxOldLayerArrays::eKept);

// The arrays a copy with FbxOldLayerArrays::eTakenOver left out for taking,
// moved from the old mesh's elements into the new mesh's (copied where an
// array cannot move). For the end of the conversion, when nothing reads the
// old arrays any more.
void FbxTakeCarriedLayerArrays(FbxMesh& oldMesh, FbxMesh& newMesh);

// The normal elements by polygon vertex of every target shape of the mesh's
// blend shapes, one direct value per new corner (read through their index
// array when they index).
void FbxRemapTargetShapeNormals(FbxMesh& newMesh, const FbxTriangleSources& sources);

// The first material element, over the layers, whose reference is direct
// becomes index-to-direct with the identity index for its mapping; null when
// there is none. RestoreMaterialElement undoes it.
FbxLayerChannel* FbxIndexMaterialElement(FbxMesh& mesh);
void FbxRestoreMaterialElement(FbxLayerChannel* element);

}  // namespace vuvuvu
