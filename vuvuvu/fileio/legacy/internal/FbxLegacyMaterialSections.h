#pragma once
// Materials, file textures and layered textures of FBX 6 and FBX 5 files, the
// blend-mode names of texture layer elements, and the FBX 6 pass that gives layered
// textures the alphas of their textures. Each reader runs with the field file standing
// in the object's block (an FBX 5 early-layout material or texture: on its field).

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxFileTexture;
class FbxLayeredTexture;
class FbxObject;
class FbxScene;
class FbxSurfaceMaterial;
class FbxSurfacePhong;
struct FbxLegacySectionContext;

// FBX 6 "Material": the class by subtype or "ShadingModel" (or a copy of the instance
// object), then the property block, then the colours of a version below 102. Null
// when no material could be made.
FbxSurfaceMaterial* ReadLegacyMaterialV6(const FbxLegacySectionContext& context, const char* name,
                                         const FbxCharString& subtype, FbxObject* instance);
// FBX 5 material, always a Phong: the Objects form, or the early-layout form with its
// colours when the field file has the early layout. True.
bool ReadLegacyMaterialV5(const FbxLegacySectionContext& context, FbxSurfacePhong& material);

bool ReadLegacyFileTextureV6(const FbxLegacySectionContext& context, FbxFileTexture& texture);
// The property block's result.
bool ReadLegacyLayeredTextureV6(const FbxLegacySectionContext& context, FbxLayeredTexture& texture);
bool ReadLegacyTextureV5(const FbxLegacySectionContext& context, FbxFileTexture& texture);

// Blend-mode names of texture layer elements: FBX 6 (5 for an unknown name, exact
// comparison, "Screen\t" and "Hardlight\t" with their tab) and FBX 5 (0 when unknown).
int32_t LegacyBlendModeFromNameV6(const char* name);
int32_t LegacyBlendModeFromNameV5(const char* name);

// Every layered texture of the scene takes, entry by entry, the "Texture alpha" of the
// texture connected at that position.
void FixLayeredTextureAlphas(FbxScene& scene);

}  // namespace vuvuvu
