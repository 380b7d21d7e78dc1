// Geometry layers: every layer element of a geometry's block, kind by kind, and then
// the "Layer" records that place them. Values are decoded straight into the
// elements' own arrays, each sized once. An element whose values do not fit its
// geometry is emptied, never left to be read past its end.

#include <cstring>

#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/FbxLegacyRecordReads.h"
#include "vuvuvu/fileio/records/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxGeometryBase.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {
namespace {

constexpr char kMaterialsMissing[] =
    "[LayerElement] Bad value in array (Materials) would cause an out of bounds access";
constexpr char kUserDataCount[] = "[LayerElement] Bad number of elements in array (UserData)";

}  // namespace

// Named, so that the kind table's rows may hold it.
namespace layer_kind_detail {

// How a kind's data record becomes items.
enum class LayerValues : uint8_t {
    eVectors,    // doubles, `width` per item, into 4-double items (w = 1.0) or 2-double ones
    eInts,       // int32 values
    eSmoothing,  // int32 values from Version 102 on, bytes (0 or 1) before
    eDoubles,
    eBools,
    eMaterials,      // int32 values into the index array
    ePolygonGroups,  // the index record itself
};

}  // namespace layer_kind_detail

using layer_kind_detail::LayerValues;

struct FbxLayerKindRow {
    int32_t kind;
    const char* block;
    const char* data;
    LayerValues values;
    int32_t width;
    bool nameAlways;  // else from Version 101 on
    bool referenceParsed;
    const char* wRecord;  // read from Version 102 on
    const char* wText;
    const char* indexRecord;  // read with reference Index or IndexToDirect
    const char* countText;    // null: no count check
    int32_t option;           // a ReadOption, -1 for none
    FbxLayerChannel* (*create)(FbxLayerChannelOwner* owner);
    void (*place)(FbxGeometryLayer& layer, FbxLayerChannel* element);
};

namespace {

template <typename T, T* (*Create)(FbxLayerChannelOwner*, const char*)>
FbxLayerChannel* MakeUnnamed(FbxLayerChannelOwner* owner) {
    return Create(owner, "");
}

template <typename T, void (FbxGeometryLayer::*Set)(T*)>
void PlaceIn(FbxGeometryLayer& layer, FbxLayerChannel* element) {
    (layer.*Set)(static_cast<T*>(element));
}

using Reader = FbxFileReaderV7;

// In reading order; the UV sets of kinds 14 to 30 follow, from the last row.
const FbxLayerKindRow kLayerKinds[] = {
    {FbxLayerKind::eMaterial, "LayerElementMaterial", "Materials", LayerValues::eMaterials, 1, false, true,
     nullptr, nullptr, nullptr, nullptr, -1,
     MakeUnnamed<FbxLayerChannelMaterial, &FbxLayerChannelMaterial::CreateMaterial>,
     PlaceIn<FbxLayerChannelMaterial, &FbxGeometryLayer::SetMaterialChannel>},
    {FbxLayerKind::eNormal, "LayerElementNormal", "Normals", LayerValues::eVectors, 3, false, true,
     "NormalsW", "[LayerElement] Bad number of elements in array (NormalsW)", "NormalsIndex",
     "[LayerElement] Bad number of elements in array (Normals)", Reader::eNormal,
     MakeUnnamed<FbxLayerChannelNormal, &FbxLayerChannelNormal::CreateNormal>,
     PlaceIn<FbxLayerChannelNormal, &FbxGeometryLayer::SetNormalChannel>},
    {FbxLayerKind::eBinormal, "LayerElementBinormal", "Binormals", LayerValues::eVectors, 3, false, true,
     "BinormalsW", "[LayerElement] Bad number of elements in array (BinormalsW)", "BinormalsIndex",
     "[LayerElement] Bad number of elements in array (Binormals)", Reader::eBinormal,
     MakeUnnamed<FbxLayerChannelNormal, &FbxLayerChannelNormal::CreateBinormal>,
     PlaceIn<FbxLayerChannelNormal, &FbxGeometryLayer::SetBinormalChannel>},
    {FbxLayerKind::eTangent, "LayerElementTangent", "Tangents", LayerValues::eVectors, 3, false, true,
     "TangentsW", "[LayerElement] Bad number of elements in array (TangentsW)", "TangentsIndex",
     "[LayerElement] Bad number of elements in array (Tangents)", Reader::eTangent,
     MakeUnnamed<FbxLayerChannelNormal, &FbxLayerChannelNormal::CreateTangent>,
     PlaceIn<FbxLayerChannelNormal, &FbxGeometryLayer::SetTangentChannel>},
    {FbxLayerKind::eVertexColor, "LayerElementColor", "Colors", LayerValues::eVectors, 4, false, true,
     nullptr, nullptr, "ColorIndex", "[LayerElement] Bad number of elements in array (VertexColor)",
     Reader::eVertexColor,
     MakeUnnamed<FbxLayerChannelVertexColor, &FbxLayerChannelVertexColor::CreateVertexColor>,
     PlaceIn<FbxLayerChannelVertexColor, &FbxGeometryLayer::SetVertexColorChannel>},
    {FbxLayerKind::ePolygonGroup, "LayerElementPolygonGroup", "PolygonGroup", LayerValues::ePolygonGroups, 1,
     false, true, nullptr, nullptr, nullptr, nullptr, Reader::ePolygroup,
     MakeUnnamed<FbxLayerChannelPolygonGroup, &FbxLayerChannelPolygonGroup::CreatePolygonGroup>,
     PlaceIn<FbxLayerChannelPolygonGroup, &FbxGeometryLayer::SetPolygonGroupChannel>},
    {FbxLayerKind::eSmoothing, "LayerElementSmoothing", "Smoothing", LayerValues::eSmoothing, 1, false, false,
     nullptr, nullptr, nullptr, "[LayerElement] Bad number of elements in array (Smoothing)",
     Reader::eSmoothing, MakeUnnamed<FbxLayerChannelSmoothing, &FbxLayerChannelSmoothing::CreateSmoothing>,
     PlaceIn<FbxLayerChannelSmoothing, &FbxGeometryLayer::SetSmoothingChannel>},
    {FbxLayerKind::eVisibility, "LayerElementVisibility", "Visibility", LayerValues::eBools, 1, false, true,
     nullptr, nullptr, nullptr, "[LayerElement] Bad number of elements in array (Visibility)",
     Reader::eVisibility,
     MakeUnnamed<FbxLayerChannelVisibility, &FbxLayerChannelVisibility::CreateVisibility>,
     PlaceIn<FbxLayerChannelVisibility, &FbxGeometryLayer::SetVisibilityChannel>},
    {FbxLayerKind::eEdgeCrease, "LayerElementEdgeCrease", "EdgeCrease", LayerValues::eDoubles, 1, true, false,
     nullptr, nullptr, nullptr, "[LayerElement] Bad number of elements in array (Crease)",
     Reader::eEdgeCrease, MakeUnnamed<FbxLayerChannelCrease, &FbxLayerChannelCrease::CreateCrease>,
     PlaceIn<FbxLayerChannelCrease, &FbxGeometryLayer::SetEdgeCreaseChannel>},
    {FbxLayerKind::eVertexCrease, "LayerElementVertexCrease", "VertexCrease", LayerValues::eDoubles, 1, true,
     false, nullptr, nullptr, nullptr, "[LayerElement] Bad number of elements in array (Crease)",
     Reader::eVertexCrease, MakeUnnamed<FbxLayerChannelCrease, &FbxLayerChannelCrease::CreateCrease>,
     PlaceIn<FbxLayerChannelCrease, &FbxGeometryLayer::SetVertexCreaseChannel>},
    {FbxLayerKind::eHole, "LayerElementHole", "Hole", LayerValues::eBools, 1, true, false, nullptr, nullptr,
     nullptr, "[LayerElement] Bad number of elements in array (Hole)", Reader::eHole,
     MakeUnnamed<FbxLayerChannelHole, &FbxLayerChannelHole::CreateHole>,
     PlaceIn<FbxLayerChannelHole, &FbxGeometryLayer::SetHoleChannel>},
    // UV sets: the block name and the slot come from the texture kind.
    {FbxLayerKind::eUV, nullptr, "UV", LayerValues::eVectors, 2, false, true, nullptr, nullptr, "UVIndex",
     "[LayerElement] Bad number of elements in array (UV)", -1,
     MakeUnnamed<FbxLayerChannelUV, &FbxLayerChannelUV::CreateUV>, nullptr},
};
constexpr int32_t kLayerKindCount = static_cast<int32_t>(sizeof(kLayerKinds) / sizeof(kLayerKinds[0]));
const FbxLayerKindRow& kUVRow = kLayerKinds[kLayerKindCount - 1];

const FbxLayerKindRow* RowOfBlock(const char* type) {
    for (const FbxLayerKindRow& row : kLayerKinds)
        if (row.block && std::strcmp(row.block, type) == 0) return &row;
    return nullptr;
}

bool IsIndexed(FbxLayerReferenceMode mode) {
    return mode == FbxLayerReferenceMode::eIndex || mode == FbxLayerReferenceMode::eIndexToDirect;
}

}  // namespace

struct FbxFileReaderV7::LayerLists {
    // By kind number; the UV sets of texture kind k in uvSets[k - 14]. A user-data
    // entry may be null: an element whose block could not be read.
    FbxDynArray<FbxLayerChannel*> plain[FbxLayerKind::kPlainCount + 1];
    FbxDynArray<FbxLayerChannel*> uvSets[FbxLayerKind::kTextureCount];
};

namespace {

// Vector items decoded into the front of their own storage, then spread.
int32_t ReadLayerVectors(FbxFieldFile& file, FbxLayerChannelArray& array, int32_t width) {
    const int32_t valueCount = file.ArrayValueCount();
    const int32_t itemCount = valueCount / width;
    const int32_t slot = array.GetValueType() == FbxValueType::Vector4 ? 4 : 2;
    if (itemCount <= 0 || slot < width || !array.ReallocItems(itemCount, /*noZero=*/true) ||
        !array.AcquireWrite()) {
        array.ReallocItems(0);
        return 0;
    }
    void* items = nullptr;
    array.ItemAddressLocked(0, items);
    auto* values = static_cast<double*>(items);
    const int32_t room = slot * itemCount;
    int32_t read = 0;
    if (values && valueCount <= room) {
        read = file.ReadDoubleArrayInto(values, room);
    } else if (values) {
        // Stray values after the last whole item: decoded aside, the whole items kept.
        FbxDynArray<double> all;
        read = all.Resize(valueCount) ? file.ReadDoubleArrayInto(all.Data(), valueCount) : 0;
        if (read == valueCount) std::memcpy(values, all.Data(), sizeof(double) * size_t(room));
    }
    if (read == valueCount && width != slot) {
        // Spread from the back so that no value is overwritten before it is moved.
        for (int32_t i = itemCount - 1; i >= 0; --i) {
            double* item = values + slot * i;
            const double x = values[width * i], y = values[width * i + 1], z = values[width * i + 2];
            item[0] = x;
            item[1] = y;
            item[2] = z;
            item[3] = 1.0;
        }
    }
    array.ReleaseWrite();
    if (read != valueCount) {
        array.ReallocItems(0);
        return 0;
    }
    return itemCount;
}

// The item count of the data record at the cursor.
int32_t ReadLayerValues(FbxFileReaderV7& reader, FbxFieldFile& file, FbxLayerChannel& element,
                        const FbxLayerKindRow& row, int32_t version) {
    FbxLayerChannelArray& direct = element.GetDirectArray();
    switch (row.values) {
        case LayerValues::eVectors:
            return ReadLayerVectors(file, direct, row.width);
        case LayerValues::eInts:
            return reader.ReadIntArray(direct);
        case LayerValues::eDoubles:
            return reader.ReadDoubleArray(direct);
        case LayerValues::eBools:
            return reader.ReadBoolArray(direct);
        case LayerValues::eMaterials:
            return reader.ReadIntArray(element.GetIndexArray());
        case LayerValues::eSmoothing: {
            if (version > 101) return reader.ReadIntArray(direct);
            // Byte values, stored as bytes or as bools.
            const int32_t count = file.ArrayValueCount();
            FbxDynArray<uint8_t> bytes;
            if (count <= 0 || !bytes.Resize(count)) return 0;
            int32_t read = file.ReadByteArrayInto(bytes.Data(), count);
            if (read != count) read = file.ReadBoolArrayInto(reinterpret_cast<bool*>(bytes.Data()), count);
            if (read != count || !direct.ReallocItems(count, /*noZero=*/true) || !direct.AcquireWrite()) {
                direct.ReallocItems(0);
                return 0;
            }
            void* items = nullptr;
            direct.ItemAddressLocked(0, items);
            auto* ints = static_cast<int32_t*>(items);
            for (int32_t i = 0; ints && i < count; ++i) ints[i] = bytes[i] != 0 ? 1 : 0;
            direct.ReleaseWrite();
            return count;
        }
        case LayerValues::ePolygonGroups:
            break;
    }
    return 0;
}

}  // namespace

void FbxFileReaderV7::ReadLayerElementW(FbxLayerChannel& element, const char* record, const char* text,
                                        int32_t itemCount) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    if (!file.OpenReadField(record)) return;
    FbxDynArray<double> w;
    const int32_t m = ReadDoubleArrayInto(w);
    file.CloseReadField();
    if (m != itemCount) mPrivate->status->SetCodeAndMessage(eFbxInvalidParameter, "%s", text);
    const int32_t n = m < itemCount ? m : itemCount;
    FbxLayerChannelArray& direct = element.GetDirectArray();
    if (n <= 0 || !direct.AcquireWrite()) return;
    void* items = nullptr;
    direct.ItemAddressLocked(0, items);
    auto* values = static_cast<double*>(items);
    for (int32_t i = 0; values && i < n; ++i) values[4 * i + 3] = w[i];
    direct.ReleaseWrite();
}

FbxLayerChannel* FbxFileReaderV7::ReadLayerElement(FbxGeometryBase& geometry, const FbxLayerKindRow& row) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    FbxLayerChannel* element = row.create(&geometry);
    if (!element || !file.EnterReadBlock()) return element;
    const int32_t version = ReadStoredIntField(file, "Version", 0);
    if (row.nameAlways || version > 100)
        element->SetName(RemoveNameSpacePrefix(file.ReadStringField("Name", "")));
    element->SetMappingMode(MappingModeFromName(file.ReadStringField("MappingInformationType", "")));
    const FbxLayerReferenceMode reference =
        ReferenceModeFromName(file.ReadStringField("ReferenceInformationType", ""));
    if (row.referenceParsed) element->SetReferenceMode(reference);

    const LayerValues values = row.values;
    if (values == LayerValues::ePolygonGroups) {
        ReadLayerElementIndexArray(row.data, element->GetIndexArray(), &geometry, element, row.kind);
        file.LeaveReadBlock();
        return element;
    }
    const bool present = file.OpenReadField(row.data);
    int32_t n = present ? ReadLayerValues(*this, file, *element, row, version) : 0;
    if (present) file.CloseReadField();

    if (values == LayerValues::eMaterials) {
        if (n <= 0) {
            mPrivate->status->SetCodeAndMessage(eFbxInvalidParameter, "%s", kMaterialsMissing);
            element->SetMappingMode(FbxLayerMappingMode::eAllSame);
            element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
            const int32_t none = -1;
            element->GetIndexArray().ReallocItems(0);
            element->GetIndexArray().Add(&none);
        }
        file.LeaveReadBlock();
        return element;
    }
    const bool checkAbsent = values != LayerValues::eVectors;
    if (mPrivate->strict && row.countText && (present || checkAbsent)) {
        // An indexed element holds as many values as it likes: its index array is checked instead.
        const int32_t expected =
            IsIndexed(element->GetReferenceMode())
                ? element->GetDirectArray().GetCount()
                : FbxSceneValidator::ExpectedElementCount(&geometry, element->GetMappingMode());
        if (expected != -1 && n != expected) {
            mPrivate->status->SetCodeAndMessage(eFbxInvalidParameter, "%s", row.countText);
            element->Clear();
            if (values == LayerValues::eVectors) n = 0;
        }
    }
    if (row.wRecord && present && version > 101) ReadLayerElementW(*element, row.wRecord, row.wText, n);
    // "Index" reads its index record as "IndexToDirect" does: either way the values
    // are reached through it.
    if (row.indexRecord && IsIndexed(element->GetReferenceMode()))
        ReadLayerElementIndexArray(row.indexRecord, element->GetIndexArray(), &geometry, element, row.kind);
    file.LeaveReadBlock();
    return element;
}

void FbxFileReaderV7::ReadLayerElements(FbxGeometryBase& geometry, const FbxLayerKindRow& row,
                                        const char* block, FbxDynArray<FbxLayerChannel*>& list) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    const int32_t count = file.CountFields(block);
    for (int32_t r = 0; r < count; ++r) {
        if (!file.OpenReadFieldAt(block, r)) continue;
        ReadStoredInt32(file);
        FbxLayerChannel* element = ReadLayerElement(geometry, row);
        file.CloseReadField();
        if (element) list.Append(element);
    }
}

void FbxFileReaderV7::ReadLayerElementUserData(FbxGeometryBase& geometry,
                                               FbxDynArray<FbxLayerChannel*>& list) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    const int32_t count = file.CountFields("LayerElementUserData");
    for (int32_t r = 0; r < count; ++r) {
        if (!file.OpenReadFieldAt("LayerElementUserData", r)) continue;
        ReadStoredInt32(file);
        if (!file.EnterReadBlock()) {
            file.CloseReadField();
            list.Append(nullptr);
            continue;
        }
        ReadUserDataElement(geometry, list);
        file.LeaveReadBlock();
        file.CloseReadField();
    }
}

void FbxFileReaderV7::ReadUserDataElement(FbxGeometryBase& geometry, FbxDynArray<FbxLayerChannel*>& list) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    const int32_t columnRecords = file.CountFields("UserDataArray");
    FbxLayerChannelUserData* element = CreateUserDataElement(file, geometry);
    if (!element) return;
    const int32_t version = ReadStoredIntField(file, "Version", 0);
    if (version > 100) element->SetName(RemoveNameSpacePrefix(file.ReadStringField("Name", "")));
    element->SetMappingMode(MappingModeFromName(file.ReadStringField("MappingInformationType", "")));
    element->SetReferenceMode(ReferenceModeFromName(file.ReadStringField("ReferenceInformationType", "")));

    const FbxLayerMappingMode mapping = element->GetMappingMode();
    for (int32_t c = 0; c < columnRecords; ++c) {
        if (!file.OpenReadFieldAt("UserDataArray", c)) continue;
        if (!file.EnterReadBlock()) {
            file.CloseReadField();
            continue;
        }
        FbxLayerChannelArray* column = element->GetColumnArray(c);
        int32_t d = 0;
        if (column && file.OpenReadField("UserData")) {
            switch (column->GetValueType()) {
                case FbxValueType::Bool:
                    d = ReadBoolArray(*column);
                    break;
                case FbxValueType::Integer:
                    d = ReadIntArray(*column);
                    break;
                case FbxValueType::Float:
                    d = ReadFloatArray(*column);
                    break;
                case FbxValueType::Number:
                    d = ReadDoubleArray(*column);
                    break;
                default:
                    break;
            }
            file.CloseReadField();
        }
        if (mPrivate->strict && c < element->GetColumnCount()) {
            int32_t expected = column ? column->GetCount() : 0;
            if (element->GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect &&
                mapping != FbxLayerMappingMode::eNone && mapping != FbxLayerMappingMode::eAllSame)
                expected = FbxSceneValidator::ExpectedElementCount(&geometry, mapping);
            if (expected != -1 && d != expected) {
                mPrivate->status->SetCodeAndMessage(eFbxInvalidParameter, "%s", kUserDataCount);
                d = 0;
            }
        }
        // Every column takes the length of the one read last; the items a column
        // gains are zeros until its own values are read.
        for (int32_t k = 0; k < element->GetColumnCount(); ++k)
            if (FbxLayerChannelArray* other = element->GetColumnArray(k)) other->ReallocItems(d);
        file.LeaveReadBlock();
        file.CloseReadField();
    }
    if (IsIndexed(element->GetReferenceMode()))
        ReadLayerElementIndexArray("UserDataIndex", element->GetIndexArray(), &geometry, element,
                                   FbxLayerKind::eUserData);
    list.Append(element);
}

void FbxFileReaderV7::PlaceLayerElement(FbxGeometryBase& geometry, FbxGeometryLayer& layer, const char* type,
                                        int32_t t, const LayerLists& lists) {
    if (const FbxLayerKindRow* row = RowOfBlock(type)) {
        const FbxDynArray<FbxLayerChannel*>& list = lists.plain[row->kind];
        if (t < list.Count()) {
            if (list[t]) row->place(layer, list[t]);
        } else if (row->kind == FbxLayerKind::eMaterial && t == 0) {
            FbxLayerChannelMaterial* material = FbxLayerChannelMaterial::CreateMaterial(&geometry, "");
            material->SetMappingMode(FbxLayerMappingMode::eAllSame);
            material->SetReferenceMode(FbxLayerReferenceMode::eDirect);
            layer.SetMaterialChannel(material);
        }
        return;
    }
    if (std::strcmp(type, "LayerElementUserData") == 0) {
        const FbxDynArray<FbxLayerChannel*>& list = lists.plain[FbxLayerKind::eUserData];
        if (t < list.Count() && list[t])
            layer.SetUserDataChannel(static_cast<FbxLayerChannelUserData*>(list[t]));
        return;
    }
    for (int32_t k = FbxLayerKind::eDiffuseTexture; k <= FbxLayerKind::eLastTexture; ++k) {
        if (t == 0 && std::strcmp(type, FbxLayerKind::TextureElementName(k)) == 0) {
            FbxLayerChannelTexture* texture = FbxLayerChannelTexture::CreateTexture(&geometry, "");
            texture->SetMappingMode(FbxLayerMappingMode::eAllSame);
            texture->SetReferenceMode(FbxLayerReferenceMode::eDirect);
            layer.SetTextureChannel(k, texture);
        }
        const FbxDynArray<FbxLayerChannel*>& uvSets = lists.uvSets[k - FbxLayerKind::eDiffuseTexture];
        if (t < uvSets.Count() && std::strcmp(type, FbxLayerKind::UVSetName(k)) == 0)
            layer.SetUVSet(static_cast<FbxLayerChannelUV*>(uvSets[t]), k);
    }
}

bool FbxFileReaderV7::ReadGeometryLayers(FbxGeometryBase& geometry) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    LayerLists lists;
    for (const FbxLayerKindRow& row : kLayerKinds) {
        if (row.kind == FbxLayerKind::eUV) continue;
        if (row.option >= 0 && !IsReadOptionOn(static_cast<ReadOption>(row.option))) continue;
        ReadLayerElements(geometry, row, row.block, lists.plain[row.kind]);
        // User data is read in its place among the kinds, after smoothing.
        if (row.kind == FbxLayerKind::eSmoothing && IsReadOptionOn(eUserData))
            ReadLayerElementUserData(geometry, lists.plain[FbxLayerKind::eUserData]);
    }
    for (int32_t k = FbxLayerKind::eDiffuseTexture; k <= FbxLayerKind::eLastTexture; ++k)
        ReadLayerElements(geometry, kUVRow, FbxLayerKind::UVSetName(k),
                          lists.uvSets[k - FbxLayerKind::eDiffuseTexture]);

    ReadLayerPlacements(file, geometry, [&](FbxGeometryLayer& layer, const char* type, int32_t t) {
        PlaceLayerElement(geometry, layer, type, t, lists);
    });
    return true;
}

}  // namespace vuvuvu
