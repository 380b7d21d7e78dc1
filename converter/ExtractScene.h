#pragma once
// The extraction steps over an imported, triangulated scene, in their fixed order:
// bones first (the mesh pass looks them up by name), the engine rotation over the
// finished vertex and bone lists, the animation sampling last (it rotates each
// sampled matrix itself).

namespace vuvuvu {
class FbxScene;
}

namespace tarvik {

struct ConversionContext;

// Throws ExtractionError on data it cannot convert. The scene is to go next: each
// mesh is left empty once its pass has read it.
void ExtractScene(ConversionContext& context, vuvuvu::FbxScene& scene);

}  // namespace tarvik
