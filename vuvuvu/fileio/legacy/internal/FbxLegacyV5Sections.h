#pragma once
// The FBX 5 sections of a model and its surroundings, for the FBX 5 document read to
// call in its order: models (visibility, shading, targets, child names, attribute,
// early-layout limits and pivots, properties, channel defaults), node attributes
// (null, markers, skeletons, surfaces, lights, the FBX 5 camera, switchers), the
// top-level "Switcher" section, the scene-wide settings of "Version5" and of the early
// layout, and gobos. Each reads the current block of the reader's field file.

#include <cstdint>

namespace vuvuvu {

class FbxCamera;
class FbxNameTable;
class FbxFieldFile;
class FbxFileReaderV5;
class FbxNode;
class FbxScene;

// ---- models
// Every "Model" record of the current block (the early layout's top-level models):
// a node of the record's name (no prefix) in the reader's manager and, when given, the
// scene, entered in the reader's node table, its block read by FbxV5ReadModelBody.
// False when a model's block could not be entered (code 7 then).
bool FbxV5ReadModels(FbxFileReaderV5& reader, FbxScene* scene);
// The current "Model" block into the node; its attribute joins the scene when given.
// Look-at and up-vector target names go to the reader's tables. True.
bool FbxV5ReadModelBody(FbxFileReaderV5& reader, FbxScene* scene, FbxNode& node);

// ---- node attributes
// The attribute the model's "Type" names, attached to the node; true.
bool FbxV5ReadNodeAttribute(FbxFileReaderV5& reader, FbxScene* scene, FbxNode& node);
// The FBX 5 camera fields of the current block, read from its start; the rows marked
// old in the early layout only. A background texture the camera names is entered in
// the table when one is given.
void FbxV5ReadCamera(FbxFieldFile& file, FbxCamera& camera, FbxNameTable* cameraBackgrounds);
// The top-level "Switcher" section into the scene's camera switcher, when it has one.
void FbxV5ReadCameraSwitcherSection(FbxFieldFile& file, FbxScene& scene);

// ---- scene-wide settings
// The "Settings" block of the main file, without the FBX 6 time line.
void FbxV5ReadTimeSettings(FbxFieldFile& file, FbxScene& scene);
// The "RendererSetting" block: the default camera (producer names but the bottom one)
// into the global and camera settings, the viewing mode.
void FbxV5ReadGlobalCameraSettings(FbxFieldFile& file, FbxScene& scene);
// The three settings readers and the light settings inside "Version5", when the file
// has that block.
void FbxV5ReadVersion5Block(FbxFieldFile& file, FbxScene& scene);
// The early layout: light settings and renderer settings of the current block, the
// producer cameras made and read from the "Settings" block's "Camera" records, then
// its time settings.
void FbxV5ReadEarlySettings(FbxFieldFile& file, FbxScene& scene);
// The "GoboManager" block: each "LightGobo" link gives the named node's light the
// gobo's file and drawing switches.
void FbxV5ReadGoboManager(FbxFieldFile& file, FbxScene& scene);

}  // namespace vuvuvu
