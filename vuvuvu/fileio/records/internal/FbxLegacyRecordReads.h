#pragma once
// Records FBX 6 defined that FBX 7 files still carry, read the same way by the FBX 7
// reader and the legacy readers: a cluster's mode and user data, a mesh's subdivision
// settings, the column headers of user-data elements, the plain colours of old
// materials turned into colour and factor properties, and binding-table entries.

#include <cstdint>

#include "vuvuvu/base/containers/FbxFunctionRef.h"

namespace vuvuvu {

class FbxBindingTableBase;
class FbxCluster;
class FbxGeometryBase;
class FbxGeometryLayer;
class FbxLayerChannelUserData;
class FbxFieldFile;
class FbxMesh;
class FbxSurfaceMaterial;

// "Mode" (compared without regard to case: "Additive", "Total1"; else normalize) and
// "UserData" (id and text) of the current block.
void ReadClusterModeAndUserData(FbxFieldFile& file, FbxCluster& cluster);
// "Smoothness" and, only beside it, the division levels and border rules.
void ReadMeshSubdivisionSettings(FbxFieldFile& file, FbxMesh& mesh);
// A user-data element on `geometry` with the "UserDataId" and the columns ("UserDataName",
// "UserDataType") of the current block; null when a column's type has no storage (bool,
// integer, float and number have).
FbxLayerChannelUserData* CreateUserDataElement(FbxFieldFile& file, FbxGeometryBase& geometry);
// "Emissive", "Ambient", "Diffuse", "Opacity" and, on a Phong, "Specular",
// "Shininess", "Reflectivity" into the current properties; the old ones stay.
void ConvertLegacyMaterialProperties(const FbxSurfaceMaterial& material);
// The "Layer" blocks of the current block: for each "LayerElement" entry one layer is
// appended when layer n is missing (so a number past the count places nothing), then
// `place` gets layer n with the entry's "Type" and "TypedIndex" when the layer exists
// and the index is not negative.
void ReadLayerPlacements(FbxFieldFile& file, FbxGeometryBase& geometry,
                         FbxFunctionRef<void(FbxGeometryLayer& layer, const char* type, int32_t t)> place);
// Every "Entry" of the current block appended to the table in file order: source,
// source kind, destination, destination kind; texts an entry lacks are empty.
void ReadBindingTableEntries(FbxFieldFile& file, FbxBindingTableBase& table);

}  // namespace vuvuvu
