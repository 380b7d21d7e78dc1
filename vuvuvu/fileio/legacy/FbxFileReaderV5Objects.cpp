// The FBX 5 Objects section of the later layout: records type by type in Definitions
// order through the FBX 5 rows of the dispatch (FbxLegacyObjectRows.cpp). No object
// refers to another document, and nothing is created by class.

#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyV5Sections.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

bool FbxFileReaderV5::ReadObjectsSection(FbxScene* scene, const FbxObjectTypeList& types) {
    WalkObjectsSection(types, false, [&](const FbxObjectRecordValues& values) {
        ReadObject(scene, values.type, values.subtype, values.name, values.fullName);
    });
    return true;
}

bool FbxFileReaderV5::ReadObject(FbxScene* scene, const FbxCharString& type, const FbxCharString& subtype,
                                 const FbxCharString& name, const FbxCharString& fullName) {
    FbxErrorState& status = Status();
    const FbxErrorState before(status);
    const FbxLegacyObjectRecord record{scene, scene, type, subtype, name, fullName, nullptr, nullptr};
    int32_t rowCount = 0;
    const FbxV5ObjectRow* rows = FbxV5ObjectRows(rowCount);
    for (int32_t i = 0; i < rowCount; ++i) {
        if (std::strcmp(rows[i].type, type.Text()) != 0) continue;
        if (rows[i].subtype && !(subtype == rows[i].subtype)) continue;
        if (rows[i].read) rows[i].read(*this, record);
        break;
    }
    // A row reader that cleared the status must not hide an error from before it.
    if (status.Code() == eFbxSuccess && before.Code() != eFbxSuccess) status.Assign(before);
    return true;
}

bool FbxFileReaderV5::ReadConnections() {
    mMaterialLinks.clear();
    ReadConnectionsSection(nullptr, false);
    FbxV5RenumberMaterialSlots(mMaterialLinks);
    mMaterialLinks.clear();
    return true;
}

void FbxFileReaderV5::AfterObjectLink(FbxObject& source, FbxObject& destination) {
    if (source.IsA(FbxSurfaceMaterial::ClassId) && destination.IsA(FbxNode::ClassId))
        mMaterialLinks.push_back({static_cast<FbxNode*>(&destination), &source});
}

void FbxFileReaderV5::KeepObject(const FbxLegacyObjectRecord& record, FbxObject* object) {
    if (!object) return;
    RecordObjectName(record.fullName.Text(), object);
    if (record.document) record.document->AttachSourceObject(object);
}

// ---------------------------------------------------------------- row readers

// The scene takes the result even when it is null, and then has no information.
void FbxV5ReadSceneInfo(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    FbxDocumentInfo* info = reader.ReadSceneInfoBody(record.subtype.Text());
    if (record.scene) record.scene->SetInfo(info);
}

void FbxV5ReadModel(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    FbxNode* node = FbxNode::Create(&reader.GetManager(), record.name.Text());
    if (!node) return;
    reader.AddNode(record.name.Text(), node);
    reader.KeepObject(record, node);
    FbxV5ReadModelBody(reader, record.scene, *node);
}

}  // namespace vuvuvu
