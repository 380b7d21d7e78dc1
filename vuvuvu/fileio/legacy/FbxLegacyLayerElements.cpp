// Layer elements of FBX 6 and FBX 5 geometries, read kind by kind from a table. The
// values of each element decode straight into its own arrays, each sized once from
// the values the field holds.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyLayerElements.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMaterialSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/fileio/records/internal/FbxLayerElementChecks.h"
#include "vuvuvu/fileio/records/internal/FbxLayerKindTable.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"

namespace vuvuvu {
namespace {

// The options that may leave a kind's elements out, by kind.
bool IsKindOn(const FbxReadSwitches& options, int32_t kind) {
    // Kinds without a case count as on. ReadLegacyGeometryLayers asks only for rows marked
    // switchable, so a new switchable kind needs a case here to be turned off.
    switch (kind) {
        case FbxLayerKind::eNormal:
            return options[FbxReadSwitches::eNormal];
        case FbxLayerKind::eBinormal:
            return options[FbxReadSwitches::eBinormal];
        case FbxLayerKind::eTangent:
            return options[FbxReadSwitches::eTangent];
        case FbxLayerKind::eVertexColor:
            return options[FbxReadSwitches::eVertexColor];
        case FbxLayerKind::ePolygonGroup:
            return options[FbxReadSwitches::ePolygroup];
        case FbxLayerKind::eSmoothing:
            return options[FbxReadSwitches::eSmoothing];
        case FbxLayerKind::eVisibility:
            return options[FbxReadSwitches::eVisibility];
        case FbxLayerKind::eEdgeCrease:
            return options[FbxReadSwitches::eEdgeCrease];
        case FbxLayerKind::eVertexCrease:
            return options[FbxReadSwitches::eVertexCrease];
        case FbxLayerKind::eHole:
            return options[FbxReadSwitches::eHole];
        default:
            return true;
    }
}

// Tests against eDirect rather than for eIndexToDirect, so that the plain "Index" mode counts as
// indexed too.
bool IsIndexed(FbxLayerReferenceMode mode) {
    return mode != FbxLayerReferenceMode::eDirect;
}

// Gives null for a null object and for any object that is not an FbxGeometry; the callers turn
// that into -1 or 0.
const FbxGeometryBase* AsGeometry(const FbxObject* object) {
    return dynamic_cast<const FbxGeometry*>(object);
}

// Items wider than the numbers stored for them (a normal's fourth double): the stored
// numbers are read into the front of a block made for them alone, which grows to the
// whole items only once the field's list is gone (a long plain list goes as soon as it
// is copied), so that the list and the items' unwritten room are never held at once.
// Answers the items read, 0 when the account or the memory refused them.
int32_t ReadWidenedItems(FbxFieldFile& file, FbxLayerChannelArray& array, int32_t items, int32_t width,
                         int32_t slot) {
    // For 1000 normals of width 3 in slots of 4 this is 3000 numbers. The first block is (3000 +
    // 3) / 4 = 750 items, just enough for 3000 doubles, and the second step grows it to 1000
    // items, charging the 1000 doubles that were added.
    const int32_t numbers = items * width;
    // Numbers that decode in place are spent by the read itself.
    const int64_t stored = DecodesInPlace(file, 'd') ? 0 : numbers;
    // The order matters: the account is charged before memory is taken, and the write lock comes
    // last, so a refusal on the way leaves no lock to release.
    if (!SpendBuilt(file, FbxBuiltForm::eLayerDouble, stored) ||
        !array.ReallocItems((numbers + slot - 1) / slot, /*noZero=*/true) || !array.AcquireWrite())
        return 0;
    void* storage = nullptr;
    array.ItemAddressLocked(0, storage);
    LegacyReadDoubles(file, static_cast<double*>(storage), numbers);
    // The lock is given up before the array is resized and taken again afterwards. The address is
    // fetched anew as well, because resizing may move the storage.
    array.ReleaseWrite();
    if (!SpendBuilt(file, FbxBuiltForm::eLayerDouble, int64_t(items) * (slot - width)) ||
        !array.ReallocItems(items, /*noZero=*/true) || !array.AcquireWrite())
        return 0;
    array.ItemAddressLocked(0, storage);
    // Works from the last item to the first within the grown block and sets the numbers that were
    // not stored to 0.
    LegacySpreadVectors(static_cast<double*>(storage), items, width, slot, 0.0);
    array.ReleaseWrite();
    return items;
}

// The items of the open data field into the element's direct array.
int32_t ReadDirectItems(FbxFieldFile& file, FbxLayerChannelArray& array, int32_t width) {
    const FbxValueType type = array.GetValueType();
    // Numbers that do not make a whole item are ignored: 7 numbers of width 3 give 2 items.
    const int32_t items = LegacyNumberCount(file) / width;
    // The doubles an item keeps beyond those decoded into it: the fourth beside three
    // stored doubles, all of them when converted from another stored type.
    const int32_t slot = type == FbxValueType::Vector4 ? 4 : type == FbxValueType::Vector2 ? 2 : 1;
    if (items > 0 && slot > width) {
        if (ReadWidenedItems(file, array, items, width, slot) == items) return items;
        // A refused read may leave the array partly sized, so it is emptied before 0 is reported.
        array.ReallocItems(0);
        return 0;
    }
    // Items wider than their stored numbers have been dealt with above, so doubles that decode in
    // place cost nothing extra here. Converted ones are charged in full: 500 pairs stored as
    // another type spend 1000 doubles. Int and bool items are not charged.
    const bool doubles = slot > 1 || type == FbxValueType::Number;
    const int32_t wider = !doubles ? 0 : DecodesInPlace(file, 'd') ? std::max(slot - width, 0) : slot;
    if (items <= 0 || !SpendBuilt(file, FbxBuiltForm::eLayerDouble, int64_t(items) * wider) ||
        !array.ReallocItems(items, /*noZero=*/true) || !array.AcquireWrite()) {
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
            // The array was sized without zeroing, so a type with no reader here has to be cleared
            // by hand. The items are still counted as read.
            std::memset(storage, 0, size_t(array.ItemSize()) * size_t(items));
            break;
    }
    array.ReleaseWrite();
    return items;
}

// Smoothing before Version 102 stored flags: any value but 0 reads as 1.
void FlattenSmoothing(FbxLayerChannelArray& array, int32_t items) {
    // Takes its own write lock, so ReadDirectItems must have released the one it held.
    if (items <= 0 || !array.AcquireWrite()) return;
    void* storage = nullptr;
    array.ItemAddressLocked(0, storage);
    auto* values = static_cast<int32_t*>(storage);
    for (int32_t i = 0; values && i < items; ++i) values[i] = values[i] != 0 ? 1 : 0;
    array.ReleaseWrite();
}

// Emptying first makes the value the sole index, whatever the array held before.
void SetSingleIndex(FbxLayerChannel& element, int32_t value) {
    element.GetIndexArray().ReallocItems(0);
    element.GetIndexArray().Add(&value);
}

// Carries what the element readers share for one geometry. It keeps references to the context, its
// file and the geometry and owns none of them, so all three must outlive it. The lists have to be
// filled by ReadElements and ReadUserDataElements before ReadLayers places their elements.
class LayerReader {
public:
    LayerReader(const FbxLegacySectionContext& context, FbxGeometryBase& geometry, bool fbx5)
        : mContext(context),
          mFile(context.file),
          mGeometry(geometry),
          mFbx5(fbx5),
          mStrict(context.strict && !fbx5) {}

    void ReadElements(const FbxLayerKindRow& row, const char* block, FbxDynArray<FbxLayerChannel*>& list);
    void ReadUserDataElements(FbxDynArray<FbxLayerChannel*>& list);
    void ReadLayers(const FbxLayerElementLists& lists);

private:
    // Null when the element is not to join its list.
    FbxLayerChannel* ReadElement(const FbxLayerKindRow& row);
    void ReadMaterials(FbxLayerChannel& element);
    bool ReadTextureFields(FbxLayerChannel& element);
    void ReadUserDataElement(FbxDynArray<FbxLayerChannel*>& list);
    int32_t ReadIndices(const char* field, FbxLayerChannel& element, int32_t kind);
    void CheckDirectCount(FbxLayerChannel& element, const char* text, int32_t items);

    const FbxLegacySectionContext& mContext;
    FbxFieldFile& mFile;
    FbxGeometryBase& mGeometry;
    bool mFbx5;
    // Set only when the context asks for strict reading and the file is FBX 6, so FBX 5 elements
    // skip the count and index checks that depend on it.
    bool mStrict;
};

// The strict reader checks count and range and clears the element when either is wrong; the other
// one takes the numbers as they are. Both return 0 when no usable index was read.
int32_t LayerReader::ReadIndices(const char* field, FbxLayerChannel& element, int32_t kind) {
    if (mStrict)
        return ReadLegacyLayerElementIndexArray(mContext, field, element.GetIndexArray(), &mGeometry,
                                                &element, kind);
    return ReadLegacyIntArrayField(mFile, field, element.GetIndexArray());
}

// Has an effect only on direct elements whose number of items differs from what the mapping mode
// asks of the geometry. For indexed ones the bound is the direct array's own count. A failed
// element is cleared and the status set, but ReadElement still returns it.
void LayerReader::CheckDirectCount(FbxLayerChannel& element, const char* text, int32_t items) {
    if (!mStrict || !text) return;
    if (items == LegacyLayerElementIndexBound(&mGeometry, &element)) return;
    mContext.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", text);
    element.Clear();
}

// Material indices are not checked against the geometry, even in strict mode. Without a
// "Materials" field the element stays as it is; with an empty one it becomes a single index of -1
// for the whole geometry.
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
    // A texture element is kept only if it is indexed and at least one id was read. In strict mode
    // a refused id list also yields 0 and so drops the element.
    if (!IsIndexed(element.GetReferenceMode())) return false;
    return ReadIndices("TextureId", element, kLayerCheckTexture) > 0;
}

FbxLayerChannel* LayerReader::ReadElement(const FbxLayerKindRow& row) {
    FbxLayerChannel* element = row.create(&mGeometry);
    if (!element) return nullptr;
    // The number in front of the block is read just to move the cursor past it; the result is not
    // used.
    ReadStoredInt32(mFile);
    // Without a block there are no values: a texture element is dropped, any other kind joins its
    // list as created.
    if (!mFile.EnterReadBlock()) return row.values == FbxLayerValues::eTextures ? nullptr : element;
    const int32_t version = ReadStoredIntField(mFile, "Version", 0);
    if (row.nameAlways || version > 100)
        element->SetName(RemoveNameSpacePrefix(mFile.ReadStringField("Name", "")));
    // Both modes are set before any values are read, because the count check, the index bounds and
    // the question of whether an index is read at all depend on them.
    const char* mapping = mFile.ReadStringField("MappingInformationType", "");
    element->SetMappingMode(FbxLayerMappingMode(mFbx5 ? LegacyMappingModeFromNameV5(mapping)
                                                      : LegacyMappingModeFromNameV6(mapping)));
    const char* reference = mFile.ReadStringField("ReferenceInformationType", "");
    // Rows without this flag keep the reference mode their element was created with.
    if (row.referenceParsed)
        element->SetReferenceMode(FbxLayerReferenceMode(LegacyReferenceModeFromName(reference)));

    bool keep = true;
    if (row.values == FbxLayerValues::eMaterials) {
        ReadMaterials(*element);
    } else if (row.values == FbxLayerValues::eTextures) {
        keep = ReadTextureFields(*element);
    } else if (row.values == FbxLayerValues::ePolygonGroups) {
        // The group numbers are the index record itself.
        ReadIndices(row.data, *element, row.kind);
    } else {
        // The direct values come before the index, as a strict index read takes the size of the
        // direct array as its upper bound.
        const bool present = mFile.OpenReadField(row.data);
        int32_t items = 0;
        if (present) {
            items = ReadDirectItems(mFile, element->GetDirectArray(), row.width);
            if (row.values == FbxLayerValues::eSmoothing && version < 102)
                FlattenSmoothing(element->GetDirectArray(), items);
            mFile.CloseReadField();
        }
        // A missing data field is checked, with 0 items, only for rows that ask for it.
        if (present || row.checkAbsent) CheckDirectCount(*element, row.countText, items);
        if (row.indexRecord && IsIndexed(element->GetReferenceMode()))
            ReadIndices(row.indexRecord, *element, row.kind);
    }
    mFile.LeaveReadBlock();
    return keep ? element : nullptr;
}

void LayerReader::ReadElements(const FbxLayerKindRow& row, const char* block,
                               FbxDynArray<FbxLayerChannel*>& list) {
    const int32_t count = mFile.CountFields(block);
    for (int32_t r = 0; r < count; ++r) {
        // Records are opened by position. One that cannot be opened, or whose element is dropped,
        // leaves no gap, so later elements move up in the list.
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
            // A record without a block still takes a place in the list, as a null entry, so the
            // elements after it keep their position.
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
    // User data uses the FBX 6 mapping names whatever the format, so "ByEdge" is accepted here.
    element->SetMappingMode(FbxLayerMappingMode(
        LegacyMappingModeFromNameV6(mFile.ReadStringField("MappingInformationType", ""))));
    element->SetReferenceMode(FbxLayerReferenceMode(
        LegacyReferenceModeFromName(mFile.ReadStringField("ReferenceInformationType", ""))));
    for (int32_t c = 0; c < columns; ++c) {
        // The position of the record decides the column: the third "UserDataArray" fills column 2,
        // even if an earlier one was skipped.
        if (!mFile.OpenReadFieldAt("UserDataArray", c)) continue;
        if (!mFile.EnterReadBlock()) {
            mFile.CloseReadField();
            continue;
        }
        FbxLayerChannelArray* column = element->GetColumnArray(c);
        if (mFile.OpenReadField("UserData")) {
            int32_t n = LegacyNumberCount(mFile);
            // Checked before any memory is sized. The bound equals n for "IndexToDirect" and for
            // the eNone and eAllSame mappings, so those pass; otherwise n must match the count the
            // geometry expects. On a mismatch n becomes 0, which empties all the columns.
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
            // A column the element does not have is not read, though its length has already been
            // given to the others.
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
                        // The field readers have no float form, so the numbers are decoded as
                        // doubles and narrowed one by one.
                        FbxDynArray<double> values;
                        if (values.Resize(n)) {
                            LegacyReadDoubles(mFile, values.Data(), n);
                            auto* floats = static_cast<float*>(storage);
                            for (int32_t i = 0; i < n; ++i) floats[i] = static_cast<float>(values[i]);
                        }
                        break;
                    }
                    // Writes eight-byte doubles, so a column type with smaller items needs a case
                    // of its own above.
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
    // Comes after the columns for the same reason as in ReadElement: the strict bound is taken
    // from values already read.
    if (IsIndexed(element->GetReferenceMode()))
        ReadIndices("UserDataIndex", *element, FbxLayerKind::eUserData);
    list.Append(element);
}

void LayerReader::ReadLayers(const FbxLayerElementLists& lists) {
    // The callback hands each placement, a type name and a number, to FbxPlaceLayerElement, which
    // gets the filled lists to choose from.
    ReadLayerPlacements(mFile, mGeometry, [&](FbxGeometryLayer& layer, const char* type, int32_t t) {
        FbxPlaceLayerElement(mGeometry, layer, type, t, lists, mFbx5 ? eLayerFbx5 : eLayerFbx6);
    });
}

// Answers the position in the table plus one: "ByPolygon" gives 3 and "AllSame" 5. Null and
// unknown names give 0, as does "ByEdge" when byEdge is false. The callers cast the result to
// FbxLayerMappingMode, so the order of the table must follow that enum.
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

// Answers -1 when the object is not a geometry or there is no element; no item count equals that,
// so a comparison with it fails. The const_cast is there to reach the arrays through the non-const
// accessors, and they are merely counted.
int32_t LegacyLayerElementIndexBound(const FbxObject* geometry, const FbxLayerChannel* element) {
    const FbxGeometryBase* owner = AsGeometry(geometry);
    if (!owner || !element) return -1;
    auto& channel = const_cast<FbxLayerChannel&>(*element);
    // "Index" reaches its values through the index array as "IndexToDirect" does.
    if (IsIndexed(element->GetReferenceMode())) return channel.GetDirectArray().GetCount();
    return FbxSceneValidator::ExpectedElementCount(owner, element->GetMappingMode());
}

// Takes the modes and the count by value, for elements such as user data whose items lie in
// several columns. Answering count itself means that any length is accepted.
int32_t LegacyLayerElementIndexBoundForModes(const FbxObject* geometry, int32_t count,
                                             FbxLayerMappingMode mapping, FbxLayerReferenceMode reference) {
    const FbxGeometryBase* owner = AsGeometry(geometry);
    if (!owner) return -1;
    if (reference == FbxLayerReferenceMode::eIndexToDirect || mapping == FbxLayerMappingMode::eNone ||
        mapping == FbxLayerMappingMode::eAllSame)
        return count;
    return FbxSceneValidator::ExpectedElementCount(owner, mapping);
}

// Reads an index array and holds it to two rules: it must have as many entries as the mapping
// expects of the geometry, and each entry must lie between the exclusive bounds lower and upper.
// Breaking either sets the status, clears the element and gives 0. An absent field also gives 0,
// but leaves status and element alone.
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
    // Texture ids are limited by the expected element count rather than by the direct array, and
    // have no practical upper limit when one id serves the whole geometry.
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
    // The field is closed before the checks, so none of the error returns leaves it open.
    file.CloseReadField();
    const bool mismatch = count != expected;
    if (mismatch)
        context.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", LayerElementCheckMessage(kind, true));
    bool refused = false;
    if (count > 0 && indexArray.AcquireWrite()) {
        void* storage = nullptr;
        indexArray.ItemAddressLocked(0, storage);
        const auto* indices = static_cast<const int32_t*>(storage);
        // Stops at the first index out of bounds, since one is enough to refuse the array.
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

// indexArray must hold 32-bit integers, as its storage is written as such. When nothing can be
// read or the memory is refused, the array ends empty and 0 is returned. A field opened here is
// closed here; one opened by the caller is left to the caller.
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

// Reads everything in two steps: first each kind's elements into lists, then the layers that refer
// to them. The result is true in all cases; problems found on the way are reported through the
// context's status.
bool ReadLegacyGeometryLayers(const FbxLegacySectionContext& context, FbxGeometryBase& geometry, bool fbx5) {
    LayerReader reader(context, geometry, fbx5);
    FbxLayerElementLists lists;
    const FbxLayerFormat format = fbx5 ? eLayerFbx5 : eLayerFbx6;
    for (const FbxLayerKindRow& row : FbxLayerKindRows()) {
        if (!(row.readBy & format)) continue;
        if (!row.switchable || IsKindOn(context.options, row.kind))
            reader.ReadElements(row, row.block, lists.plain[row.kind]);
        // User data follows the smoothing row but has its own option, so it is read even when
        // smoothing is switched off.
        if (row.kind == FbxLayerKind::eSmoothing && FbxLayerFormatReadsUserData(format) &&
            context.options[FbxReadSwitches::eUserData])
            reader.ReadUserDataElements(lists.plain[FbxLayerKind::eUserData]);
    }
    for (int32_t k = FbxLayerKind::eDiffuseTexture; k <= FbxLayerFormatLastTextureKind(format); ++k) {
        // Texture and UV elements of a kind share one slot, counted from the diffuse kind at 0.
        // They pass no option test here, unlike the rows above.
        const int32_t slot = k - FbxLayerKind::eDiffuseTexture;
        reader.ReadElements(FbxLayerTextureRow(), FbxLayerKind::TextureElementName(k), lists.textures[slot]);
        reader.ReadElements(FbxLayerUVRow(), FbxLayerKind::UVSetName(k), lists.uvSets[slot]);
    }
    // Has to be last, since placing an element needs the complete lists.
    reader.ReadLayers(lists);
    return true;
}

}  // namespace vuvuvu
