// Nodes ("Model" records): the legacy shading, culling and target-rotation fields,
// then the properties, which win wherever both say something, and the node's
// transform data brought in line with them.

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Objects.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxModelFields.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

void FbxV7ReadModelRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxNode* node = CreateOrReuseReadObject<FbxNode>(context.reader.GetManager(), record.name.Text(),
                                                     record.referenced, context.reader.GetTemplateMap());
    if (!node) return;
    context.reader.ReadNode(*node, record.subtype);
    FbxV7Keep(context, record.document, record.id, node);
    // A repeated id keeps its first object: the node is listed once, under it.
    if (context.reader.FindObjectById(record.id) == node) context.state->readModelIds.Append(record.id);
}

bool FbxFileReaderV7::ReadNode(FbxNode& node, const FbxCharString&) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    // Without a "Version" the node is no legacy one: assuming an old version would
    // set the flag and have the inherit types repaired after the read.
    bool legacy = false;
    if (file.OpenReadField("Version")) {
        legacy = ReadStoredInt32(file) < kFbxFirstModernModelVersion;
        file.CloseReadField();
    }
    node.SetLegacyModelVersion(legacy);
    ReadNodeShading(node);
    ReadNodeCulling(node);
    ReadNodeTargetRotations(node);
    ReadObjectProperties(node);
    node.SyncTransformDataFromProperties();
    return true;
}

bool FbxFileReaderV7::ReadNodeShading(FbxNode& node) {
    FbxReadNodeShading(*mPrivate->fieldFile, node);
    return true;
}

bool FbxFileReaderV7::ReadNodeCulling(FbxNode& node) {
    FbxReadNodeCulling(*mPrivate->fieldFile, node);
    return true;
}

bool FbxFileReaderV7::ReadNodeTargetRotations(FbxNode& node) {
    FbxReadNodeTargetRotations(*mPrivate->fieldFile, node);
    return true;
}

}  // namespace vuvuvu
