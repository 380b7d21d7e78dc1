#pragma once
// The dispatch-row readers of the geometry, deformer, material and texture sections
// (FbxLegacyObjectRows.cpp names them): each creates or reuses the record's object,
// reads its body through the section readers and keeps it in the document.

namespace vuvuvu {

class FbxDocument;
class FbxFileReaderV5;
class FbxFileReaderV6;
class FbxObject;
struct FbxLegacyObjectRecord;
struct FbxLegacySectionContext;

// The context every FBX 5 row reader gives its section readers: never strict.
FbxLegacySectionContext FbxV5SectionContext(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
// The same with the file's folder and media handler, for the FBX 5 sections that name
// files (media, the geometry of model attributes); container may be null.
FbxLegacySectionContext FbxV5FileSectionContext(FbxFileReaderV5& reader, FbxObject* container);
// The context every FBX 6 row reader gives its section readers.
FbxLegacySectionContext FbxV6SectionContext(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
// The same for sections read outside a record of their own (a model's geometry).
FbxLegacySectionContext FbxV6DocumentSectionContext(FbxFileReaderV6& reader, FbxDocument* document);

void FbxV6ReadMesh(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadMaterial(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadTexture(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadLayeredTexture(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadSkin(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadCluster(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadGenericNode(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadImplementation(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadCollection(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadDocument(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);

void FbxV5ReadMaterial(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadTexture(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadSkin(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadCluster(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadGenericNode(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);

}  // namespace vuvuvu
