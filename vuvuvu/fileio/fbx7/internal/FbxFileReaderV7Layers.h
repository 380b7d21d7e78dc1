#pragma once
// The layer elements of an FBX 7 geometry block, read kind by kind from the kind
// table (FbxLayerKindTable.h); FbxFileReaderV7::ReadGeometryLayers reads them all and
// places them. Each reads on the record or block its comment names.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/fileio/fbx7/internal/FbxV7SectionContext.h"

namespace vuvuvu {

class FbxGeometryBase;
class FbxLayerChannel;
struct FbxLayerKindRow;

// On an open element record; the element, emptied when its block cannot be read.
FbxLayerChannel* FbxV7ReadLayerElement(const FbxV7SectionContext& context, FbxGeometryBase& geometry,
                                       const FbxLayerKindRow& row);
// Every record of the block name in the current block, in file order, into the list.
void FbxV7ReadLayerElements(const FbxV7SectionContext& context, FbxGeometryBase& geometry,
                            const FbxLayerKindRow& row, const char* block,
                            FbxDynArray<FbxLayerChannel*>& list);
// Every "LayerElementUserData" record; a block that cannot be entered appends null.
void FbxV7ReadLayerElementUserData(const FbxV7SectionContext& context, FbxGeometryBase& geometry,
                                   FbxDynArray<FbxLayerChannel*>& list);
// In an entered "LayerElementUserData" block.
void FbxV7ReadUserDataElement(const FbxV7SectionContext& context, FbxGeometryBase& geometry,
                              FbxDynArray<FbxLayerChannel*>& list);
// The w of each of the element's first itemCount vectors from the record; a count that
// differs sets the text as the status.
void FbxV7ReadLayerElementW(const FbxV7SectionContext& context, FbxLayerChannel& element, const char* record,
                            const char* text, int32_t itemCount);

}  // namespace vuvuvu
