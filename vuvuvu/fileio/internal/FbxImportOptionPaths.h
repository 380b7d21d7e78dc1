#pragma once
// The paths of the import options that the readers and the import steps read or set
// by name, each written here once: the group it hangs below and its own name.
// FbxImportOptions.cpp declares each from the same constant, so the path a reader
// asks for is the one the settings tree holds. The object model's import tree holds
// the extraction folder.

#include <cstddef>

namespace vuvuvu {

// An option's place in the settings tree. The full path, which the settings are
// asked with, is built from the group's path and the name at compile time.
template <std::size_t GroupSize, std::size_t NameSize>
struct FbxOptionPath {
    constexpr FbxOptionPath(const char (&groupPath)[GroupSize], const char (&ownName)[NameSize])
        : group(groupPath) {
        for (std::size_t i = 0; i + 1 < GroupSize; ++i) full[i] = groupPath[i];
        full[GroupSize - 1] = '|';
        for (std::size_t i = 0; i < NameSize; ++i) full[GroupSize + i] = ownName[i];
    }

    constexpr const char* Name() const { return full + GroupSize; }
    constexpr operator const char*() const { return full; }

    const char* group;
    char full[GroupSize + NameSize] = {};
};

inline constexpr char kFbxImportFileFormatGroup[] = "Import|AdvOptGrp|FileFormat";
inline constexpr FbxOptionPath kFbxImportGroup{kFbxImportFileFormatGroup, "Fbx"};

inline constexpr FbxOptionPath kFbxImportModel{kFbxImportGroup.full, "Model"};
inline constexpr FbxOptionPath kFbxImportNormal{kFbxImportGroup.full, "LayerElementNormal"};
inline constexpr FbxOptionPath kFbxImportBinormal{kFbxImportGroup.full, "LayerElementBinormal"};
inline constexpr FbxOptionPath kFbxImportTangent{kFbxImportGroup.full, "LayerElementTangent"};
inline constexpr FbxOptionPath kFbxImportVertexColor{kFbxImportGroup.full, "LayerElementVertexColor"};
inline constexpr FbxOptionPath kFbxImportPolygroup{kFbxImportGroup.full, "LayerElementPolygroup"};
inline constexpr FbxOptionPath kFbxImportSmoothing{kFbxImportGroup.full, "LayerElementSmoothing"};
inline constexpr FbxOptionPath kFbxImportUserData{kFbxImportGroup.full, "LayerElementUserData"};
inline constexpr FbxOptionPath kFbxImportVisibility{kFbxImportGroup.full, "LayerElementVisibility"};
inline constexpr FbxOptionPath kFbxImportEdgeCrease{kFbxImportGroup.full, "LayerElementEdgeCrease"};
inline constexpr FbxOptionPath kFbxImportVertexCrease{kFbxImportGroup.full, "LayerElementVertexCrease"};
inline constexpr FbxOptionPath kFbxImportHole{kFbxImportGroup.full, "LayerElementHole"};
inline constexpr FbxOptionPath kFbxImportTexture{kFbxImportGroup.full, "Texture"};
inline constexpr FbxOptionPath kFbxImportMaterial{kFbxImportGroup.full, "Material"};
inline constexpr FbxOptionPath kFbxImportLink{kFbxImportGroup.full, "Link"};
inline constexpr FbxOptionPath kFbxImportShape{kFbxImportGroup.full, "Shape"};
inline constexpr FbxOptionPath kFbxImportGobo{kFbxImportGroup.full, "Gobo"};
inline constexpr FbxOptionPath kFbxImportAudio{kFbxImportGroup.full, "Audio"};
inline constexpr FbxOptionPath kFbxImportAnimation{kFbxImportGroup.full, "Animation"};
inline constexpr FbxOptionPath kFbxImportCharacter{kFbxImportGroup.full, "Character"};
inline constexpr FbxOptionPath kFbxImportGlobalSettings{kFbxImportGroup.full, "Global_Settings"};
inline constexpr FbxOptionPath kFbxImportPivot{kFbxImportGroup.full, "Pivot"};
inline constexpr FbxOptionPath kFbxImportConstraint{kFbxImportGroup.full, "Constraint"};
inline constexpr FbxOptionPath kFbxImportExtractEmbeddedData{kFbxImportGroup.full, "ExtractEmbeddedData"};
inline constexpr FbxOptionPath kFbxImportLegacyShapeNormal{kFbxImportGroup.full,
                                                           "CalculateLegacyShapeNormal"};
inline constexpr FbxOptionPath kFbxImportRelaxedCheck{kFbxImportGroup.full, "RelaxedFbxCheck"};
inline constexpr FbxOptionPath kFbxImportCurrentTake{kFbxImportGroup.full, "Current_Take_Name"};
inline constexpr FbxOptionPath kFbxImportMergeLayers{kFbxImportGroup.full, "Merge_Layer_and_Timewarp"};
inline constexpr FbxOptionPath kFbxImportPassword{kFbxImportGroup.full, "Password"};
inline constexpr FbxOptionPath kFbxImportDecodeThreads{kFbxImportGroup.full, "ArrayDecodeThreads"};

// What the header of a file gives, set before a read.
inline constexpr FbxOptionPath kFbxImportTemplate{kFbxImportGroup.full, "Template"};
inline constexpr FbxOptionPath kFbxImportPasswordEnable{kFbxImportGroup.full, "Password_Enable"};
inline constexpr FbxOptionPath kFbxImportModelCount{kFbxImportGroup.full, "Model_Count"};
inline constexpr FbxOptionPath kFbxImportDeviceCount{kFbxImportGroup.full, "Device_Count"};
inline constexpr FbxOptionPath kFbxImportCharacterCount{kFbxImportGroup.full, "Character_Count"};
inline constexpr FbxOptionPath kFbxImportActorCount{kFbxImportGroup.full, "Actor_Count"};
inline constexpr FbxOptionPath kFbxImportConstraintCount{kFbxImportGroup.full, "Constraint_Count"};
inline constexpr FbxOptionPath kFbxImportMediaCount{kFbxImportGroup.full, "Media_Count"};
inline constexpr FbxOptionPath kFbxImportKeepProducerCameras{kFbxImportGroup.full, "KeepProducerCamSrcObj"};

inline constexpr char kFbxImportCacheGroup[] = "Import|AdvOptGrp|Cache";
inline constexpr FbxOptionPath kFbxImportCacheSize{kFbxImportCacheGroup, "CacheSize"};

inline constexpr char kFbxImportExtractFolder[] = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

}  // namespace vuvuvu
