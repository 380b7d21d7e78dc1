/*
 * Describes how each kind of layer element is stored in FBX 5, 6 and 7 files and puts finished
 * elements into their geometry layers. The rows of the table hold field names, value types,
 * messages, the formats that read the kind, and functions to create and place an element.
 * FbxPlaceLayerElement takes the type name and index a layer gives, finds the row by its block
 * name and picks the element from lists that must be filled beforehand. User data, textures and UV
 * sets have no block name in the table and are matched separately.
 */
#include "vuvuvu/fileio/records/internal/FbxLayerKindTable.h"

#include <cstring>

#include "vuvuvu/fileio/records/internal/FbxLayerElementChecks.h"
#include "vuvuvu/geometry/FbxGeometryBase.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"

namespace vuvuvu {
namespace {

// Wraps a typed Create function so that all rows can hold the same kind of function pointer. The
// function is a template argument, so each wrapper is a function of its own with nothing to store.
template <typename T, T* (*Create)(FbxLayerChannelOwner*, const char*)>
FbxLayerChannel* MakeUnnamed(FbxLayerChannelOwner* owner) {
    return Create(owner, "");
}

// The cast is unchecked: the element has to be of type T. Each row of the table therefore names
// the same T for creating and placing, and an element must only be placed through the row of its
// own kind.
template <typename T, void (FbxGeometryLayer::*Set)(T*)>
void PlaceIn(FbxGeometryLayer& layer, FbxLayerChannel* element) {
    (layer.*Set)(static_cast<T*>(element));
}

using Values = FbxLayerValues;
// The formats are single bits joined into a mask, which FbxPlaceLayerElement tests against the
// format being read.
constexpr uint8_t kAll = eLayerFbx7 | eLayerFbx6 | eLayerFbx5;
// For kinds that FBX 5 does not read: a layer there that names such a block gets nothing from it.
constexpr uint8_t kNot5 = eLayerFbx7 | eLayerFbx6;

// One row for each kind with a block name of its own. The initialisers go by position, so a new
// field in FbxLayerKindRow means a change to every row and to the two single rows below. Names do
// not always follow a pattern: the index field of the colours is ColorIndex, while their count
// message says VertexColor. The two crease kinds share one element class and differ in their names
// and in the layer setter.
const FbxLayerKindRow kRows[] = {
    {FbxLayerKind::eMaterial, "LayerElementMaterial", "Materials", Values::eMaterials, 1, false, true,
     nullptr, nullptr, false, false, kAll, nullptr, nullptr,
     MakeUnnamed<FbxLayerChannelMaterial, &FbxLayerChannelMaterial::CreateMaterial>,
     PlaceIn<FbxLayerChannelMaterial, &FbxGeometryLayer::SetMaterialChannel>},
    {FbxLayerKind::eNormal, "LayerElementNormal", "Normals", Values::eVectors, 3, false, true, "NormalsIndex",
     "[LayerElement] Bad number of elements in array (Normals)", false, true, kAll, "NormalsW",
     "[LayerElement] Bad number of elements in array (NormalsW)",
     MakeUnnamed<FbxLayerChannelNormal, &FbxLayerChannelNormal::CreateNormal>,
     PlaceIn<FbxLayerChannelNormal, &FbxGeometryLayer::SetNormalChannel>},
    {FbxLayerKind::eBinormal, "LayerElementBinormal", "Binormals", Values::eVectors, 3, false, true,
     "BinormalsIndex", "[LayerElement] Bad number of elements in array (Binormals)", false, true, kNot5,
     "BinormalsW", "[LayerElement] Bad number of elements in array (BinormalsW)",
     MakeUnnamed<FbxLayerChannelNormal, &FbxLayerChannelNormal::CreateBinormal>,
     PlaceIn<FbxLayerChannelNormal, &FbxGeometryLayer::SetBinormalChannel>},
    {FbxLayerKind::eTangent, "LayerElementTangent", "Tangents", Values::eVectors, 3, false, true,
     "TangentsIndex", "[LayerElement] Bad number of elements in array (Tangents)", false, true, kNot5,
     "TangentsW", "[LayerElement] Bad number of elements in array (TangentsW)",
     MakeUnnamed<FbxLayerChannelNormal, &FbxLayerChannelNormal::CreateTangent>,
     PlaceIn<FbxLayerChannelNormal, &FbxGeometryLayer::SetTangentChannel>},
    {FbxLayerKind::eVertexColor, "LayerElementColor", "Colors", Values::eVectors, 4, false, true,
     "ColorIndex", "[LayerElement] Bad number of elements in array (VertexColor)", false, true, kAll, nullptr,
     nullptr, MakeUnnamed<FbxLayerChannelVertexColor, &FbxLayerChannelVertexColor::CreateVertexColor>,
     PlaceIn<FbxLayerChannelVertexColor, &FbxGeometryLayer::SetVertexColorChannel>},
    {FbxLayerKind::ePolygonGroup, "LayerElementPolygonGroup", "PolygonGroup", Values::ePolygonGroups, 1,
     false, true, nullptr, nullptr, false, true, kAll, nullptr, nullptr,
     MakeUnnamed<FbxLayerChannelPolygonGroup, &FbxLayerChannelPolygonGroup::CreatePolygonGroup>,
     PlaceIn<FbxLayerChannelPolygonGroup, &FbxGeometryLayer::SetPolygonGroupChannel>},
    {FbxLayerKind::eSmoothing, "LayerElementSmoothing", "Smoothing", Values::eSmoothing, 1, false, false,
     nullptr, "[LayerElement] Bad number of elements in array (Smoothing)", true, true, kNot5, nullptr,
     nullptr, MakeUnnamed<FbxLayerChannelSmoothing, &FbxLayerChannelSmoothing::CreateSmoothing>,
     PlaceIn<FbxLayerChannelSmoothing, &FbxGeometryLayer::SetSmoothingChannel>},
    {FbxLayerKind::eVisibility, "LayerElementVisibility", "Visibility", Values::eBools, 1, false, true,
     nullptr, "[LayerElement] Bad number of elements in array (Visibility)", true, true, kNot5, nullptr,
     nullptr, MakeUnnamed<FbxLayerChannelVisibility, &FbxLayerChannelVisibility::CreateVisibility>,
     PlaceIn<FbxLayerChannelVisibility, &FbxGeometryLayer::SetVisibilityChannel>},
    {FbxLayerKind::eEdgeCrease, "LayerElementEdgeCrease", "EdgeCrease", Values::eDoubles, 1, true, false,
     nullptr, "[LayerElement] Bad number of elements in array (Crease)", true, true, kNot5, nullptr, nullptr,
     MakeUnnamed<FbxLayerChannelCrease, &FbxLayerChannelCrease::CreateCrease>,
     PlaceIn<FbxLayerChannelCrease, &FbxGeometryLayer::SetEdgeCreaseChannel>},
    {FbxLayerKind::eVertexCrease, "LayerElementVertexCrease", "VertexCrease", Values::eDoubles, 1, true,
     false, nullptr, "[LayerElement] Bad number of elements in array (Crease)", true, true, kNot5, nullptr,
     nullptr, MakeUnnamed<FbxLayerChannelCrease, &FbxLayerChannelCrease::CreateCrease>,
     PlaceIn<FbxLayerChannelCrease, &FbxGeometryLayer::SetVertexCreaseChannel>},
    {FbxLayerKind::eHole, "LayerElementHole", "Hole", Values::eBools, 1, true, false, nullptr,
     "[LayerElement] Bad number of elements in array (Hole)", true, true, kNot5, nullptr, nullptr,
     MakeUnnamed<FbxLayerChannelHole, &FbxLayerChannelHole::CreateHole>,
     PlaceIn<FbxLayerChannelHole, &FbxGeometryLayer::SetHoleChannel>},
};

// Kept out of kRows because it has no block name, and the search by name compares every row's
// block with strcmp. It has no place function either: UV sets go into a layer by texture kind,
// through SetUVSet.
const FbxLayerKindRow kUVRow = {FbxLayerKind::eUV,
                                nullptr,
                                "UV",
                                Values::eVectors,
                                2,
                                false,
                                true,
                                "UVIndex",
                                "[LayerElement] Bad number of elements in array (UV)",
                                false,
                                false,
                                kAll,
                                nullptr,
                                nullptr,
                                MakeUnnamed<FbxLayerChannelUV, &FbxLayerChannelUV::CreateUV>,
                                nullptr};

// FBX 7 files keep no texture elements: their layers only name them.
const FbxLayerKindRow kTextureRow = {
    kLayerCheckTexture,
    nullptr,
    nullptr,
    Values::eTextures,
    1,
    false,
    true,
    "TextureId",
    nullptr,
    false,
    false,
    eLayerFbx6 | eLayerFbx5,
    nullptr,
    nullptr,
    MakeUnnamed<FbxLayerChannelTexture, &FbxLayerChannelTexture::CreateTexture>,
    nullptr};

// A new element of the kind standing for the whole geometry.
template <typename T>
T* AllSameDirect(T* element) {
    // One value then serves every part of the geometry and no index array is needed.
    element->SetMappingMode(FbxLayerMappingMode::eAllSame);
    element->SetReferenceMode(FbxLayerReferenceMode::eDirect);
    return element;
}

}  // namespace

// The span refers to a constant table with static lifetime, so callers may keep it.
std::span<const FbxLayerKindRow> FbxLayerKindRows() {
    return kRows;
}

const FbxLayerKindRow& FbxLayerUVRow() {
    return kUVRow;
}

const FbxLayerKindRow& FbxLayerTextureRow() {
    return kTextureRow;
}

// Returns null for a name without a row, such as LayerElementUserData or a texture name, which
// tells FbxPlaceLayerElement to go on to its other cases. The match is exact and case-sensitive.
const FbxLayerKindRow* FbxLayerKindRowOfBlock(const char* block) {
    for (const FbxLayerKindRow& row : kRows)
        if (std::strcmp(row.block, block) == 0) return &row;
    return nullptr;
}

bool FbxLayerFormatReadsUserData(FbxLayerFormat format) {
    return format != eLayerFbx5;
}

// The last kind is included in the range. For FBX 5 it equals the first one, so only diffuse
// textures and their UV set are looked at.
int32_t FbxLayerFormatLastTextureKind(FbxLayerFormat format) {
    return format == eLayerFbx5 ? FbxLayerKind::eDiffuseTexture : FbxLayerKind::eLastTexture;
}

// Puts element number t of the given type into the layer. The lists are indexed by kind for plain
// elements and by texture slot for textures and UV sets. A type that matches nothing leaves the
// layer unchanged.
void FbxPlaceLayerElement(FbxGeometryBase& geometry, FbxGeometryLayer& layer, const char* type, int32_t t,
                          const FbxLayerElementLists& lists, FbxLayerFormat format) {
    if (const FbxLayerKindRow* row = FbxLayerKindRowOfBlock(type)) {
        // A known block that this format does not read ends the search here; LayerElementSmoothing
        // in an FBX 5 file is an example.
        if (!(row->readBy & format)) return;
        const FbxDynArray<FbxLayerChannel*>& list = lists.plain[row->kind];
        // With two elements in the list, t may be 0 or 1. A null entry is skipped, and a larger t
        // places nothing, except for the material case below.
        if (t < list.Count()) {
            if (list[t]) row->place(layer, list[t]);
        } else if (row->kind == FbxLayerKind::eMaterial && t == 0) {
            // A layer that names material 0 while the list is empty still gets a material element,
            // one that covers the whole geometry. For t of 1 or more no substitute is made.
            layer.SetMaterialChannel(AllSameDirect(FbxLayerChannelMaterial::CreateMaterial(&geometry, "")));
        }
        return;
    }
    if (std::strcmp(type, "LayerElementUserData") == 0) {
        const FbxDynArray<FbxLayerChannel*>& list = lists.plain[FbxLayerKind::eUserData];
        // No substitute is made here: the format, the range and the entry must all be good.
        if (FbxLayerFormatReadsUserData(format) && t < list.Count() && list[t])
            layer.SetUserDataChannel(static_cast<FbxLayerChannelUserData*>(list[t]));
        return;
    }
    const int32_t lastKind = FbxLayerFormatLastTextureKind(format);
    for (int32_t k = FbxLayerKind::eDiffuseTexture; k <= lastKind; ++k) {
        // Slots count from the diffuse kind, so diffuse is slot 0 in both lists.textures and
        // lists.uvSets.
        const int32_t slot = k - FbxLayerKind::eDiffuseTexture;
        if (std::strcmp(type, FbxLayerKind::TextureElementName(k)) == 0) {
            const FbxDynArray<FbxLayerChannel*>& list = lists.textures[slot];
            if (t < list.Count()) {
                // Unlike with the plain kinds, the entry is handed to the layer as it is, even if
                // null.
                layer.SetTextureChannel(k, static_cast<FbxLayerChannelTexture*>(list[t]));
            } else if (t == 0) {
                // As with materials, a reference to texture 0 in an empty list gets a new element
                // for the whole geometry.
                layer.SetTextureChannel(k,
                                        AllSameDirect(FbxLayerChannelTexture::CreateTexture(&geometry, "")));
            }
            return;
        }
        if (std::strcmp(type, FbxLayerKind::UVSetName(k)) == 0) {
            const FbxDynArray<FbxLayerChannel*>& list = lists.uvSets[slot];
            // A UV set out of range is left out, as there are no coordinates that could stand in
            // for it.
            if (t < list.Count()) layer.SetUVSet(static_cast<FbxLayerChannelUV*>(list[t]), k);
            return;
        }
    }
}

}  // namespace vuvuvu
