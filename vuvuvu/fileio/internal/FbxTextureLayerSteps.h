#pragma once
// Internal to the texture-layer converter: the checks and reshaping of a
// geometry's layers before and after its polygons are converted.

#include <cstdint>

namespace vuvuvu {

class FbxGeometryLayer;
class FbxLayerContainer;
class FbxLayerChannel;
class FbxMesh;
class FbxNode;

namespace texture_layers {

// The texture element of channel c (kind 14 + c) of the layer; null when none.
FbxLayerChannel* TextureElement(const FbxGeometryLayer& layer, int32_t channel);

// Some layer holds a texture element.
bool HasTextureElements(const FbxLayerContainer& geometry);
// Some layer's material or texture element is mapped by polygon.
bool HasElementsByPolygon(const FbxLayerContainer& geometry);
// The layers can be converted: a mesh; a material element in layer 0 only, and
// one there; material and texture elements addressed through indices, mapped
// by polygon (enough indices; texture elements are padded with -1) or for the
// whole geometry; every index -1 or naming a material of the node, or a texture.
bool CanConvertLayers(const FbxNode& node, FbxLayerContainer& geometry);
// UV sets without a name become "UVSet" and a count; each texture of an
// element takes the name of its kind's UV set (else the diffuse one).
void NameUVSets(FbxLayerContainer& geometry);
// Elements mapped for the whole geometry become mapped by polygon, every
// polygon taking the former first index (-1 when there was none).
void SpreadAllSameElements(FbxMesh& mesh);
// After the conversion: every texture element released, the node's texture
// sources disconnected, UV sets of kinds 15 to 30 moved to kind 14 (into a new
// layer where the layer has one already), material elements' direct arrays emptied.
void RemoveTextureLayers(FbxNode& node, FbxLayerContainer& geometry);

}  // namespace texture_layers
}  // namespace vuvuvu
