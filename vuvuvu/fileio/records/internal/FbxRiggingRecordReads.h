#pragma once
// Rig records FBX 6 defined that FBX 7 files still carry, read the same way by the FBX 7
// reader and the legacy readers: a character's link blocks (name, offsets, rotation
// space) and the "LINK" walk of its group blocks, the "PoseNode" entries of bind and
// rest poses, a parent constraint's "Offset", and the two repairs a read runs on the
// scene afterwards (character versions, constrained-object links).

#include <cstdint>

#include "vuvuvu/base/containers/FbxFunctionRef.h"
#include "vuvuvu/rigging/FbxCharacter.h"

namespace vuvuvu {

class FbxAffineMatrix;
class FbxConstraint;
class FbxFieldFile;
class FbxNode;
class FbxPose;
class FbxScene;

// ---- characters

// Runs the reader of a link id, the current block being that link's block.
using FbxCharacterLinkReader = FbxFunctionRef<void(FbxCharacterLinkId id)>;

// The blocks of a group's links, in the order the files define.
struct FbxCharacterGroupBlock {
    const char* name;
    FbxCharacterNodeGroup group;
};
extern const FbxCharacterGroupBlock kFbxCharacterGroupBlocks[11];

// Where a named "LINK" is looked up in the character's node tables.
enum class FbxCharacterLinkSearch {
    eUpToBlockGroup,  // groups 0 up to the block's own (FBX 6 and FBX 5)
    eEveryGroup,      // every group, whatever block the record stands in (FBX 7)
};

// Runs read() inside the named block of the current block, when it is there and can be
// entered; false when it is not there.
bool FbxReadInNamedBlock(FbxFieldFile& file, const char* name, FbxFunctionRef<void()> read);

// "ROTATIONSPACE" of the current link block into the link: its presence sets the flag;
// "MIN" and "MAX" share one vector, so a missing "MAX" repeats the "MIN" just read.
void FbxReadCharacterLinkLimits(FbxFieldFile& file, FbxCharacterLink& link);
// "NAME", the four offset vectors (scaling 1 where a value is absent) and the rotation
// space of the current link block, stored also in the link's valid properties.
void FbxReadCharacterLinkFields(FbxFieldFile& file, FbxCharacterLink& link);
// The "LINK" records of a group block: by the node name of each when the first one
// names a part, else by their position in the group (those past its size skipped).
void FbxReadCharacterGroupLinks(FbxFieldFile& file, FbxCharacterNodeGroup group,
                                FbxCharacterLinkSearch search, const FbxCharacterLinkReader& readLink);
// The five single-link blocks ("REFERENCE", the floor contacts), then the group blocks,
// in the order the files define.
void FbxReadCharacterLinkBlocks(FbxFieldFile& file, FbxCharacterLinkSearch search,
                                const FbxCharacterLinkReader& readLink);

// ---- poses

// The node an entered "PoseNode" block names (the format reads its "Node"), or null.
using FbxPoseEntryNode = FbxFunctionRef<FbxNode*(FbxFieldFile& file)>;
// A named matrix field of the current block; identity when absent.
using FbxMatrixFieldRead = FbxAffineMatrix (*)(FbxFieldFile& file, const char* name);

// "NbPoseNodes" entries of the current block at most, and never past the last
// "PoseNode" record, whatever the count claims: each a node, its "Matrix" and, for a
// rest pose only, "Local". An entry whose node is not found adds nothing.
void FbxReadPoseNodes(FbxFieldFile& file, FbxPose& pose, bool bindPose, const FbxPoseEntryNode& nodeOfEntry,
                      FbxMatrixFieldRead readMatrix);

// ---- constraints

// How a parent constraint's rotation-offset property is recognised by name.
enum class FbxOffsetNameMatch {
    eEndsWith,  // the name ends in ".Offset R" (FBX 7 and FBX 6)
    eContains,  // the name holds ".Offset R" anywhere (FBX 5)
};

// "Version" of a parent constraint's block and, at version 101, the six values of
// "Offset" (rotation x, y, z, translation x, y, z) into the first source's offset
// properties. Nothing for other kinds of constraint.
void FbxReadParentConstraintOffsets(FbxFieldFile& file, const FbxConstraint& constraint,
                                    FbxOffsetNameMatch match);

// ---- after a read

enum class FbxCharacterVersionOrigin {
    eAsRead,    // the version each character read from its file
    eUnstored,  // files that store none: taken for version 0
};
// Every character of the scene brought up to date (FbxCharacter::UpgradeVersion).
void FbxUpgradeSceneCharacters(FbxScene& scene, FbxCharacterVersionOrigin origin);

// Older files link a constraint's constrained object with the constraint's property
// as the source: each such property (both joints of a single-chain IK) takes its
// first destination object as its source instead.
void FbxReverseConstrainedObjectLinks(FbxScene& scene);

}  // namespace vuvuvu
