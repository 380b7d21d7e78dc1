// Layer elements of FBX 6 and FBX 5 geometries, read kind by kind from a table. The
// values of each element decode straight into its own arrays, each sized once from
// the values the field holds.

#include "vuvuvu/fileio/legacy/FbxLegacyLayerElements.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/legacy/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/FbxLegacyMaterialSections.h"
#include "vuvuvu/fileio/legacy/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/records/FbxLayerElementChecks.h"
#include "vuvuvu/fileio/records/FbxLegacyRecordReads.h"
#include "vuvuvu/fileio/records/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"

namespace vuvuvu {
namespace {

enum class Values : uint8_t { eNone, eVectors, eSmoothing, eNumbers, eMaterials, eTextures };
enum class IndexRead : uint8_t { eNever, eWhenIndexed, eAlways };

struct ElementRow {
    int32_t kind;
    const char* block;
    const char* data;
    Values values;
    int32_t width;
    bool nameAlways;  // else from Version 101 on
    bool referenceParsed;
    IndexRead indexRead;
    const char* indexField;
    const char* countText;  // null: no direct-array check
    bool checkAbsent;       // a missing data field counts as 0 items
    bool FbxLegacyReadOptions::*option;
    bool fbx5;  // FBX 5 reads this kind too
    FbxLayerChannel* (*create)(FbxLayerChannelOwner* owner);
    void (*place)(FbxGeometryLayer& layer, FbxLayerChannel* element);
};

template <typename T, T* (*Create)(FbxLayerChannelOwner*, const char*)>
FbxLayerChannel* MakeUnnamed(FbxLayerChannelOwner* owner) {
    return Create(owner, "");
}

template <typename T, void (FbxGeometryLayer::*Set)(T*)>
void PlaceIn(FbxGeometryLayer& layer, FbxLayerChannel* element) {
    (layer.*Set)(static_cast<T*>(element));
}

// In reading order; user data is read after smoothing, textures and UV sets after all.
const ElementRow kRows[] = {
    {FbxLayerKind::eMaterial, "LayerElementMaterial", "Materials", Values::eMaterials, 1, false, true,
     IndexRead::eNever, nullptr, nullptr, false, nullptr, true,
     MakeUnnamed<FbxLayerChannelMaterial, &FbxLayerChannelMaterial::CreateMaterial>,
     PlaceIn<FbxLayerChannelMaterial, &FbxGeometryLayer::SetMaterialChannel>},
    {FbxLayerKind::eNormal, "LayerElementNormal", "Normals", Values::eVectors, 3, false, true,
     IndexRead::eWhenIndexed, "NormalsIndex", "[LayerElement] Bad number of elements in array (Normals)",
     false, &FbxLegacyReadOptions::normal, true,
     MakeUnnamed<FbxLayerChannelNormal, &FbxLayerChannelNormal::CreateNormal>,
     PlaceIn<FbxLayerChannelNormal, &FbxGeometryLayer::SetNormalChannel>},
    {FbxLayerKind::eBinormal, "LayerElementBinormal", "Binormals", Values::eVectors, 3, false, true,
     IndexRead::eWhenIndexed, "BinormalsIndex", "[LayerElement] Bad number of elements in array (Binormals)",
     false, &FbxLegacyReadOptions::binormal, false,
     MakeUnnamed<FbxLayerChannelNormal, &FbxLayerChannelNormal::CreateBinormal>,
     PlaceIn<FbxLayerChannelNormal, &FbxGeometryLayer::SetBinormalChannel>},
    {FbxLayerKind::eTangent, "LayerElementTangent", "Tangents", Values::eVectors, 3, false, true,
     IndexRead::eWhenIndexed, "TangentsIndex", "[LayerElement] Bad number of elements in array (Tangents)",
     false, &FbxLegacyReadOptions::tangent, false,
     MakeUnnamed<FbxLayerChannelNormal, &FbxLayerChannelNormal::CreateTangent>,
     PlaceIn<FbxLayerChannelNormal, &FbxGeometryLayer::SetTangentChannel>},
    {FbxLayerKind::eVertexColor, "LayerElementColor", "Colors", Values::eVectors, 4, false, true,
     IndexRead::eWhenIndexed, "ColorIndex", "[LayerElement] Bad number of elements in array (VertexColor)",
     false, &FbxLegacyReadOptions::vertexColor, true,
     MakeUnnamed<FbxLayerChannelVertexColor, &FbxLayerChannelVertexColor::CreateVertexColor>,
     PlaceIn<FbxLayerChannelVertexColor, &FbxGeometryLayer::SetVertexColorChannel>},
    {FbxLayerKind::ePolygonGroup, "LayerElementPolygonGroup", nullptr, Values::eNone, 1, false, true,
     IndexRead::eAlways, "PolygonGroup", nullptr, false, &FbxLegacyReadOptions::polygroup, true,
     MakeUnnamed<FbxLayerChannelPolygonGroup, &FbxLayerChannelPolygonGroup::CreatePolygonGroup>,
     PlaceIn<FbxLayerChannelPolygonGroup, &FbxGeometryLayer::SetPolygonGroupChannel>},
    {FbxLayerKind::eSmoothing, "LayerElementSmoothing", "Smoothing", Values::eSmoothing, 1, false, false,
     IndexRead::eNever, nullptr, "[LayerElement] Bad number of elements in array (Smoothing)", true,
     &FbxLegacyReadOptions::smoothing, false,
     MakeUnnamed<FbxLayerChannelSmoothing, &FbxLayerChannelSmoothing::CreateSmoothing>,
     PlaceIn<FbxLayerChannelSmoothing, &FbxGeometryLayer::SetSmoothingChannel>},
    {FbxLayerKind::eVisibility, "LayerElementVisibility", "Visibility", Values::eNumbers, 1, false, true,
     IndexRead::eNever, nullptr, "[LayerElement] Bad number of elements in array (Visibility)", true,
     &FbxLegacyReadOptions::visibility, false,
     MakeUnnamed<FbxLayerChannelVisibility, &FbxLayerChannelVisibility::CreateVisibility>,
     PlaceIn<FbxLayerChannelVisibility, &FbxGeometryLayer::SetVisibilityChannel>},
    {FbxLayerKind::eEdgeCrease, "LayerElementEdgeCrease", "EdgeCrease", Values::eNumbers, 1, true, false,
     IndexRead::eNever, nullptr, "[LayerElement] Bad number of elements in array (Crease)", true,
     &FbxLegacyReadOptions::edgeCrease, false,
     MakeUnnamed<FbxLayerChannelCrease, &FbxLayerChannelCrease::CreateCrease>,
     PlaceIn<FbxLayerChannelCrease, &FbxGeometryLayer::SetEdgeCreaseChannel>},
    {FbxLayerKind::eVertexCrease, "LayerElementVertexCrease", "VertexCrease", Values::eNumbers, 1, true,
     false, IndexRead::eNever, nullptr, "[LayerElement] Bad number of elements in array (Crease)", true,
     &FbxLegacyReadOptions::vertexCrease, false,
     MakeUnnamed<FbxLayerChannelCrease, &FbxLayerChannelCrease::CreateCrease>,
     PlaceIn<FbxLayerChannelCrease, &FbxGeometryLayer::SetVertexCreaseChannel>},
    {FbxLayerKind::eHole, "LayerElementHole", "Hole", Values::eNumbers, 1, true, false, IndexRead::eNever,
     nullptr, "[LayerElement] Bad number of elements in array (Hole)", true, &FbxLegacyReadOptions::hole,
     false, MakeUnnamed<FbxLayerChannelHole, &FbxLayerChannelHole::CreateHole>,
     PlaceIn<FbxLayerChannelHole, &FbxGeometryLayer::SetHoleChannel>},
};

// The UV sets and texture elements of every texture kind; block names from the kind.
const ElementRow kUVRow = {FbxLayerKind::eUV,
                           nullptr,
                           "UV",
                           Values::eVectors,
                           2,
                           false,
                           true,
                           IndexRead::eWhenIndexed,
                           "UVIndex",
                           "[LayerElement] Bad number of elements in array (UV)",
                           false,
                           nullptr,
                           true,
                           MakeUnnamed<FbxLayerChannelUV, &FbxLayerChannelUV::CreateUV>,
                           nullptr};
const ElementRow kTextureRow = {kLayerCheckTexture,
                                nullptr,
                                nullptr,
                                Values::eTextures,
                                1,
                                false,
                                true,
                                IndexRead::eWhenIndexed,
                                "TextureId",
                                nullptr,
                                false,
                                nullptr,
                                true,
                                MakeUnnamed<FbxLayerChannelTexture, &FbxLayerChannelTexture::CreateTexture>,
                                nullptr};

const ElementRow* RowOfBlock(const char* type) {
    for (const ElementRow& row : kRows)
        if (std::strcmp(row.block, type) == 0) return &row;
    return nullptr;
}

bool IsIndexed(FbxLayerReferenceMode mode) {
    return mode != FbxLayerReferenceMode::eDirect;
}

const FbxGeometryBase* AsGeometry(const FbxObject* object) {
    return dynamic_cast<const FbxGeometry*>(object);
}

struct ElementLists {
    // By kind number; the UV sets and texture elements of texture kind k at k - 14. A
    // user-data entry may be null: a block that could not be entered.
    FbxDynArray<FbxLayerChannel*> plain[FbxLayerKind::kPlainCount + 1];
    FbxDynArray<FbxLayerChannel*> uvSets[FbxLayerKind::kTextureCount];
    FbxDynArray<FbxLayerChannel*> textures[FbxLayerKind::kTextureCount];
};

// The items of the open data field into the element's direct array, sized once.
int32_t ReadDirectItems(FbxFieldFile& file, FbxLayerChannelArray& array, int32_t width) {
    const FbxValueType type = array.GetValueType();
    const int32_t items = LegacyNumberCount(file) / width;
    if (items <= 0 || !array.ReallocItems(items, /*noZero=*/true) || !array.AcquireWrite()) {
        array.ReallocItems(0);
        return 0;
    }
    void* storage = nullptr;
    array.ItemAddressLocked(0, storage);
    switch (type) {
        case FbxValueType::Vector4:
            LegacyReadVectors(file, static_cast<double*>(storage), items, width, 4, 0.0);
            break;
        case FbxValueType::Vector2:
            LegacyReadVectors(file, static_cast<double*>(storage), items, width, 2, 0.0);
            break;
        case FbxValueType::Number:
            LegacyReadDoubles(file, static_cast<double*>(storage), items);
            break;
        case FbxValueType::Integer:
            LegacyReadInts(file, static_cast<int32_t*>(storage), items);
            break;
        case FbxValueType::Bool:
            LegacyReadBools(file, static_cast<bool*>(storage), items);
            break;
        default:
            std::memset(storage, 0, size_t(array.ItemSize()) * size_t(items));
            break;
    }
    array.ReleaseWrite();
    return items;
}

// Smoothing before Version 102 stored flags: any value but 0 reads as 1.
void FlattenSmoothing(FbxLayerChannelArray& array, int32_t items) {
    if (items <= 0 || !array.AcquireWrite()) return;
    void* storage = nullptr;
    array.ItemAddressLocked(0, storage);
    auto* values = static_cast<int32_t*>(storage);
    for (int32_t i = 0; values && i < items; ++i) values[i] = values[i] != 0 ? 1 : 0;
    array.ReleaseWrite();
}

void SetSingleIndex(FbxLayerChannel& element, int32_t value) {
    element.GetIndexArray().ReallocItems(0);
    element.GetIndexArray().Add(&value);
}

class LayerReader {
public:
    LayerReader(const FbxLegacySectionContext& context, FbxGeometryBase& geometry, bool fbx5)
        : mContext(context),
          mFile(context.file),
          mGeometry(geometry),
          mFbx5(fbx5),
          mStrict(context.strict && !fbx5) {}

    void ReadElements(const ElementRow& row, const char* block, FbxDynArray<FbxLayerChannel*>& list);
    void ReadUserDataElements(FbxDynArray<FbxLayerChannel*>& list);
    void ReadLayers(const ElementLists& lists);

private:
    // Null when the element is not to join its list.
    FbxLayerChannel* ReadElement(const ElementRow& row);
    void ReadMaterials(FbxLayerChannel& element);
    bool ReadTextureFields(FbxLayerChannel& element);
    void ReadUserDataElement(FbxDynArray<FbxLayerChannel*>& list);
    int32_t ReadIndices(const char* field, FbxLayerChannel& element, int32_t kind);
    void CheckDirectCount(FbxLayerChannel& element, const char* text, int32_t items);
    void Place(FbxGeometryLayer& layer, const char* type, int32_t t, const ElementLists& lists);

    const FbxLegacySectionContext& mContext;
    FbxFieldFile& mFile;
    FbxGeometryBase& mGeometry;
    bool mFbx5;
    bool mStrict;
};

int32_t LayerReader::ReadIndices(const char* field, FbxLayerChannel& element, int32_t kind) {
    if (mStrict)
        return ReadLegacyLayerElementIndexArray(mContext, field, element.GetIndexArray(), &mGeometry,
                                                &element, kind);
    return ReadLegacyIntArrayField(mFile, field, element.GetIndexArray());
}

void LayerReader::CheckDirectCount(FbxLayerChannel& element, const char* text, int32_t items) {
    if (!mStrict || !text) return;
    if (items == LegacyLayerElementIndexBound(&mGeometry, &element)) return;
    mContext.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", text);
    element.Clear();
}

void LayerReader::ReadMaterials(FbxLayerChannel& element) {
    if (!mFile.OpenReadField("Materials")) return;
    if (ReadLegacyIntArrayField(mFile, nullptr, element.GetIndexArray()) <= 0) {
        // An empty list still means one material for the whole geometry, unnamed.
        if (!mFbx5)
            mContext.status.SetCodeAndMessage(eFbxInvalidParameter, "%s",
                                              LayerElementCheckMessage(FbxLayerKind::eMaterial, false));
        element.SetMappingMode(FbxLayerMappingMode::eAllSame);
        element.SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
        SetSingleIndex(element, -1);
    }
    mFile.CloseReadField();
}

bool LayerReader::ReadTextureFields(FbxLayerChannel& element) {
    auto& texture = static_cast<FbxLayerChannelTexture&>(element);
    const char* blend = mFile.ReadStringField("BlendMode", "");
    texture.SetBlendMode(mFbx5 ? LegacyBlendModeFromNameV5(blend) : LegacyBlendModeFromNameV6(blend));
    // Without the field the alpha is 0, not the 1 a new element starts with.
    texture.SetAlpha(std::clamp(ReadStoredNumberField(mFile, "TextureAlpha", 0.0), 0.0, 1.0));
    if (!IsIndexed(element.GetReferenceMode())) return false;
    return ReadIndices("TextureId", element, kLayerCheckTexture) > 0;
}

FbxLayerChannel* LayerReader::ReadElement(const ElementRow& row) {
    FbxLayerChannel* element = row.create(&mGeometry);
    if (!element) return nullptr;
    ReadStoredInt32(mFile);
    if (!mFile.EnterReadBlock()) return row.values == Values::eTextures ? nullptr : element;
    const int32_t version = ReadStoredIntField(mFile, "Version", 0);
    if (row.nameAlways || version > 100)
        element->SetName(RemoveNameSpacePrefix(mFile.ReadStringField("Name", "")));
    const char* mapping = mFile.ReadStringField("MappingInformationType", "");
    element->SetMappingMode(FbxLayerMappingMode(mFbx5 ? LegacyMappingModeFromNameV5(mapping)
                                                      : LegacyMappingModeFromNameV6(mapping)));
    const char* reference = mFile.ReadStringField("ReferenceInformationType", "");
    if (row.referenceParsed)
        element->SetReferenceMode(FbxLayerReferenceMode(LegacyReferenceModeFromName(reference)));

    bool keep = true;
    if (row.values == Values::eMaterials) {
        ReadMaterials(*element);
    } else if (row.values == Values::eTextures) {
        keep = ReadTextureFields(*element);
    } else if (row.data) {
        const bool present = mFile.OpenReadField(row.data);
        int32_t items = 0;
        if (present) {
            items = ReadDirectItems(mFile, element->GetDirectArray(), row.width);
            if (row.values == Values::eSmoothing && version < 102)
                FlattenSmoothing(element->GetDirectArray(), items);
            mFile.CloseReadField();
        }
        if (present || row.checkAbsent) CheckDirectCount(*element, row.countText, items);
    }
    const bool indexed = row.indexRead == IndexRead::eAlways ||
                         (row.indexRead == IndexRead::eWhenIndexed && IsIndexed(element->GetReferenceMode()));
    if (row.values != Values::eTextures && indexed) ReadIndices(row.indexField, *element, row.kind);
    mFile.LeaveReadBlock();
    return keep ? element : nullptr;
}

void LayerReader::ReadElements(const ElementRow& row, const char* block,
                               FbxDynArray<FbxLayerChannel*>& list) {
    const int32_t count = mFile.CountFields(block);
    for (int32_t r = 0; r < count; ++r) {
        if (!mFile.OpenReadFieldAt(block, r)) continue;
        FbxLayerChannel* element = ReadElement(row);
        mFile.CloseReadField();
        if (element) list.Append(element);
    }
}

void LayerReader::ReadUserDataElements(FbxDynArray<FbxLayerChannel*>& list) {
    const int32_t count = mFile.CountFields("LayerElementUserData");
    for (int32_t r = 0; r < count; ++r) {
        if (!mFile.OpenReadFieldAt("LayerElementUserData", r)) continue;
        ReadStoredInt32(mFile);
        if (mFile.EnterReadBlock()) {
            ReadUserDataElement(list);
            mFile.LeaveReadBlock();
        } else {
            list.Append(nullptr);
        }
        mFile.CloseReadField();
    }
}

void LayerReader::ReadUserDataElement(FbxDynArray<FbxLayerChannel*>& list) {
    const int32_t columns = mFile.CountFields("UserDataArray");
    FbxLayerChannelUserData* element = CreateUserDataElement(mFile, mGeometry);
    if (!element) return;
    if (ReadStoredIntField(mFile, "Version", 0) > 100)
        element->SetName(RemoveNameSpacePrefix(mFile.ReadStringField("Name", "")));
    element->SetMappingMode(FbxLayerMappingMode(
        LegacyMappingModeFromNameV6(mFile.ReadStringField("MappingInformationType", ""))));
    element->SetReferenceMode(FbxLayerReferenceMode(
        LegacyReferenceModeFromName(mFile.ReadStringField("ReferenceInformationType", ""))));
    for (int32_t c = 0; c < columns; ++c) {
        if (!mFile.OpenReadFieldAt("UserDataArray", c)) continue;
        if (!mFile.EnterReadBlock()) {
            mFile.CloseReadField();
            continue;
        }
        FbxLayerChannelArray* column = element->GetColumnArray(c);
        if (mFile.OpenReadField("UserData")) {
            int32_t n = LegacyNumberCount(mFile);
            if (mStrict && column &&
                n != LegacyLayerElementIndexBoundForModes(&mGeometry, n, element->GetMappingMode(),
                                                          element->GetReferenceMode())) {
                mContext.status.SetCodeAndMessage(eFbxInvalidParameter, "%s",
                                                  LayerElementCheckMessage(FbxLayerKind::eUserData, true));
                n = 0;
            }
            // Every column takes the length of the one read last.
            for (int32_t k = 0; k < element->GetColumnCount(); ++k)
                if (FbxLayerChannelArray* other = element->GetColumnArray(k)) other->ReallocItems(n);
            if (column && n > 0 && column->AcquireWrite()) {
                void* storage = nullptr;
                column->ItemAddressLocked(0, storage);
                switch (column->GetValueType()) {
                    case FbxValueType::Bool:
                        LegacyReadBools(mFile, static_cast<bool*>(storage), n);
                        break;
                    case FbxValueType::Integer:
                        LegacyReadInts(mFile, static_cast<int32_t*>(storage), n);
                        break;
                    case FbxValueType::Float: {
                        FbxDynArray<double> values;
                        if (values.Resize(n)) {
                            LegacyReadDoubles(mFile, values.Data(), n);
                            auto* floats = static_cast<float*>(storage);
                            for (int32_t i = 0; i < n; ++i) floats[i] = static_cast<float>(values[i]);
                        }
                        break;
                    }
                    default:
                        LegacyReadDoubles(mFile, static_cast<double*>(storage), n);
                        break;
                }
                column->ReleaseWrite();
            }
            mFile.CloseReadField();
        }
        mFile.LeaveReadBlock();
        mFile.CloseReadField();
    }
    if (IsIndexed(element->GetReferenceMode()))
        ReadIndices("UserDataIndex", *element, FbxLayerKind::eUserData);
    list.Append(element);
}

void LayerReader::Place(FbxGeometryLayer& layer, const char* type, int32_t t, const ElementLists& lists) {
    if (const ElementRow* row = RowOfBlock(type)) {
        if (mFbx5 && !row->fbx5) return;
        const FbxDynArray<FbxLayerChannel*>& list = lists.plain[row->kind];
        if (t < list.Count()) {
            if (list[t]) row->place(layer, list[t]);
        } else if (row->kind == FbxLayerKind::eMaterial && t == 0) {
            FbxLayerChannelMaterial* material = FbxLayerChannelMaterial::CreateMaterial(&mGeometry, "");
            material->SetMappingMode(FbxLayerMappingMode::eAllSame);
            material->SetReferenceMode(FbxLayerReferenceMode::eDirect);
            layer.SetMaterialChannel(material);
        }
        return;
    }
    if (!mFbx5 && std::strcmp(type, "LayerElementUserData") == 0) {
        const FbxDynArray<FbxLayerChannel*>& list = lists.plain[FbxLayerKind::eUserData];
        if (t < list.Count() && list[t])
            layer.SetUserDataChannel(static_cast<FbxLayerChannelUserData*>(list[t]));
        return;
    }
    const int32_t lastKind = mFbx5 ? FbxLayerKind::eDiffuseTexture : FbxLayerKind::eLastTexture;
    for (int32_t k = FbxLayerKind::eDiffuseTexture; k <= lastKind; ++k) {
        const int32_t slot = k - FbxLayerKind::eDiffuseTexture;
        if (std::strcmp(type, FbxLayerKind::TextureElementName(k)) == 0) {
            const FbxDynArray<FbxLayerChannel*>& list = lists.textures[slot];
            if (t < list.Count()) {
                layer.SetTextureChannel(k, static_cast<FbxLayerChannelTexture*>(list[t]));
            } else if (t == 0) {
                FbxLayerChannelTexture* texture = FbxLayerChannelTexture::CreateTexture(&mGeometry, "");
                texture->SetMappingMode(FbxLayerMappingMode::eAllSame);
                texture->SetReferenceMode(FbxLayerReferenceMode::eDirect);
                layer.SetTextureChannel(k, texture);
            }
            return;
        }
        if (std::strcmp(type, FbxLayerKind::UVSetName(k)) == 0) {
            const FbxDynArray<FbxLayerChannel*>& list = lists.uvSets[slot];
            if (t < list.Count()) layer.SetUVSet(static_cast<FbxLayerChannelUV*>(list[t]), k);
            return;
        }
    }
}

void LayerReader::ReadLayers(const ElementLists& lists) {
    ReadLayerPlacements(mFile, mGeometry, [&](FbxGeometryLayer& layer, const char* type, int32_t t) {
        Place(layer, type, t, lists);
    });
}

int32_t MappingFromName(const char* name, bool byEdge) {
    static const char* const kNames[] = {"ByVertice", "ByPolygonVertex", "ByPolygon", "ByEdge", "AllSame"};
    for (int32_t i = 0; name && i < 5; ++i) {
        if (std::strcmp(name, kNames[i]) == 0) return i == 3 && !byEdge ? 0 : i + 1;
    }
    return 0;
}

}  // namespace

int32_t LegacyMappingModeFromNameV6(const char* name) {
    return MappingFromName(name, true);
}

int32_t LegacyMappingModeFromNameV5(const char* name) {
    return MappingFromName(name, false);
}

int32_t LegacyReferenceModeFromName(const char* name) {
    return int32_t(FbxLayerChannel::ReferenceModeFromWord(name));
}

int32_t LegacyLayerElementIndexBound(const FbxObject* geometry, const FbxLayerChannel* element) {
    const FbxGeometryBase* owner = AsGeometry(geometry);
    if (!owner || !element) return -1;
    auto& channel = const_cast<FbxLayerChannel&>(*element);
    // "Index" reaches its values through the index array as "IndexToDirect" does.
    if (IsIndexed(element->GetReferenceMode())) return channel.GetDirectArray().GetCount();
    return FbxSceneValidator::ExpectedElementCount(owner, element->GetMappingMode());
}

int32_t LegacyLayerElementIndexBoundForModes(const FbxObject* geometry, int32_t count,
                                             FbxLayerMappingMode mapping, FbxLayerReferenceMode reference) {
    const FbxGeometryBase* owner = AsGeometry(geometry);
    if (!owner) return -1;
    if (reference == FbxLayerReferenceMode::eIndexToDirect || mapping == FbxLayerMappingMode::eNone ||
        mapping == FbxLayerMappingMode::eAllSame)
        return count;
    return FbxSceneValidator::ExpectedElementCount(owner, mapping);
}

int32_t ReadLegacyLayerElementIndexArray(const FbxLegacySectionContext& context, const char* field,
                                         FbxLayerChannelArray& indexArray, FbxObject* geometry,
                                         FbxLayerChannel* element, int32_t kind) {
    const FbxGeometryBase* owner = AsGeometry(geometry);
    if (!owner || !element) return 0;
    const FbxLayerMappingMode mapping = element->GetMappingMode();
    const int32_t expected = FbxSceneValidator::ExpectedElementCount(owner, mapping);
    const bool perCorner = mapping == FbxLayerMappingMode::eByPolygonVertex ||
                           mapping == FbxLayerMappingMode::eByPolygon ||
                           mapping == FbxLayerMappingMode::eByEdge;
    // -1 (no item) is allowed only where an item may be missing.
    const int32_t lower = perCorner ? -2 : -1;
    int32_t upper = expected;
    if (kind == kLayerCheckTexture) {
        if (mapping == FbxLayerMappingMode::eAllSame) upper = INT32_MAX;
    } else if (kind == FbxLayerKind::ePolygonGroup) {
        // Group numbers index nothing: an element without a direct array would
        // otherwise refuse every group.
        upper = INT32_MAX;
    } else if (IsIndexed(element->GetReferenceMode())) {
        upper = element->GetDirectArray().GetCount();
    }
    FbxFieldFile& file = context.file;
    if (!file.OpenReadField(field)) return 0;
    const int32_t count = ReadLegacyIntArrayField(file, nullptr, indexArray);
    file.CloseReadField();
    const bool mismatch = count != expected;
    if (mismatch)
        context.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", LayerElementCheckMessage(kind, true));
    bool refused = false;
    if (count > 0 && indexArray.AcquireWrite()) {
        void* storage = nullptr;
        indexArray.ItemAddressLocked(0, storage);
        const auto* indices = static_cast<const int32_t*>(storage);
        for (int32_t i = 0; indices && i < count && !refused; ++i)
            refused = indices[i] <= lower || indices[i] >= upper;
        indexArray.ReleaseWrite();
    }
    if (refused)
        context.status.SetCodeAndMessage(eFbxIndexOutOfRange, "%s", LayerElementCheckMessage(kind, false));
    if (refused || mismatch) {
        element->Clear();
        return 0;
    }
    return count;
}

int32_t ReadLegacyIntArrayField(FbxFieldFile& file, const char* field, FbxLayerChannelArray& indexArray) {
    // A null name reads the field already open.
    if (field && !file.OpenReadField(field)) return 0;
    const int32_t count = LegacyNumberCount(file);
    int32_t read = 0;
    if (count > 0 && indexArray.ReallocItems(count, /*noZero=*/true) && indexArray.AcquireWrite()) {
        void* storage = nullptr;
        indexArray.ItemAddressLocked(0, storage);
        if (storage) {
            LegacyReadInts(file, static_cast<int32_t*>(storage), count);
            read = count;
        }
        indexArray.ReleaseWrite();
    }
    if (read == 0) indexArray.ReallocItems(0);
    if (field) file.CloseReadField();
    return read;
}

bool ReadLegacyGeometryLayers(const FbxLegacySectionContext& context, FbxGeometryBase& geometry, bool fbx5) {
    LayerReader reader(context, geometry, fbx5);
    ElementLists lists;
    for (const ElementRow& row : kRows) {
        if (fbx5 && !row.fbx5) continue;
        if (!row.option || context.options.*row.option)
            reader.ReadElements(row, row.block, lists.plain[row.kind]);
        if (row.kind == FbxLayerKind::eSmoothing && !fbx5 && context.options.userData)
            reader.ReadUserDataElements(lists.plain[FbxLayerKind::eUserData]);
    }
    const int32_t lastKind = fbx5 ? FbxLayerKind::eDiffuseTexture : FbxLayerKind::eLastTexture;
    for (int32_t k = FbxLayerKind::eDiffuseTexture; k <= lastKind; ++k) {
        const int32_t slot = k - FbxLayerKind::eDiffuseTexture;
        reader.ReadElements(kTextureRow, FbxLayerKind::TextureElementName(k), lists.textures[slot]);
        reader.ReadElements(kUVRow, FbxLayerKind::UVSetName(k), lists.uvSets[slot]);
    }
    reader.ReadLayers(lists);
    return true;
}

}  // namespace vuvuvu
