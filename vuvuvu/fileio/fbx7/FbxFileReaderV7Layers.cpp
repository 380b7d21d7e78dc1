// Geometry layers: every layer element of a geometry's block, kind by kind, and then
// the "Layer" records that place them. Values are decoded straight into the
// elements' own arrays, each sized once. An element whose values do not fit its
// geometry is emptied, never left to be read past its end.

#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Layers.h"

#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/fileio/records/internal/FbxLayerKindTable.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxGeometryBase.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {
namespace {

// Decodes a geometry block's layer elements kind by kind, then hands them to the layer records
// that refer to them. ReadGeometryLayers walks the kind table, and each row steers the shared
// reading code: which block to count, which element to create, how its values are stored and which
// checks apply. Elements gather in lists per kind, which must be filled before the placement pass
// looks them up. The field file is a shared cursor, so each opened field and entered block has to
// be closed and left again on every path. Problems in single elements go to the shared status
// while reading carries on.
constexpr char kMaterialsMissing[] =
    "[LayerElement] Bad value in array (Materials) would cause an out of bounds access";
constexpr char kUserDataCount[] = "[LayerElement] Bad number of elements in array (UserData)";

// The reader's option that may leave a kind's elements out.
FbxFileReaderV7::ReadOption OptionOfKind(int32_t kind) {
    switch (kind) {
        case FbxLayerKind::eNormal:
            return FbxFileReaderV7::eNormal;
        case FbxLayerKind::eBinormal:
            return FbxFileReaderV7::eBinormal;
        case FbxLayerKind::eTangent:
            return FbxFileReaderV7::eTangent;
        case FbxLayerKind::eVertexColor:
            return FbxFileReaderV7::eVertexColor;
        case FbxLayerKind::ePolygonGroup:
            return FbxFileReaderV7::ePolygroup;
        case FbxLayerKind::eSmoothing:
            return FbxFileReaderV7::eSmoothing;
        case FbxLayerKind::eVisibility:
            return FbxFileReaderV7::eVisibility;
        case FbxLayerKind::eEdgeCrease:
            return FbxFileReaderV7::eEdgeCrease;
        case FbxLayerKind::eVertexCrease:
            return FbxFileReaderV7::eVertexCrease;
        // Kinds without a case of their own also land on the hole option. The caller asks only for
        // rows marked switchable, so a new switchable kind needs its case here or the hole option
        // will govern it.
        case FbxLayerKind::eHole:
        default:
            return FbxFileReaderV7::eHole;
    }
}

// Both modes reach values through an index array, so the strict count check and the index read
// treat them alike.
bool IsIndexed(FbxLayerReferenceMode mode) {
    return mode == FbxLayerReferenceMode::eIndex || mode == FbxLayerReferenceMode::eIndexToDirect;
}

// Vector items decoded into the front of their own storage, then spread.
int32_t ReadLayerVectors(FbxFieldFile& file, FbxLayerChannelArray& array, int32_t width) {
    const int32_t valueCount = file.ArrayValueCount();
    // Whole items only: 12 values of width 3 make 4 items, and so do 14, whose last two values
    // belong to no item.
    const int32_t itemCount = valueCount / width;
    // Doubles per stored item. A slot narrower than the file's width is refused below, since the
    // items could not hold their values.
    const int32_t slot = array.GetValueType() == FbxValueType::Vector4 ? 4 : 2;
    // Values stored other than as doubles are dropped before the items are sized.
    if (itemCount <= 0 || slot < width || !DecodesInPlace(file, 'd') ||
        !SpendBuilt(file, FbxBuiltForm::eLayerDouble, int64_t(itemCount) * (slot - width),
                    int64_t(valueCount) * int64_t(sizeof(double))) ||
        !array.ReallocItems(itemCount, /*noZero=*/true) || !array.AcquireWrite()) {
        array.ReallocItems(0);
        return 0;
    }
    // The array is locked for writing from here to ReleaseWrite, and the address is valid only for
    // the size just allocated.
    void* items = nullptr;
    array.ItemAddressLocked(0, items);
    auto* values = static_cast<double*>(items);
    const int32_t room = slot * itemCount;
    int32_t read = 0;
    // Stray values may still fit: 14 values of width 3 go into a room of 16. With width 2 in slots
    // of 2, 7 values exceed the room of 6 and take the other branch.
    if (values && valueCount <= room) {
        read = file.ReadDoubleArrayInto(values, room);
    } else if (values) {
        // Stray values after the last whole item: decoded aside, the whole items kept.
        FbxDynArray<double> all;
        read = all.Resize(valueCount) ? file.ReadDoubleArrayInto(all.Data(), valueCount) : 0;
        if (read == valueCount) std::memcpy(values, all.Data(), sizeof(double) * size_t(room));
    }
    // Only a complete read is spread. A short one is thrown away below, so no half-filled item
    // survives.
    if (read == valueCount && width != slot) {
        // Spread from the back so that no value is overwritten before it is moved.
        for (int32_t i = itemCount - 1; i >= 0; --i) {
            // With two items of width 3, item 1 moves from values 3 to 5 to slots 4 to 7 first.
            // Going forwards, item 0 would write its 1.0 over value 3, the x of item 1.
            double* item = values + slot * i;
            // All three are copied out before any write because source and target overlap: item 1
            // writes its x to slot 4, where its y still lies.
            const double x = values[width * i], y = values[width * i + 1], z = values[width * i + 2];
            item[0] = x;
            item[1] = y;
            item[2] = z;
            // The file stores no fourth component in this record, so it starts as 1.0.
            // FbxV7ReadLayerElementW may replace it later.
            item[3] = 1.0;
        }
    }
    array.ReleaseWrite();
    // Also taken when no item address was obtained, as the count read is then still 0. The write
    // lock is given back before the array is emptied.
    if (read != valueCount) {
        array.ReallocItems(0);
        return 0;
    }
    return itemCount;
}

// The item count of the data record at the cursor.
int32_t ReadLayerValues(FbxFileReaderV7& reader, FbxFieldFile& file, FbxLayerChannel& element,
                        const FbxLayerKindRow& row, int32_t version) {
    using LayerValues = FbxLayerValues;
    // Every kind but materials fills this array here. The returned count is what the caller checks
    // against the geometry.
    FbxLayerChannelArray& direct = element.GetDirectArray();
    switch (row.values) {
        case LayerValues::eVectors:
            return ReadLayerVectors(file, direct, row.width);
        case LayerValues::eDoubles:
            return reader.ReadDoubleArray(direct);
        case LayerValues::eBools:
            return reader.ReadBoolArray(direct);
        case LayerValues::eMaterials:
            // Material values are indices, so they go to the index array and the direct array is
            // not touched.
            return reader.ReadIntArray(element.GetIndexArray());
        case LayerValues::eSmoothing: {
            // Versions above 101 store smoothing as integers; older ones take the path below,
            // which widens one byte per value to an integer.
            if (version > 101) return reader.ReadIntArray(direct);
            // Byte values, stored as bytes or as bools.
            const int32_t count = file.ArrayValueCount();
            FbxDynArray<uint8_t> bytes;
            if (count <= 0 || !SpendBuilt(file, FbxBuiltForm::eByteAsInt, count, count) ||
                !bytes.Resize(count))
                return 0;
            int32_t read = file.ReadByteArrayInto(bytes.Data(), count);
            // Tried only when the byte read did not deliver the full count. It fills the same
            // buffer, so the widening below need not know which form was stored.
            if (read != count) read = file.ReadBoolArrayInto(reinterpret_cast<bool*>(bytes.Data()), count);
            // The target is sized only once all values are decoded, so a failed read leaves no
            // uninitialized items behind.
            if (read != count || !direct.ReallocItems(count, /*noZero=*/true) || !direct.AcquireWrite()) {
                direct.ReallocItems(0);
                return 0;
            }
            void* items = nullptr;
            direct.ItemAddressLocked(0, items);
            auto* ints = static_cast<int32_t*>(items);
            // Any non-zero byte counts as set: 0, 1 and 255 become 0, 1 and 1.
            for (int32_t i = 0; ints && i < count; ++i) ints[i] = bytes[i] != 0 ? 1 : 0;
            direct.ReleaseWrite();
            return count;
        }
        // Neither kind has values to decode here. Polygon groups are handled by
        // FbxV7ReadLayerElement before it gets this far.
        case LayerValues::ePolygonGroups:
        case LayerValues::eTextures:
            break;
    }
    return 0;
}

}  // namespace

// Overlays the fourth component of vectors already read, from a record of its own. The items must
// be four doubles wide, and itemCount must not exceed the items the direct array holds, because it
// is the only bound on the writes.
void FbxV7ReadLayerElementW(const FbxV7SectionContext& context, FbxLayerChannel& element, const char* record,
                            const char* text, int32_t itemCount) {
    FbxFieldFile& file = context.file;
    if (!file.OpenReadField(record)) return;
    FbxDynArray<double> w;
    const int32_t m = context.reader.ReadDoubleArrayInto(w);
    file.CloseReadField();
    if (m != itemCount) context.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", text);
    // The shorter count wins. With 4 items and 3 stored values the mismatch is reported, items 0
    // to 2 get theirs and item 3 keeps what it had.
    const int32_t n = m < itemCount ? m : itemCount;
    FbxLayerChannelArray& direct = element.GetDirectArray();
    if (n <= 0 || !direct.AcquireWrite()) return;
    void* items = nullptr;
    direct.ItemAddressLocked(0, items);
    auto* values = static_cast<double*>(items);
    // Item i begins at 4 * i, so its last component sits at 4 * i + 3: item 2 is changed at index
    // 11.
    for (int32_t i = 0; values && i < n; ++i) values[4 * i + 3] = w[i];
    direct.ReleaseWrite();
}

// Reads one element at the opened record and leaves the block on each path that entered it. Null
// means that creation failed; a record without a block still yields the element as it was created.
FbxLayerChannel* FbxV7ReadLayerElement(const FbxV7SectionContext& context, FbxGeometryBase& geometry,
                                       const FbxLayerKindRow& row) {
    FbxFieldFile& file = context.file;
    FbxLayerChannel* element = row.create(&geometry);
    if (!element || !file.EnterReadBlock()) return element;
    const int32_t version = ReadStoredIntField(file, "Version", 0);
    // Elements up to version 100 take a name only if their row asks for it.
    if (row.nameAlways || version > 100)
        element->SetName(RemoveNameSpacePrefix(file.ReadStringField("Name", "")));
    element->SetMappingMode(
        FbxFileReaderV7::MappingModeFromName(file.ReadStringField("MappingInformationType", "")));
    const FbxLayerReferenceMode reference =
        FbxFileReaderV7::ReferenceModeFromName(file.ReadStringField("ReferenceInformationType", ""));
    // Rows that do not take the mode from the file keep the one the element was created with.
    // Later steps therefore ask the element and not this local value.
    if (row.referenceParsed) element->SetReferenceMode(reference);

    const FbxLayerValues values = row.values;
    // Polygon groups keep their values in the index array alone, so the row's data record is read
    // as an index record and the steps for direct values are passed over.
    if (values == FbxLayerValues::ePolygonGroups) {
        context.reader.ReadLayerElementIndexArray(row.data, element->GetIndexArray(), &geometry, element,
                                                  row.kind);
        file.LeaveReadBlock();
        return element;
    }
    const bool present = file.OpenReadField(row.data);
    int32_t n = present ? ReadLayerValues(context.reader, file, *element, row, version) : 0;
    if (present) file.CloseReadField();

    if (values == FbxLayerValues::eMaterials) {
        // An absent, empty or unreadable record ends as a single index of -1 shared by the whole
        // geometry, so the mapping and the index array agree. This happens whether or not the
        // reader is strict.
        if (n <= 0) {
            context.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", kMaterialsMissing);
            element->SetMappingMode(FbxLayerMappingMode::eAllSame);
            element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
            const int32_t none = -1;
            element->GetIndexArray().ReallocItems(0);
            element->GetIndexArray().Add(&none);
        }
        // Materials return here, before the strict count check and the separate index read, which
        // concern direct values.
        file.LeaveReadBlock();
        return element;
    }
    // An absent record is checked only where the row demands it; otherwise a missing record passes
    // without a message.
    if (context.strict && row.countText && (present || row.checkAbsent)) {
        // An indexed element holds as many values as it likes: its index array is checked instead.
        const int32_t expected =
            IsIndexed(element->GetReferenceMode())
                ? element->GetDirectArray().GetCount()
                : FbxSceneValidator::ExpectedElementCount(&geometry, element->GetMappingMode());
        // An expected count of -1 means there is nothing to compare with. Any other difference,
        // too many values as well as too few, empties the element.
        if (expected != -1 && n != expected) {
            context.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", row.countText);
            element->Clear();
            // The count has to follow the clearing, or the W read below would write into items
            // that are gone.
            if (values == FbxLayerValues::eVectors) n = 0;
        }
    }
    // Must come after the vectors are spread and checked, since it writes into their fourth
    // components and relies on n being the count that is left.
    if (row.wRecord && present && version > 101)
        FbxV7ReadLayerElementW(context, *element, row.wRecord, row.wText, n);
    // "Index" reads its index record as "IndexToDirect" does: either way the values
    // are reached through it.
    if (row.indexRecord && IsIndexed(element->GetReferenceMode()))
        context.reader.ReadLayerElementIndexArray(row.indexRecord, element->GetIndexArray(), &geometry,
                                                  element, row.kind);
    file.LeaveReadBlock();
    return element;
}

void FbxV7ReadLayerElements(const FbxV7SectionContext& context, FbxGeometryBase& geometry,
                            const FbxLayerKindRow& row, const char* block,
                            FbxDynArray<FbxLayerChannel*>& list) {
    FbxFieldFile& file = context.file;
    const int32_t count = file.CountFields(block);
    for (int32_t r = 0; r < count; ++r) {
        if (!file.OpenReadFieldAt(block, r)) continue;
        // Takes the number that stands ahead of the block. Its value is not used: elements are
        // listed in the order they are read.
        ReadStoredInt32(file);
        FbxLayerChannel* element = FbxV7ReadLayerElement(context, geometry, row);
        file.CloseReadField();
        // A failed creation adds no entry, so positions in the list count created elements and not
        // records.
        if (element) list.Append(element);
    }
}

void FbxV7ReadLayerElementUserData(const FbxV7SectionContext& context, FbxGeometryBase& geometry,
                                   FbxDynArray<FbxLayerChannel*>& list) {
    FbxFieldFile& file = context.file;
    const int32_t count = file.CountFields("LayerElementUserData");
    for (int32_t r = 0; r < count; ++r) {
        if (!file.OpenReadFieldAt("LayerElementUserData", r)) continue;
        ReadStoredInt32(file);
        if (!file.EnterReadBlock()) {
            file.CloseReadField();
            // A record without a block still takes a place in the list, so the elements after it
            // keep their positions.
            list.Append(nullptr);
            continue;
        }
        // Appends to the list itself, unlike FbxV7ReadLayerElement, which leaves that to its
        // caller.
        FbxV7ReadUserDataElement(context, geometry, list);
        file.LeaveReadBlock();
        file.CloseReadField();
    }
}

// Expects the cursor inside the element's block, which the caller enters and leaves. Each
// "UserDataArray" record fills the column with the same number, and the element joins the list
// after its columns and indices are read.
void FbxV7ReadUserDataElement(const FbxV7SectionContext& context, FbxGeometryBase& geometry,
                              FbxDynArray<FbxLayerChannel*>& list) {
    FbxFieldFile& file = context.file;
    const int32_t columnRecords = file.CountFields("UserDataArray");
    FbxLayerChannelUserData* element = CreateUserDataElement(file, geometry);
    if (!element) return;
    const int32_t version = ReadStoredIntField(file, "Version", 0);
    if (version > 100) element->SetName(RemoveNameSpacePrefix(file.ReadStringField("Name", "")));
    element->SetMappingMode(
        FbxFileReaderV7::MappingModeFromName(file.ReadStringField("MappingInformationType", "")));
    element->SetReferenceMode(
        FbxFileReaderV7::ReferenceModeFromName(file.ReadStringField("ReferenceInformationType", "")));

    const FbxLayerMappingMode mapping = element->GetMappingMode();
    for (int32_t c = 0; c < columnRecords; ++c) {
        if (!file.OpenReadFieldAt("UserDataArray", c)) continue;
        if (!file.EnterReadBlock()) {
            file.CloseReadField();
            continue;
        }
        // The column's own value type picks the decoder below. Without a column, or with a type
        // not listed, d stays 0.
        FbxLayerChannelArray* column = element->GetColumnArray(c);
        int32_t d = 0;
        if (column && file.OpenReadField("UserData")) {
            switch (column->GetValueType()) {
                case FbxValueType::Bool:
                    d = context.reader.ReadBoolArray(*column);
                    break;
                case FbxValueType::Integer:
                    d = context.reader.ReadIntArray(*column);
                    break;
                case FbxValueType::Float:
                    d = context.reader.ReadFloatArray(*column);
                    break;
                case FbxValueType::Number:
                    d = context.reader.ReadDoubleArray(*column);
                    break;
                default:
                    break;
            }
            file.CloseReadField();
        }
        if (context.strict && c < element->GetColumnCount()) {
            // By default the column is compared with its own size, which suits indexed data and
            // mappings that give no count per element. Only a column mapped directly onto the
            // geometry gets its expected count from the validator.
            int32_t expected = column ? column->GetCount() : 0;
            if (element->GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect &&
                mapping != FbxLayerMappingMode::eNone && mapping != FbxLayerMappingMode::eAllSame)
                expected = FbxSceneValidator::ExpectedElementCount(&geometry, mapping);
            if (expected != -1 && d != expected) {
                context.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", kUserDataCount);
                // Through the resize below, this empties all columns and not just the one that
                // failed.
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
        context.reader.ReadLayerElementIndexArray("UserDataIndex", element->GetIndexArray(), &geometry,
                                                  element, FbxLayerKind::eUserData);
    list.Append(element);
}

// Fills the lists for all kinds first and places the elements last. The result is true even when
// elements were emptied; such trouble shows only in the status.
bool FbxFileReaderV7::ReadGeometryLayers(FbxGeometryBase& geometry) {
    const FbxV7SectionContext context = SectionContext();
    FbxLayerElementLists lists;
    for (const FbxLayerKindRow& row : FbxLayerKindRows()) {
        // The table also holds rows that do not apply to this format. Rows that are not switchable
        // are read whatever the options say.
        if (!(row.readBy & eLayerFbx7)) continue;
        if (row.switchable && !IsReadOptionOn(OptionOfKind(row.kind))) continue;
        FbxV7ReadLayerElements(context, geometry, row, row.block, lists.plain[row.kind]);
        // User data is read in its place among the kinds, after smoothing.
        if (row.kind == FbxLayerKind::eSmoothing && IsReadOptionOn(eUserData))
            FbxV7ReadLayerElementUserData(context, geometry, lists.plain[FbxLayerKind::eUserData]);
    }
    // Texture kinds share one UV row and differ only in block name. Their lists are numbered from
    // the first texture kind, so eDiffuseTexture uses list 0.
    for (int32_t k = FbxLayerKind::eDiffuseTexture; k <= FbxLayerKind::eLastTexture; ++k)
        FbxV7ReadLayerElements(context, geometry, FbxLayerUVRow(), FbxLayerKind::UVSetName(k),
                               lists.uvSets[k - FbxLayerKind::eDiffuseTexture]);

    // Runs once per placement entry and takes elements from the lists, which is why every kind
    // must have been read by now.
    ReadLayerPlacements(context.file, geometry, [&](FbxGeometryLayer& layer, const char* type, int32_t t) {
        FbxPlaceLayerElement(geometry, layer, type, t, lists, eLayerFbx7);
    });
    return true;
}

}  // namespace vuvuvu
