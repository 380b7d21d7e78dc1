#include "vuvuvu/fileio/legacy/internal/FbxLegacyPoseSections.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/internal/FbxPoseSceneImport.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/records/internal/FbxRiggingRecordReads.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/rigging/FbxCharacterPose.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// A bind or rest pose read from the current block, or null without a field file.
FbxPose* ReadLegacyPose(FbxLegacyReader& reader, const char* name, bool bindPose,
                        const FbxLegacyPoseNodeLookup& lookup) {
    FbxFieldFile* file = reader.GetFieldFile();
    if (!file) return nullptr;
    FbxPose* pose = FbxPose::Create(&reader.GetManager(), name);
    if (!pose) return nullptr;
    pose->SetIsBindPose(bindPose);
    ReadLegacyPoseBody(*file, *pose, bindPose, lookup);
    return pose;
}

void ReadPoseRecordV6(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record, bool bindPose) {
    const auto lookup = [&reader](const char* name) {
        return dynamic_cast<FbxNode*>(reader.FindObjectByFullName(name));
    };
    if (FbxPose* pose = ReadLegacyPose(reader, record.name.Text(), bindPose, lookup))
        reader.KeepObject(record, pose);
}

// A bind or rest pose of the FBX 5 pose walk or rows.
FbxPose* ReadPoseV5(FbxFileReaderV5& reader, const char* name, bool bindPose) {
    const auto lookup = [&reader](const char* nodeName) { return reader.FindNodeByName(nodeName); };
    return ReadLegacyPose(reader, name, bindPose, lookup);
}

// Runs the read inside the current block's "PoseScene" block: false when the block is
// missing or cannot be entered, else the read's answer.
template <typename Read>
bool InPoseSceneBlock(FbxFieldFile& file, Read read) {
    if (!file.OpenReadField("PoseScene")) return false;
    bool result = false;
    if (file.EnterReadBlock()) {
        result = read();
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return result;
}

// A character pose made in the scene and filled by the read; dropped again when the
// read fails.
template <typename Read>
void AddCharacterPose(FbxScene& scene, const char* name, Read read) {
    const int32_t index = scene.CreateCharacterPose(name);
    if (index < 0) return;
    auto* pose = dynamic_cast<FbxCharacterPose*>(scene.GetCharacterPose(index));
    if (!pose || !read(*pose)) scene.DestroyCharacterPose(index);
}

// The open "PoseScene" block into the pose's own scene.
bool ImportCharacterPoseScene(FbxLegacyReader& reader, FbxFieldFile& file, FbxCharacterPose& pose,
                              bool earlyLayout) {
    FbxScene* scene = pose.PoseScene();
    return scene &&
           FbxImportPoseScene(reader.GetManager(), reader.GetIOSettings(), file, *scene, earlyLayout);
}

// A character pose in the scene, read from the current block's "PoseScene"; made only
// once that block is entered.
void ReadCharacterPoseEntryV5(FbxFileReaderV5& reader, FbxScene& scene, const char* name) {
    InPoseSceneBlock(*reader.GetFieldFile(), [&] {
        AddCharacterPose(scene, name, [&reader](FbxCharacterPose& pose) {
            return ReadLegacyCharacterPoseSceneV5(reader, pose);
        });
        return true;
    });
}

// Every "Pose" entry of the current block, the character poses only when asked.
// True when no bind or rest pose was met.
bool WalkPoseEntriesV5(FbxFileReaderV5& reader, FbxScene& scene, bool characterPoses) {
    FbxFieldFile& file = *reader.GetFieldFile();
    bool noBindOrRest = true;
    while (file.OpenReadField("Pose")) {
        const FbxCharString name(RemoveNameSpacePrefix(file.ReadStringValue()));
        if (file.EnterReadBlock()) {
            const FbxCharString type(file.ReadStringField("Type", ""));
            if (type == "CharacterPose") {
                if (characterPoses) ReadCharacterPoseEntryV5(reader, scene, name.Text());
            } else if (type == "BindPose" || type == "RestPose") {
                if (FbxPose* pose = ReadPoseV5(reader, name.Text(), type == "BindPose"))
                    scene.AttachSourceObject(pose);
                noBindOrRest = false;
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    return noBindOrRest;
}

}  // namespace

void ReadLegacyPoseBody(FbxFieldFile& file, FbxPose& pose, bool bindPose,
                        const FbxLegacyPoseNodeLookup& lookup) {
    const auto nodeOfEntry = [&lookup](FbxFieldFile& entry) -> FbxNode* {
        const FbxCharString name(entry.ReadStringField("Node"));
        return lookup(name.Text());
    };
    FbxReadPoseNodes(file, pose, bindPose, nodeOfEntry, LegacyReadMatrixField);
}

bool ReadLegacyCharacterPoseV6(FbxFileReaderV6& reader, FbxCharacterPose& pose) {
    FbxFieldFile* file = reader.GetFieldFile();
    return file &&
           InPoseSceneBlock(*file, [&] { return ImportCharacterPoseScene(reader, *file, pose, true); });
}

void FbxV6ReadBindPose(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadPoseRecordV6(reader, record, true);
}

void FbxV6ReadRestPose(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadPoseRecordV6(reader, record, false);
}

void FbxV6ReadCharacterPose(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    if (!record.scene) return;
    AddCharacterPose(*record.scene, record.name.Text(),
                     [&reader](FbxCharacterPose& pose) { return ReadLegacyCharacterPoseV6(reader, pose); });
}

bool ReadLegacyCharacterPoseSceneV5(FbxFileReaderV5& reader, FbxCharacterPose& pose) {
    FbxFieldFile* file = reader.GetFieldFile();
    return file && ImportCharacterPoseScene(reader, *file, pose, false);
}

void FbxV5ReadSceneGenericPersistence(FbxFileReaderV5& reader, FbxScene& scene) {
    FbxFieldFile* file = reader.GetFieldFile();
    if (!file || !file->OpenReadField("SceneGenericPersistence")) return;
    if (file->EnterReadBlock()) {
        const FbxIOSettings* settings = reader.GetIOSettings();
        const bool characters = !settings || settings->GetBoolOption(kFbxImportCharacter, true);
        // A full walk leaves no "Pose" field for the second, so each entry is read once.
        if (!characters || !WalkPoseEntriesV5(reader, scene, characters))
            WalkPoseEntriesV5(reader, scene, false);
        if (FbxDocumentInfo* info = reader.ReadSceneInfo()) scene.SetInfo(info);
        file->LeaveReadBlock();
    }
    file->CloseReadField();
}

void FbxV5ReadBindPose(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    reader.KeepObject(record, ReadPoseV5(reader, record.name.Text(), true));
}

void FbxV5ReadRestPose(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    reader.KeepObject(record, ReadPoseV5(reader, record.name.Text(), false));
}

void FbxV5ReadCharacterPose(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    if (!record.scene) return;
    AddCharacterPose(*record.scene, record.name.Text(), [&reader](FbxCharacterPose& pose) {
        return InPoseSceneBlock(*reader.GetFieldFile(),
                                [&] { return ReadLegacyCharacterPoseSceneV5(reader, pose); });
    });
}

}  // namespace vuvuvu
