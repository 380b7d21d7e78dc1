#pragma once
// FBX 5 geometries of the early layout (files before 5.8): normals, polygon groups,
// vertex colours, materials, textures and UVs in fields of their own, turned into
// layer 0's elements; and the geometry extras (inline materials and textures, links,
// shapes, "GeometryLayer" texture infos) those files keep inside a geometry.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxFileTexture;
class FbxGeometry;
class FbxMesh;
struct FbxLegacySectionContext;

// The steps after the polygons, each followed by a test for code 7 (false). The
// textures go to the context's texture list (a list of this call when it has none).
bool ReadLegacyEarlyGeometryV5(const FbxLegacySectionContext& context, FbxMesh& mesh,
                               int32_t geometryVersion);

// Materials, textures (appended to the list), links, shapes and texture layers. True.
bool ReadLegacyGeometryExtrasV5(const FbxLegacySectionContext& context, FbxGeometry& geometry,
                                FbxDynArray<FbxFileTexture*>& textures);
// The "LayerTextureInfo" block (entered) into layer `layer`; false for a mode it
// does not know or a UV index past the UVs read.
bool ReadLegacyLayerTextureInfoV5(const FbxLegacySectionContext& context, FbxGeometry& geometry,
                                  int32_t layer, const FbxDynArray<FbxFileTexture*>& textures);
// Geometry version 123 or less: the textures each layer's indices reach, appended to
// its texture element; never more than the list holds.
void ExtendLegacyTextureElementsV5(FbxGeometry& geometry, const FbxDynArray<FbxFileTexture*>& textures);

}  // namespace vuvuvu
