// Row readers of the legacy dispatch for the section readers of geometry, deformers,
// materials and textures. Objects the bodies create (skins of links, blend shapes,
// shapes) go into the record's document.

#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyDeformerSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMaterialSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyRecordObject.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxImplementation.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"

namespace vuvuvu {
namespace {

// Creates the object under the record's name, lets the body fill it and then hands it to the
// reader. The body's answer is not looked at, so an FBX 5 object is kept even when its body
// reports a failure.
template <typename T, typename Read>
void ReadRecordObjectV5(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record, Read read) {
    T* object = T::Create(&reader.GetManager(), record.name.Text());
    // When no object could be created, the record is passed over without reading its body.
    if (!object) return;
    read(FbxV5SectionContext(reader, record), *object);
    reader.KeepObject(record, object);
}

// These rows keep their object whatever the body answers: a record without a
// property block still names a collection, and its members connect to it later.
bool ReadLegacyKeptCollection(const FbxLegacySectionContext& context, FbxObject& object) {
    ReadLegacyCollection(context, object);
    return true;
}

}  // namespace

// Builds the context for reading FBX 6 content into the given document. It takes the field file
// the reader has at this moment, so one has to be attached or lent, and its callback refers to the
// reader, which has to outlive the context.
FbxLegacySectionContext FbxV6DocumentSectionContext(FbxFileReaderV6& reader, FbxDocument* document) {
    FbxFieldFile& file = *reader.GetFieldFile();
    FbxLegacySectionContext context(file, reader.GetStatus(), reader.GetManager());
    context.container = document;
    context.strict = reader.IsStrict();
    context.options = FbxReadSwitches::FromSettings(reader.GetIOSettings());
    context.readProperties = [&reader](FbxObject& object) {
        return reader.ReadObjectProperties(object, FbxAttributeEntries::eAccept);
    };
    context.fileFolder = file.Folder();
    return context;
}

// Differs from the FBX 6 context in that it is never strict, and properties are read without an
// entry mode. The file folder is not filled in here; FbxV5FileSectionContext does that.
FbxLegacySectionContext FbxV5SectionContext(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    FbxLegacySectionContext context(*reader.GetFieldFile(), reader.GetStatus(), reader.GetManager());
    context.container = record.document;
    context.strict = false;
    context.options = FbxReadSwitches::FromSettings(reader.GetIOSettings());
    context.readProperties = [&reader](FbxObject& object) { return reader.ReadObjectProperties(object); };
    return context;
}

// For reads that do not start from an object record: the container is passed directly and may be
// any object, not just a document, and the file folder is filled in as well.
FbxLegacySectionContext FbxV5FileSectionContext(FbxFileReaderV5& reader, FbxObject* container) {
    FbxFieldFile& file = *reader.GetFieldFile();
    FbxLegacySectionContext context(file, reader.GetStatus(), reader.GetManager());
    context.container = container;
    context.strict = false;
    context.options = FbxReadSwitches::FromSettings(reader.GetIOSettings());
    context.readProperties = [&reader](FbxObject& object) { return reader.ReadObjectProperties(object); };
    context.fileFolder = file.Folder();
    return context;
}

// What the body creates goes into the document the record belongs to, so that document is the
// container.
FbxLegacySectionContext FbxV6SectionContext(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    return FbxV6DocumentSectionContext(reader, record.document);
}

void FbxV6ReadMesh(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxMesh>(reader, record, ReadLegacyMeshV6);
}

void FbxV6ReadMaterial(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxLegacySectionContext context = FbxV6SectionContext(reader, record);
    // A referenced material keeps the plain property read that the context came with, so no
    // template is applied to it.
    if (!record.referenced) {
        // The file leaves out what its templates hold, like for every other object.
        context.readProperties = [&reader](FbxObject& object) {
            // The template goes on first so that the values in the file overwrite it; in the other
            // order it would undo what was just read.
            reader.GetTemplateMap().ApplyTemplate(&object);
            return reader.ReadObjectProperties(object, FbxAttributeEntries::eAccept);
        };
    }
    // The body creates the material itself and is given the subtype for it, so this row does not
    // use FbxV6ReadRecordObject, where the class is fixed beforehand.
    FbxSurfaceMaterial* material =
        ReadLegacyMaterialV6(context, record.name.Text(), record.subtype, record.referenced);
    reader.KeepObject(record, material);
}

// The body's answer is passed on unchanged, so it has a say in whether the texture stays, unlike
// in the layered texture row.
void FbxV6ReadTexture(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxFileTexture>(reader, record, ReadLegacyFileTextureV6);
}

void FbxV6ReadLayeredTexture(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    // The property block's result does not decide whether the texture stays.
    FbxV6ReadRecordObject<FbxLayeredTexture>(
        reader, record, [](const FbxLegacySectionContext& context, FbxLayeredTexture& texture) {
            ReadLegacyLayeredTextureV6(context, texture);
            return true;
        });
}

// FBX 5 and FBX 6 skins share one body; the last argument tells them apart, false here and true in
// FbxV5ReadSkin.
void FbxV6ReadSkin(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxSkin>(reader, record, [](const FbxLegacySectionContext& context, FbxSkin& skin) {
        return ReadLegacySkin(context, skin, false);
    });
}

// As with skins, false selects the FBX 6 form of the shared cluster body.
void FbxV6ReadCluster(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxCluster>(reader, record,
                                      [](const FbxLegacySectionContext& context, FbxCluster& cluster) {
                                          return ReadLegacyCluster(context, cluster, false);
                                      });
}

void FbxV6ReadGenericNode(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxGenericNode>(reader, record, ReadLegacyVersionedObject);
}

// Uses the body that answers true in every case, as do the collection and document rows, so the
// implementation stays even if its block could not be read.
void FbxV6ReadImplementation(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxImplementation>(reader, record, ReadLegacyKeptCollection);
}

void FbxV6ReadCollection(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxCollection>(reader, record, ReadLegacyKeptCollection);
}

// The document made here is itself an object of the record's document, and is kept so that members
// read later can still connect to it.
void FbxV6ReadDocument(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxDocument>(reader, record, ReadLegacyKeptCollection);
}

// The class is fixed here, so an FBX 5 material becomes a FbxSurfacePhong whatever its subtype
// says; the FBX 6 row leaves the class to its body.
void FbxV5ReadMaterial(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    ReadRecordObjectV5<FbxSurfacePhong>(reader, record, ReadLegacyMaterialV5);
}

void FbxV5ReadTexture(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    ReadRecordObjectV5<FbxFileTexture>(reader, record, ReadLegacyTextureV5);
}

// The flag is true for FBX 5. The body's answer is returned only to fit the call, since
// ReadRecordObjectV5 keeps the skin either way.
void FbxV5ReadSkin(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    ReadRecordObjectV5<FbxSkin>(reader, record, [](const FbxLegacySectionContext& context, FbxSkin& skin) {
        return ReadLegacySkin(context, skin, true);
    });
}

void FbxV5ReadCluster(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    ReadRecordObjectV5<FbxCluster>(reader, record,
                                   [](const FbxLegacySectionContext& context, FbxCluster& cluster) {
                                       return ReadLegacyCluster(context, cluster, true);
                                   });
}

// FBX 5 generic nodes have a body of their own, while the FBX 6 row goes through the one for
// versioned objects.
void FbxV5ReadGenericNode(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    ReadRecordObjectV5<FbxGenericNode>(reader, record, ReadLegacyGenericNodeV5);
}

}  // namespace vuvuvu
