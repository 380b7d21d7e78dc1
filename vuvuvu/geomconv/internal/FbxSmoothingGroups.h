#pragma once
// Internal to the library: the smoothing-group conversion as the triangulation
// uses it, worked out over the old mesh's polygons for a copy that has none.

namespace vuvuvu {

class FbxMesh;

// Every smoothing element of the copy mapped by edge, whose values the copy left
// out, becomes groups by polygon (one mask per old polygon) worked out from the
// old mesh's element over the old polygons and edges (the old mesh's rebuilt
// edges when it has none), the old mesh left as it is; when that fails it
// becomes groups by polygon, all 0 (no group).
void FbxConvertCopiedEdgeSmoothing(FbxMesh& old, FbxMesh& copy);

}  // namespace vuvuvu
