#pragma once
// The paths of the import options that the readers and the import steps read or set
// by name, each written here once. FbxImportOptions.cpp declares the FBX reader's own
// below "Import|AdvOptGrp|FileFormat|Fbx" and the cache size; the object model's
// import tree holds the extraction folder.

namespace vuvuvu {

inline constexpr char kFbxImportModel[] = "Import|AdvOptGrp|FileFormat|Fbx|Model";
inline constexpr char kFbxImportNormal[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementNormal";
inline constexpr char kFbxImportBinormal[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementBinormal";
inline constexpr char kFbxImportTangent[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementTangent";
inline constexpr char kFbxImportVertexColor[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementVertexColor";
inline constexpr char kFbxImportPolygroup[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementPolygroup";
inline constexpr char kFbxImportSmoothing[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementSmoothing";
inline constexpr char kFbxImportUserData[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementUserData";
inline constexpr char kFbxImportVisibility[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementVisibility";
inline constexpr char kFbxImportEdgeCrease[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementEdgeCrease";
inline constexpr char kFbxImportVertexCrease[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementVertexCrease";
inline constexpr char kFbxImportHole[] = "Import|AdvOptGrp|FileFormat|Fbx|LayerElementHole";
inline constexpr char kFbxImportTexture[] = "Import|AdvOptGrp|FileFormat|Fbx|Texture";
inline constexpr char kFbxImportMaterial[] = "Import|AdvOptGrp|FileFormat|Fbx|Material";
inline constexpr char kFbxImportLink[] = "Import|AdvOptGrp|FileFormat|Fbx|Link";
inline constexpr char kFbxImportShape[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
inline constexpr char kFbxImportGobo[] = "Import|AdvOptGrp|FileFormat|Fbx|Gobo";
inline constexpr char kFbxImportAudio[] = "Import|AdvOptGrp|FileFormat|Fbx|Audio";
inline constexpr char kFbxImportAnimation[] = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
inline constexpr char kFbxImportCharacter[] = "Import|AdvOptGrp|FileFormat|Fbx|Character";
inline constexpr char kFbxImportGlobalSettings[] = "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings";
inline constexpr char kFbxImportPivot[] = "Import|AdvOptGrp|FileFormat|Fbx|Pivot";
inline constexpr char kFbxImportConstraint[] = "Import|AdvOptGrp|FileFormat|Fbx|Constraint";
inline constexpr char kFbxImportExtractEmbeddedData[] = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";
inline constexpr char kFbxImportLegacyShapeNormal[] =
    "Import|AdvOptGrp|FileFormat|Fbx|CalculateLegacyShapeNormal";
inline constexpr char kFbxImportRelaxedCheck[] = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
inline constexpr char kFbxImportCurrentTake[] = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";
inline constexpr char kFbxImportMergeLayers[] = "Import|AdvOptGrp|FileFormat|Fbx|Merge_Layer_and_Timewarp";
inline constexpr char kFbxImportPassword[] = "Import|AdvOptGrp|FileFormat|Fbx|Password";
inline constexpr char kFbxImportDecodeThreads[] = "Import|AdvOptGrp|FileFormat|Fbx|ArrayDecodeThreads";
inline constexpr char kFbxImportCacheSize[] = "Import|AdvOptGrp|Cache|CacheSize";
inline constexpr char kFbxImportExtractFolder[] = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

// What the header of a file gives, set before a read.
inline constexpr char kFbxImportTemplate[] = "Import|AdvOptGrp|FileFormat|Fbx|Template";
inline constexpr char kFbxImportPasswordEnable[] = "Import|AdvOptGrp|FileFormat|Fbx|Password_Enable";
inline constexpr char kFbxImportModelCount[] = "Import|AdvOptGrp|FileFormat|Fbx|Model_Count";
inline constexpr char kFbxImportDeviceCount[] = "Import|AdvOptGrp|FileFormat|Fbx|Device_Count";
inline constexpr char kFbxImportCharacterCount[] = "Import|AdvOptGrp|FileFormat|Fbx|Character_Count";
inline constexpr char kFbxImportActorCount[] = "Import|AdvOptGrp|FileFormat|Fbx|Actor_Count";
inline constexpr char kFbxImportConstraintCount[] = "Import|AdvOptGrp|FileFormat|Fbx|Constraint_Count";
inline constexpr char kFbxImportMediaCount[] = "Import|AdvOptGrp|FileFormat|Fbx|Media_Count";
inline constexpr char kFbxImportKeepProducerCameras[] =
    "Import|AdvOptGrp|FileFormat|Fbx|KeepProducerCamSrcObj";

}  // namespace vuvuvu
