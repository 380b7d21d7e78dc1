#include "vuvuvu/fileio/legacy/FbxLegacyPoseSections.h"

#include "vuvuvu/base/FbxAffineMatrix.h"
#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxPoseSceneImport.h"
#include "vuvuvu/fileio/fbx7/FbxRiggingRecordReads.h"
#include "vuvuvu/fileio/legacy/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/FbxLegacyObjects.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/rigging/FbxCharacterPose.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

void ReadPoseRecordV6(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record, bool bindPose) {
    FbxFieldFile* file = reader.GetFieldFile();
    FbxPose* pose = FbxPose::Create(&reader.GetManager(), record.name.Text());
    if (!file || !pose) return;
    pose->SetIsBindPose(bindPose);
    const auto lookup = [&reader](const char* name) {
        return dynamic_cast<FbxNode*>(reader.FindObjectByFullName(name));
    };
    if (!ReadLegacyPoseBody(*file, *pose, bindPose, lookup)) {
        FbxObject::Destroy(pose);
        return;
    }
    reader.KeepObject(record, pose);
}

// A bind or rest pose of the FBX 5 pose walk or rows, connected to the scene when read.
FbxPose* ReadPoseV5(FbxFileReaderV5& reader, const char* name, bool bindPose) {
    FbxFieldFile* file = reader.GetFieldFile();
    FbxPose* pose = FbxPose::Create(&reader.GetManager(), name);
    if (!file || !pose) return nullptr;
    pose->SetIsBindPose(bindPose);
    const auto lookup = [&reader](const char* nodeName) { return reader.FindNodeByName(nodeName); };
    if (!ReadLegacyPoseBody(*file, *pose, bindPose, lookup)) {
        FbxObject::Destroy(pose);
        return nullptr;
    }
    return pose;
}

// A character pose in the scene, read from the current block's "PoseScene"; dropped
// again when that fails.
void ReadCharacterPoseEntryV5(FbxFileReaderV5& reader, FbxScene& scene, const char* name) {
    FbxFieldFile& file = *reader.GetFieldFile();
    if (!file.OpenReadField("PoseScene")) return;
    if (file.EnterReadBlock()) {
        const int32_t index = scene.CreateCharacterPose(name);
        auto* pose = index < 0 ? nullptr : dynamic_cast<FbxCharacterPose*>(scene.GetCharacterPose(index));
        if (index >= 0 && (!pose || !ReadLegacyCharacterPoseSceneV5(reader, *pose))) {
            scene.DestroyCharacterPose(index);
        }
        file.LeaveReadBlock();
    }
    file.CloseReadField();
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

bool ReadLegacyPoseBody(FbxFieldFile& file, FbxPose& pose, bool bindPose,
                        const FbxLegacyPoseNodeLookup& lookup) {
    const auto nodeOfEntry = [&lookup](FbxFieldFile& entry) -> FbxNode* {
        const FbxCharString name(entry.ReadStringField("Node"));
        return lookup ? lookup(name.Text()) : nullptr;
    };
    FbxReadPoseNodes(file, pose, bindPose, nodeOfEntry, LegacyReadMatrixField);
    return true;
}

bool ReadLegacyCharacterPoseV6(FbxFileReaderV6& reader, FbxCharacterPose& pose) {
    FbxFieldFile* file = reader.GetFieldFile();
    if (!file || !file->OpenReadField("PoseScene")) return false;
    bool read = false;
    if (file->EnterReadBlock()) {
        FbxScene* scene = pose.PoseScene();
        read = scene && FbxImportPoseScene(reader.GetManager(), reader.GetIOSettings(), *file, *scene, true);
        file->LeaveReadBlock();
    }
    file->CloseReadField();
    return read;
}

void FbxV6ReadBindPose(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadPoseRecordV6(reader, record, true);
}

void FbxV6ReadRestPose(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadPoseRecordV6(reader, record, false);
}

void FbxV6ReadCharacterPose(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    if (!record.scene) return;
    const int32_t index = record.scene->CreateCharacterPose(record.name.Text());
    if (index < 0) return;
    auto* pose = dynamic_cast<FbxCharacterPose*>(record.scene->GetCharacterPose(index));
    if (!pose || !ReadLegacyCharacterPoseV6(reader, *pose)) record.scene->DestroyCharacterPose(index);
}

bool ReadLegacyCharacterPoseSceneV5(FbxFileReaderV5& reader, FbxCharacterPose& pose) {
    FbxFieldFile* file = reader.GetFieldFile();
    FbxScene* scene = pose.PoseScene();
    return file && scene &&
           FbxImportPoseScene(reader.GetManager(), reader.GetIOSettings(), *file, *scene, false);
}

void FbxV5ReadSceneGenericPersistence(FbxFileReaderV5& reader, FbxScene& scene) {
    FbxFieldFile* file = reader.GetFieldFile();
    if (!file || !file->OpenReadField("SceneGenericPersistence")) return;
    if (file->EnterReadBlock()) {
        const FbxIOSettings* settings = reader.GetIOSettings();
        const bool characters =
            !settings || settings->GetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Character", true);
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
    const int32_t index = record.scene->CreateCharacterPose(record.name.Text());
    if (index < 0) return;
    auto* pose = dynamic_cast<FbxCharacterPose*>(record.scene->GetCharacterPose(index));
    FbxFieldFile& file = *reader.GetFieldFile();
    bool read = false;
    if (pose && file.OpenReadField("PoseScene")) {
        if (file.EnterReadBlock()) {
            read = ReadLegacyCharacterPoseSceneV5(reader, *pose);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    if (!read) record.scene->DestroyCharacterPose(index);
}

}  // namespace vuvuvu
