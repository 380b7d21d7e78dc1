// The FBX 6 Objects section: records type by type in Definitions order, each through
// its row of the dispatch (FbxLegacyObjectRows.cpp), and the row readers of the
// dispatch itself: plug-in parameters, scene information, models, thumbnails, stacks,
// layers and generic creation.

#include <cstring>

#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyModelSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

// Turns the records of an FBX 6 Objects section into objects of a document. The section walk hands
// over one record at a time; the reference it names is resolved first, then ReadObject picks a
// dispatch row by type and subtype and lets it read the record. Row readers that make an object
// create it, or reuse the referenced one, then read its properties from the field file's current
// position and register it by full name. Order matters, because internal references and the
// repeated-material check look up objects by full name while the section is still being read.
bool FbxFileReaderV6::ReadObjectsSection(FbxDocument* document, const FbxObjectTypeList& types,
                                         const FbxReferenceTable* references) {
    WalkObjectsSection(types, true, [&](const FbxObjectRecordValues& values) {
        FbxObject* referenced = nullptr;
        const FbxReferenceEntry* entry =
            values.referenceName && references ? references->Find(values.referenceName) : nullptr;
        // An external entry already carries its object. An internal one is searched by full name
        // among the objects this reader knows, and when nothing is found the record goes on
        // without a reference.
        if (entry)
            referenced = entry->external ? entry->resolved : FindObjectByFullName(entry->objectName.Text());
        ReadObject(document, values.type, values.subtype, values.name, values.fullName, referenced,
                   references);
    });
    return true;
}

bool FbxFileReaderV6::ReadObject(FbxDocument* document, const FbxCharString& type,
                                 const FbxCharString& subtype, const FbxCharString& name,
                                 const FbxCharString& fullName, FbxObject* referenced,
                                 const FbxReferenceTable* references) {
    FbxErrorState& status = Status();
    // Copied before any row reader runs, so that an older error can be put back at the end. If the
    // status held an error and the reader leaves success, the old error returns; a new error from
    // the reader stays.
    const FbxErrorState before(status);
    FbxScene* scene = FbxScene::AsScene(document);
    const FbxLegacyObjectRecord record{document, scene,    type,       subtype,
                                       name,     fullName, referenced, references};
    int32_t rowCount = 0;
    const FbxV6ObjectRow* rows = FbxV6ObjectRows(rowCount);
    const FbxV6ObjectRow* row = nullptr;
    // The first match wins, and a row with a null subtype takes every subtype of its type. A row
    // for one particular subtype therefore has to stand before the catch-all row of the same type.
    for (int32_t i = 0; i < rowCount && !row; ++i) {
        if (std::strcmp(rows[i].type, type.Text()) != 0) continue;
        if (!rows[i].subtype || subtype == rows[i].subtype) row = &rows[i];
    }
    if (row && !scene && row->scene == FbxLegacyRowScene::eRequired) {
        // Deformers and poses live in scenes only.
    } else if (!row || (!scene && row->scene == FbxLegacyRowScene::eOrGeneric)) {
        // Reached by a type without a row, and by an eOrGeneric row when the document is not a
        // scene.
        FbxV6ReadGenericObject(*this, record);
    } else if (type == "Material" && FindObjectByFullName(fullName.Text())) {
        // A material of a name read before is not read again.
    } else if (row->read) {
        // A row may have no reader. Its records are then passed over, since having a row keeps
        // them from the generic path.
        row->read(*this, record);
    }
    // A row reader that cleared the status must not hide an error from before it.
    if (status.Code() == eFbxSuccess && before.Code() != eFbxSuccess) status.Assign(before);
    // The result does not tell whether the record was read; errors travel through the status.
    return true;
}

// ---------------------------------------------------------------- creation

FbxObject* FbxFileReaderV6::CreateOrReuseObjectOfClass(const char* name, FbxObject* referenced,
                                                       FbxClassHandle objectClass, bool* cloned) {
    return CreateOrReuseReadObjectByClass(GetManager(), name, referenced, objectClass, mTemplates, cloned);
}

// The class wanted comes from the caller, which may cast the result to it; name and referenced
// object come from the record.
FbxObject* FbxFileReaderV6::CreateRecordObject(const FbxLegacyObjectRecord& record, FbxClassHandle wanted,
                                               bool* cloned, const char* className) {
    return CreateOrReuseReadObjectOf(wanted, GetManager(), record.name.Text(), record.referenced, mTemplates,
                                     cloned, className);
}

// Registers under the full name, not the short one the object was created with. Accepts null, and
// without a document the name is still recorded.
void FbxFileReaderV6::KeepObject(const FbxLegacyObjectRecord& record, FbxObject* object) {
    if (!object) return;
    RecordObjectName(record.fullName.Text(), object);
    if (record.document) record.document->AttachSourceObject(object);
}

void FbxFileReaderV6::ReadGenericObject(const FbxLegacyObjectRecord& record, FbxClassHandle objectClass) {
    FbxObject* object = nullptr;
    if (record.referenced) {
        object = CreateOrReuseObjectOfClass(record.name.Text(), record.referenced, objectClass);
    } else {
        object = GetManager().CreateObjectOfClass(objectClass, record.name.Text());
        // The template goes on before the property block is read, so that the record's own entries
        // override its defaults.
        mTemplates.ApplyTemplate(object);
    }
    if (!object) return;
    ReadObjectProperties(*object, FbxAttributeEntries::eAccept);
    KeepObject(record, object);
}

// An empty subtype is settled by the record name: "Camera Switcher" gives "CameraSwitcher", any
// other name gives "Mesh".
FbxCharString FbxLegacyModelSubtype(const FbxLegacyObjectRecord& record) {
    if (!record.subtype.IsEmpty()) return record.subtype;
    return FbxCharString(record.name == "Camera Switcher" ? "CameraSwitcher" : "Mesh");
}

// ---------------------------------------------------------------- row readers

void FbxV6ReadPluginParameters(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    // Creates no object: the record only leads to a warning with its name and subtype.
    reader.WarnMissingExtension(record.name.Text(), record.subtype.Text());
}

void FbxV6ReadSceneInfo(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxDocumentInfo* info = reader.ReadSceneInfoBody(record.subtype.Text());
    // Scene information is set as the document's info, not attached through KeepObject like other
    // objects.
    if (info && record.document) record.document->SetInfo(info);
}

void FbxV6ReadModel(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    auto* node = CreateOrReuseReadObject<FbxNode>(reader.GetManager(), record.name.Text(), record.referenced,
                                                  reader.GetTemplateMap());
    if (!node) return;
    // The node is added under its short name before its body is read; the full name is recorded
    // only after the body.
    reader.AddNode(record.name.Text(), node);
    FbxV6ReadModelBody(reader, record.document, *node, FbxLegacyModelSubtype(record), record.references);
    reader.KeepObject(record, node);
}

void FbxV6ReadThumbnail(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    auto* thumbnail = static_cast<FbxThumbnail*>(reader.CreateRecordObject(record, FbxThumbnail::ClassId));
    if (!thumbnail) return;
    // The result is not used, so a thumbnail without image data is still kept.
    reader.ReadThumbnail(*thumbnail);
    reader.KeepObject(record, thumbnail);
}

void FbxV6ReadAnimStack(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    // Created directly inside the document, so only the name is recorded below and KeepObject is
    // not called. A referenced object plays no part here.
    FbxAnimStack* stack = FbxAnimStack::CreateInContainer(record.document, record.name.Text());
    if (!stack) return;
    reader.ReadObjectProperties(*stack, FbxAttributeEntries::eAccept);
    reader.RecordObjectName(record.fullName.Text(), stack);
}

void FbxV6ReadAnimLayer(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    // Handled as a stack is: created in the document, with any reference of the record left
    // unused.
    FbxAnimLayer* layer = FbxAnimLayer::CreateInContainer(record.document, record.name.Text());
    if (!layer) return;
    reader.ReadObjectProperties(*layer, FbxAttributeEntries::eAccept);
    reader.RecordObjectName(record.fullName.Text(), layer);
}

void FbxV6ReadGenericGeometry(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    // The three generic readers differ only in the base class handed to ResolveReadClass:
    // geometry, deformer or plain object.
    reader.ReadGenericObject(record,
                             ResolveReadClass<FbxGeometry>(record.type, record.subtype, reader.GetManager()));
}

void FbxV6ReadGenericDeformer(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    reader.ReadGenericObject(record,
                             ResolveReadClass<FbxDeformer>(record.type, record.subtype, reader.GetManager()));
}

void FbxV6ReadGenericObject(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    reader.ReadGenericObject(record,
                             ResolveReadClass<FbxObject>(record.type, record.subtype, reader.GetManager()));
}

}  // namespace vuvuvu
