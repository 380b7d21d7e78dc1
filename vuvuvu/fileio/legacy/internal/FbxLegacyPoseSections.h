#pragma once
// Bind and rest poses of FBX 6 and FBX 5 files: a matrix per node, each "PoseNode"
// naming its node as the object map keeps it ("Model::" and the name) in FBX 6, by its
// bare name in FBX 5. The walk ends with the last
// "PoseNode" record whatever "NbPoseNodes" claims. Character poses carry a scene of
// their own, an FBX 5 scene of the early layout embedded in the file.

#include "vuvuvu/base/containers/FbxFunctionRef.h"

namespace vuvuvu {

class FbxFieldFile;
class FbxCharacterPose;
class FbxFileReaderV5;
class FbxFileReaderV6;
class FbxNode;
class FbxPose;
class FbxScene;
struct FbxLegacyObjectRecord;

// The node a "PoseNode" names, or null.
using FbxLegacyPoseNodeLookup = FbxFunctionRef<FbxNode*(const char* name)>;

// The pose body inside the pose's block: "NbPoseNodes" entries at most, each "Node",
// "Matrix" (identity when absent) and, for a rest pose, "Local"; a node already in the
// pose keeps its first entry.
void ReadLegacyPoseBody(FbxFieldFile& file, FbxPose& pose, bool bindPose,
                        const FbxLegacyPoseNodeLookup& lookup);

// The "PoseScene" block into the pose's own scene (FbxImportPoseScene); false when
// the block is missing or cannot be entered, or the nested import fails.
bool ReadLegacyCharacterPoseV6(FbxFileReaderV6& reader, FbxCharacterPose& pose);

// The dispatch rows of "BindPose", "RestPose" and "CharacterPose"; a character pose
// whose scene fails is destroyed and the read goes on.
void FbxV6ReadBindPose(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadRestPose(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadCharacterPose(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);

// FBX 5: the pose scene read inside the open "PoseScene" block, the early-layout flag
// as the file set it.
bool ReadLegacyCharacterPoseSceneV5(FbxFileReaderV5& reader, FbxCharacterPose& pose);
// The "SceneGenericPersistence" section, when there is one: its "Pose" entries (the
// character poses only with the option "Import|AdvOptGrp|FileFormat|Fbx|Character"
// on) and its scene information, which replaces the document's.
void FbxV5ReadSceneGenericPersistence(FbxFileReaderV5& reader, FbxScene& scene);

// The FBX 5 dispatch rows of the same subtypes.
void FbxV5ReadBindPose(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadRestPose(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadCharacterPose(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);

}  // namespace vuvuvu
