#pragma once
// The kinds of layer element a geometry block holds, as every FBX generation stores
// them: one row per kind (its block, data and index records, how values become items,
// which formats read it), and the placement of read elements into the layers the
// "Layer" records name. Each reader decodes the values its own way; the kinds, their
// order and where an element goes are the same for all.

#include <cstdint>
#include <span>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"

namespace vuvuvu {

class FbxGeometryBase;
class FbxLayerChannel;
class FbxLayerChannelOwner;

// The formats whose readers read a kind, as flags of a row's `readBy`.
enum FbxLayerFormat : uint8_t {
    eLayerFbx7 = 1 << 0,
    eLayerFbx6 = 1 << 1,
    eLayerFbx5 = 1 << 2,
};

// How a kind's data record becomes items.
enum class FbxLayerValues : uint8_t {
    eVectors,    // doubles, `width` per item, into 4-double items or 2-double ones
    eSmoothing,  // int32 values from Version 102 on, flags before
    eDoubles,
    eBools,
    eMaterials,      // int32 values into the index array
    ePolygonGroups,  // the index record itself, named by `data`
    eTextures,       // blend mode, alpha and the "TextureId" index record
};

struct FbxLayerKindRow {
    int32_t kind;
    const char* block;  // null: named by the texture kind
    const char* data;
    FbxLayerValues values;
    int32_t width;
    bool nameAlways;  // else from Version 101 on
    bool referenceParsed;
    const char* indexRecord;  // read with reference Index or IndexToDirect
    const char* countText;    // null: no count check
    bool checkAbsent;         // a missing data record counts as 0 items
    bool switchable;          // the reader's option of the kind may leave it out
    uint8_t readBy;           // FbxLayerFormat flags
    // FBX 7 only: the w of each vector, read from Version 102 on, and its count message.
    const char* wRecord;
    const char* wText;
    FbxLayerChannel* (*create)(FbxLayerChannelOwner* owner);
    void (*place)(FbxGeometryLayer& layer, FbxLayerChannel* element);
};

// The kinds with a block of their own, in reading order; user data is read after
// smoothing, the texture elements and UV sets of the texture kinds after all.
std::span<const FbxLayerKindRow> FbxLayerKindRows();
// The UV sets and the texture elements of every texture kind; block names from the kind.
const FbxLayerKindRow& FbxLayerUVRow();
const FbxLayerKindRow& FbxLayerTextureRow();
// The row of a block name among FbxLayerKindRows(); null for any other name.
const FbxLayerKindRow* FbxLayerKindRowOfBlock(const char* block);

// Whether the format reads the user-data blocks, and the last texture kind whose
// elements and UV sets it reads (FBX 5 reads only the diffuse one).
bool FbxLayerFormatReadsUserData(FbxLayerFormat format);
int32_t FbxLayerFormatLastTextureKind(FbxLayerFormat format);

// The elements of one geometry by kind, in block order: the UV sets and texture
// elements of texture kind k at k - eDiffuseTexture. A user-data entry may be null: a
// block that could not be entered, which still takes its number.
struct FbxLayerElementLists {
    FbxDynArray<FbxLayerChannel*> plain[FbxLayerKind::kPlainCount + 1];
    FbxDynArray<FbxLayerChannel*> uvSets[FbxLayerKind::kTextureCount];
    FbxDynArray<FbxLayerChannel*> textures[FbxLayerKind::kTextureCount];
};

// Places element `t` of the block name `type` into the layer, for a "Layer" entry
// (ReadLayerPlacements). A material or texture entry 0 that names no element read
// gets a new one, all-same and direct; kinds the format does not read place nothing.
void FbxPlaceLayerElement(FbxGeometryBase& geometry, FbxGeometryLayer& layer, const char* type, int32_t t,
                          const FbxLayerElementLists& lists, FbxLayerFormat format);

}  // namespace vuvuvu
