#pragma once
// The object dispatch of the legacy readers. Every record of the Objects section
// finds its row by type and subtype (the first row of its type whose subtype matches;
// a row without a subtype takes any), and the row's reader creates or reuses the
// record's object and reads its body. The rows of both formats stand in one place,
// FbxLegacyObjectRows.cpp: a section reader joins by filling its row's reader there.
// A row without a reader skips its record and leaves no object: its body reader is
// still to come, and generic creation would register run-time classes in place of
// the real ones.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxDocument;
class FbxFileReaderV5;
class FbxFileReaderV6;
class FbxObject;
class FbxReferenceTable;
class FbxScene;

// One object record as the Objects walk read it.
struct FbxLegacyObjectRecord {
    FbxDocument* document;
    FbxScene* scene;                      // null when the document is no scene
    const FbxCharString& type;            // the record's name
    const FbxCharString& subtype;         // value 2, may be empty
    const FbxCharString& name;            // the full name without its class prefix
    const FbxCharString& fullName;        // value 1, the key of the object name map
    FbxObject* referenced;                // FBX 6 "ReferenceTo" only, else null
    const FbxReferenceTable* references;  // FBX 6 only, else null
};

// What a row does for a document that is no scene.
enum class FbxLegacyRowScene : uint8_t {
    eAny,       // read as for a scene
    eRequired,  // the record is ignored
    eOrGeneric  // the record gets generic creation
};

using FbxV6ObjectReader = void (*)(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
using FbxV5ObjectReader = void (*)(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);

struct FbxV6ObjectRow {
    const char* type;
    const char* subtype;  // null: any
    FbxLegacyRowScene scene;
    FbxV6ObjectReader read;  // null: pending, the record is skipped
};

struct FbxV5ObjectRow {
    const char* type;
    const char* subtype;     // null: any
    FbxV5ObjectReader read;  // null: pending, the record is skipped
};

// The tables, in the order rows are tested. A type without rows gets generic
// creation in FBX 6 and nothing in FBX 5.
const FbxV6ObjectRow* FbxV6ObjectRows(int32_t& rowCount);
const FbxV5ObjectRow* FbxV5ObjectRows(int32_t& rowCount);

// The subtype a "Model" record stands for: an empty one is a camera switcher when
// the name is exactly "Camera Switcher", else a mesh.
FbxCharString FbxLegacyModelSubtype(const FbxLegacyObjectRecord& record);

// ---- the row readers of the dispatch itself (FbxFileReaderV6Objects.cpp)
void FbxV6ReadPluginParameters(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadSceneInfo(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
// The node (also in the node table) and its body.
void FbxV6ReadModel(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadThumbnail(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadAnimStack(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadAnimLayer(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
// Generic creation below the geometry, deformer or object class.
void FbxV6ReadGenericGeometry(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadGenericDeformer(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadGenericObject(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);

void FbxV5ReadSceneInfo(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadModel(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);

}  // namespace vuvuvu
