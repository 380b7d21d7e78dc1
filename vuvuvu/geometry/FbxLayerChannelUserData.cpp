/*
 * Implements a layer channel whose data is a table of typed columns. The direct array holds one
 * pointer per column to a separately allocated array, or null where the column's type has none,
 * while types and names sit in two parallel lists under the same column index. Creation fills the
 * lists, allocates the arrays from them and only then hands the channel to its owner. Since the
 * direct array sees its items as plain bytes, the column arrays must be freed here before the
 * pointers are dropped. Writing and reading go column by column in one fixed order.
 */
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"

#include <cstring>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geometry/internal/FbxLayerChannelStream.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu {

namespace {

// Allocation and reading both rely on this test, so a type added here gets an array in both.
// Columns of other types keep their slot, type and name but have a null array.
bool HasColumnArray(FbxValueType type) {
    return type == FbxValueType::Bool || type == FbxValueType::Integer || type == FbxValueType::Float ||
           type == FbxValueType::Number;
}

}  // namespace

// The direct array would free only its pointers, not the column arrays they lead to.
FbxLayerChannelUserData::~FbxLayerChannelUserData() {
    FreeColumns();
}

FbxLayerChannelUserData* FbxLayerChannelUserData::CreateUserData(
    FbxLayerChannelOwner* owner, const char* name, int32_t id, const FbxDynArray<FbxDataTypeRef>& columnTypes,
    const FbxDynArray<const char*>& columnNames) {
    // Freed here if memory runs out before the owner has it.
    FbxOwned<FbxLayerChannelUserData> channel = FbxMakeOwned<FbxLayerChannelUserData>();
    channel->SetName(name);
    channel->SetDataType(FbxLayerElementUserDataDataType);
    channel->mId = id;
    channel->mColumnTypes.Assign(columnTypes);
    for (const char* columnName : columnNames) {
        channel->mColumnNames.Append(FbxMakeOwned<FbxCharString>(columnName ? columnName : ""));
    }
    // Needs mColumnTypes filled, because the number and types of the columns come from it.
    channel->AllocateArrays();
    // Comes last, so the owner receives a channel that already has its columns, and an exception
    // before this point leaves the owner untouched.
    channel->SetOwner(owner, 0);
    return channel.release();
}

FbxLayerChannelUserData* FbxLayerChannelUserData::CopyUserData(FbxLayerChannelOwner* owner,
                                                               FbxLayerChannelUserData& source) {
    FbxDynArray<const char*> names;
    for (const FbxCharString* name : source.mColumnNames) names.Append(name->Text());
    // Built without an owner and attached only after the items are copied. The names are borrowed
    // from the source just for this call, which makes its own strings of them.
    FbxOwned<FbxLayerChannelUserData> channel(
        CreateUserData(nullptr, "", source.mId, source.mColumnTypes, names));
    for (int32_t column = 0; column < channel->GetColumnCount(); ++column) {
        FbxLayerChannelArray* to = channel->GetColumnArray(column);
        FbxLayerChannelArray* from = source.GetColumnArray(column);
        if (!to || !from) continue;
        const int32_t count = from->GetCount();
        // The new items are not zeroed because the copy below overwrites them.
        if (count <= 0 || !to->SetItemCount(count, true)) continue;
        void* items = from->GetBuffer(FbxLayerChannelArray::eRead);
        void* target = to->GetBuffer(FbxLayerChannelArray::eReadWrite);
        if (items && target) std::memcpy(target, items, static_cast<size_t>(count) * from->ItemSize());
        if (target) to->ReleaseBuffer(target);
        if (items) from->ReleaseBuffer(items);
    }
    channel->SetOwner(owner, 0);
    return channel.release();
}

void FbxLayerChannelUserData::AllocateArrays() {
    FbxLayerChannel::AllocateArrays();
    const int32_t columns = mColumnTypes.Count();
    // The slots are asked for zeroed, so a column skipped below reads as a null array.
    mDirect->ReallocItems(columns);
    for (int32_t column = 0; column < columns; ++column) {
        const FbxValueType type = mColumnTypes[column].GetValueType();
        if (!HasColumnArray(type)) continue;
        // The slot buffer is obtained before the column array is made, so a refused buffer does
        // not leave an array that nothing points to.
        void* items = mDirect->GetBuffer(FbxLayerChannelArray::eReadWrite);
        if (!items) continue;
        FbxLayerChannelArray* array = FbxNew<FbxLayerChannelArray>(type);
        std::memcpy(static_cast<uint8_t*>(items) + static_cast<size_t>(column) * sizeof(void*), &array,
                    sizeof array);
        mDirect->ReleaseBuffer(items);
    }
}

FbxLayerChannelArray* FbxLayerChannelUserData::GetColumnArray(int32_t column) {
    FbxLayerChannelArray* array = nullptr;
    if (column < 0 || column >= GetColumnCount()) return nullptr;
    // GetAt copies the pointer out of the slot, so the caller gets the channel's own array and
    // must not free it. It stays valid until the columns are freed.
    return mDirect->GetAt(column, array) ? array : nullptr;
}

FbxDataTypeRef FbxLayerChannelUserData::GetColumnType(int32_t column) const {
    return column >= 0 && column < mColumnTypes.Count() ? mColumnTypes[column] : FbxDataTypeRef();
}

const char* FbxLayerChannelUserData::GetColumnName(int32_t column) const {
    return column >= 0 && column < mColumnNames.Count() ? mColumnNames[column]->Text() : nullptr;
}

void FbxLayerChannelUserData::FreeColumns() {
    if (mDirect) {
        // Goes to the storage directly, since GetCount and GetAt can be refused by a lock and the
        // column arrays would then be lost.
        const int32_t count = mDirect->GetStorage() ? mDirect->GetStorage()->Count() : 0;
        for (int32_t column = 0; column < count; ++column) {
            FbxLayerChannelArray* array = nullptr;
            std::memcpy(&array, mDirect->GetStorage()->ItemAt(column), sizeof array);
            FbxDelete(array);
        }
        mDirect->Clear();
    }
    mColumnNames.Clear();
    mColumnTypes.Free();
}

bool FbxLayerChannelUserData::Clear() {
    // The columns go first, while the direct array still holds the pointers to them.
    FreeColumns();
    FbxLayerChannel::Clear();
    return true;
}

int32_t FbxLayerChannelUserData::Footprint() {
    // Summed in 64 bits before being reduced to the 32-bit result. Two columns and 10 index items
    // give 16 + 40 + 4 + 32 + 16 = 108.
    const int64_t bytes =
        8 * static_cast<int64_t>(mDirect->GetCount()) + 4 * static_cast<int64_t>(mIndex->GetCount()) + 4 +
        16 * static_cast<int64_t>(mColumnTypes.Count()) + 8 * static_cast<int64_t>(mColumnNames.Count());
    return layerstream::FootprintInt32(bytes);
}

// ReadContent takes the fields in this same order, so a change here needs the matching change
// there: id, column count, each column's type name, name and items, then the index array, both
// modes and the channel name.
bool FbxLayerChannelUserData::WriteContent(FbxUserStream& stream) {
    using namespace layerstream;
    if (!WriteInt(stream, mId) || !WriteInt(stream, GetColumnCount())) return false;
    for (int32_t column = 0; column < GetColumnCount(); ++column) {
        if (!WriteText(stream, mColumnTypes[column].GetNameText()) ||
            !WriteText(stream, GetColumnName(column))) {
            return false;
        }
        FbxLayerChannelArray* array = GetColumnArray(column);
        // A column without an array is written as a count of 0, the same form as an empty array.
        if (!(array ? WriteArray(stream, *array) : WriteInt(stream, 0))) return false;
    }
    if (!WriteArray(stream, *mIndex)) return false;
    if (!WriteInt(stream, static_cast<int32_t>(GetMappingMode())) ||
        !WriteInt(stream, static_cast<int32_t>(GetReferenceMode()))) {
        return false;
    }
    return WriteText(stream, GetName().Text());
}

bool FbxLayerChannelUserData::ReadContent(FbxUserStream& stream) {
    using namespace layerstream;
    int32_t id = 0;
    int32_t columnCount = 0;
    if (!ReadInt(stream, id) || !ReadInt(stream, columnCount) || columnCount < 0) return false;
    // The old columns go only once the id and column count have been read, so a bad start leaves
    // the channel as it was. A later failure keeps the columns read so far.
    FreeColumns();
    mId = id;
    // Columns join one by one as their bytes arrive, so a lying count costs nothing.
    for (int32_t column = 0; column < columnCount; ++column) {
        FbxCharString typeName;
        FbxCharString columnName;
        if (!ReadText(stream, typeName) || !ReadText(stream, columnName)) return false;
        const FbxDataTypeRef type = FbxDataTypeRegistry::FindDataTypeByName(typeName.Text());
        if (!type.IsValid()) return false;
        FbxOwned<FbxLayerChannelArray> array;
        if (HasColumnArray(type.GetValueType())) {
            array = FbxMakeOwned<FbxLayerChannelArray>(type.GetValueType());
            if (!ReadArray(stream, *array)) return false;
        } else {
            int32_t itemCount = 0;
            // Without an array there is no item size to read by, so a count other than 0 fails the
            // record.
            if (!ReadInt(stream, itemCount) || itemCount != 0) return false;
        }
        FbxLayerChannelArray* item = array.get();
        // Add takes the address of the pointer, because the pointer itself is the item. Ownership
        // is given up only after Add succeeds; until then a failure frees the array.
        if (mDirect->Add(&item) < 0) return false;
        array.release();
        // Type and name follow the array at once, so the three lists stay in step when a later
        // column fails.
        mColumnTypes.Append(type);
        mColumnNames.Append(FbxMakeOwned<FbxCharString>(columnName.Text()));
    }
    if (!ReadArray(stream, *mIndex)) return false;
    int32_t mapping = 0;
    int32_t reference = 0;
    if (!ReadInt(stream, mapping) || !ReadInt(stream, reference)) return false;
    SetMappingMode(static_cast<FbxLayerMappingMode>(mapping));
    SetReferenceMode(static_cast<FbxLayerReferenceMode>(reference));
    FbxCharString name;
    if (!ReadText(stream, name)) return false;
    SetName(name.Text());
    return true;
}

}  // namespace vuvuvu
