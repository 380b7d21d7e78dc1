#pragma once
// Layer elements and layers of FBX 6 and FBX 5 geometries: every "LayerElement..."
// block of a geometry read into an element the geometry owns, then the "Layer" blocks
// that place elements into numbered layers. Strict FBX 6 reads check each element's
// arrays against its geometry and empty (never drop) an element that does not fit, so
// nothing later indexes past an element's arrays.

#include <cstdint>

namespace vuvuvu {

enum class FbxLayerMappingMode : int32_t;
enum class FbxLayerReferenceMode : int32_t;
class FbxFieldFile;
class FbxGeometryBase;
class FbxLayerChannel;
class FbxLayerChannelArray;
class FbxObject;
struct FbxLegacySectionContext;

// ---- checks (strict FBX 6 reads)
// The number of items the element's direct array must hold on the geometry: its own
// count when reached through indices ("Index" or "IndexToDirect"), else the count its
// mapping expects; -1 for a null or non-geometry owner or a null element.
int32_t LegacyLayerElementIndexBound(const FbxObject* geometry, const FbxLayerChannel* element);
// The same rule for modes given explicitly (user-data columns): the count itself when
// indexed to direct or mapped to none or all-same.
int32_t LegacyLayerElementIndexBoundForModes(const FbxObject* geometry, int32_t count,
                                             FbxLayerMappingMode mapping, FbxLayerReferenceMode reference);
// The named field into the index array with the count and range checks of the check
// kind (1 to 14); the items read, or 0 when absent, refused or emptied.
int32_t ReadLegacyLayerElementIndexArray(const FbxLegacySectionContext& context, const char* field,
                                         FbxLayerChannelArray& indexArray, FbxObject* geometry,
                                         FbxLayerChannel* element, int32_t kind);
// The same read without checks; the value count, 0 when absent.
int32_t ReadLegacyIntArrayField(FbxFieldFile& file, const char* field, FbxLayerChannelArray& indexArray);

// ---- names
int32_t LegacyMappingModeFromNameV6(const char* name);
// As FBX 6 but "ByEdge" is unknown (0).
int32_t LegacyMappingModeFromNameV5(const char* name);
int32_t LegacyReferenceModeFromName(const char* name);

// ---- reads, on the geometry's block. FBX 5 (later layout) knows six kinds, checks
// nothing and sets no status. Both true.
bool ReadLegacyGeometryLayers(const FbxLegacySectionContext& context, FbxGeometryBase& geometry, bool fbx5);

}  // namespace vuvuvu
