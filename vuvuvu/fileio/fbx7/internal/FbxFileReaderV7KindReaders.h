#pragma once
// The object dispatch of the FBX 7 Objects section: the record a kind reader gets, the
// rows that pick its reader by type and subtype, and the kind readers themselves, free
// functions over the section context, defined beside the records they read (deformers,
// shapes, the NURBS family and materials in FbxFileReaderV7KindReaders.cpp, the rest in
// the file of their kind).

#include <cstdint>

#include "vuvuvu/fileio/fbx7/internal/FbxV7SectionContext.h"

namespace vuvuvu {

class FbxCharString;
class FbxDocument;
class FbxObject;
class FbxReferenceTable;
class FbxScene;

// One object record as the dispatch hands it to its kind's reader.
struct FbxObjectRecord {
    FbxDocument* document;
    FbxScene* scene;  // the document when it is a scene
    const FbxCharString& type;
    const FbxCharString& subtype;
    const FbxCharString& name;
    int64_t id;
    FbxObject* referenced;
    const FbxReferenceTable* references;
};

// The reader of one kind of object record; its record's block is entered.
using FbxV7KindReader = void (*)(const FbxV7SectionContext& context, const FbxObjectRecord& record);

// A row of the object dispatch: records of the type, and of the subtype unless that is
// null, go to the reader. Rows of a type without a subtype come after its subtype rows.
struct FbxObjectKindRow {
    enum class Scene : uint8_t {
        eAny,
        eRequired,   // without a scene the record is passed over
        eOrGeneric,  // without a scene the record takes the generic row
    };
    const char* type;
    const char* subtype;
    Scene scene;
    FbxV7KindReader read;
};

// The dispatch's rows in the order they are tried (FbxFileReaderV7Objects.cpp).
const FbxObjectKindRow* FbxV7ObjectKindRows(int32_t& rowCount);

// ---- the kind readers, one per row of the table
void FbxV7SkipRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadAnimCurveNodeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadAnimCurveRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadAnimLayerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadAnimStackRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadAudioLayerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadAudioRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadBindPoseRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadBindingOperatorRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadBindingTableRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadBlendShapeChannelRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadBlendShapeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadBoundaryRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadCacheRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadCharacterPoseRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadCharacterRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadClusterRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadCollectionRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadConstraintRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadContainerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadControlSetPlugRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadDocumentRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadGenericDeformerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadGenericGeometryRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadGenericNodeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadGenericRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadGlobalSettingsRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadImplementationRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadLayeredTextureRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadLineRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadMaterialRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadMeshRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadModelRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadNodeAttributeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadNurbsCurveRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadNurbsRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadNurbsSurfaceRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadObjectMetaDataRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadPatchRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadPluginParametersRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadProceduralTextureRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadRestPoseRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadSceneReferenceRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadSelectionNodeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadSelectionSetRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadShapeObjectRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadSkinRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadTextureRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadThumbnailRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadTrimNurbsSurfaceRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadVertexCacheDeformerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);
void FbxV7ReadVideoRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record);

}  // namespace vuvuvu
