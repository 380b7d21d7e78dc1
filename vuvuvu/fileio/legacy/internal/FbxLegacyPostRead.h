#pragma once
// Scene-wide conversions after a legacy file's sections are read: the camera
// switcher's "Camera Index" animation from positions in the switcher's own camera
// names to positions among the scene's cameras (FBX 6 and FBX 5), and the FBX 5
// cameras' background textures connected by name. The FBX 5 merges of equal
// materials and textures live in FbxLegacyMergeEqual.h.

namespace vuvuvu {

class FbxNameTable;
class FbxScene;

// Every layer of every stack: the curve node's channel 0 value and its first curve's
// key values.
void FbxV6ConvertLegacyAnimation(FbxScene& scene);
// The first layer of every stack only: the "Camera Index" curve's static value and
// key values.
void FbxV5ConvertCameraSwitcherIndexes(FbxScene& scene);
// Texture name -> camera entries, in name order: the camera's "Background Texture"
// takes the file texture of that name, the last one of the scene's order when several
// have it. True.
bool FbxV5LinkCameraBackgroundTextures(FbxScene& scene, FbxNameTable& cameraBackgrounds);

}  // namespace vuvuvu
