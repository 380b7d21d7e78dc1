#pragma once
// The scene a character pose carries inside an open field file, read into the pose's
// own scene by a temporary importer. Meanwhile the eight FBX reader options that
// would pull in more than the pose's nodes (models, materials, textures, shapes,
// gobos, pivots, animation, global settings) are off; they and the field file's
// early-layout flag get their previous values back however the read ends, so a
// failed or refused nested import never leaves the outer read with changed options.

namespace vuvuvu {

class FbxFieldFile;
class FbxIOSettings;
class FbxObjectManager;
class FbxScene;

// The eight options switched off around the read, in the order they are saved.
extern const char* const kFbxPoseSceneOptions[8];

// The embedded scene of the field file's current block into the scene, with the
// settings given (none: the temporary importer's own). With earlyLayout the flag is
// on during the read. The result is the embedded import's: false past the nesting
// limit of FbxImporter::ImportEmbeddedScene.
bool FbxImportPoseScene(FbxObjectManager& manager, FbxIOSettings* settings, FbxFieldFile& file,
                        FbxScene& scene, bool earlyLayout);

}  // namespace vuvuvu
