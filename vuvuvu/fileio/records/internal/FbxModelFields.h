#pragma once
// The fields a "Model" record carries beside its properties, one rule for the FBX 7
// reader and the legacy readers. Each reads the current block of the field file.

#include <cstdint>

namespace vuvuvu {

class FbxFieldFile;
class FbxNode;

// Model versions before this one inherit scaling the legacy way.
constexpr int32_t kFbxFirstModernModelVersion = 232;

// "Hidden" is read and has no effect; "Shading" by its letter, else hard shading.
void FbxReadNodeShading(FbxFieldFile& file, FbxNode& node);
// "Culling" by its exact text, else off.
void FbxReadNodeCulling(FbxFieldFile& file, FbxNode& node);
// "PostTargetRotation" and "UpTargetRotation", zero when absent.
void FbxReadNodeTargetRotations(FbxFieldFile& file, FbxNode& node);

}  // namespace vuvuvu
