#pragma once
// The scene-wide settings of FBX 6 files: the "Version5" block's ambient light, fog
// and shadow planes, its time settings (rate, format, snapping, time line, markers)
// and renderer settings (default camera, viewing mode), and the "GlobalSettings"
// object. Each reads the current block of the field file into the scene.

namespace vuvuvu {

class FbxFieldFile;
class FbxFileReaderV6;
class FbxScene;
struct FbxLegacyObjectRecord;

// Ambient colour, fog and shadow planes, the light settings reset first.
void FbxReadLegacyVersion5Settings(FbxFieldFile& file, FbxScene& scene);
// The "Settings" block; withSpan reads the FBX 6 time line.
void FbxReadLegacyTimeSettings(FbxFieldFile& file, FbxScene& scene, bool withSpan);
// The "RendererSetting" block: default camera and viewing mode.
void FbxReadLegacyGlobalCameraSettings(FbxFieldFile& file, FbxScene& scene);
// The three above inside "Version5" when the file has that block.
void FbxReadLegacyVersion5Block(FbxFieldFile& file, FbxScene& scene);

// The "GlobalSettings" row: the record's body into the scene's own settings.
void FbxV6ReadGlobalSettingsRecord(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);

}  // namespace vuvuvu
