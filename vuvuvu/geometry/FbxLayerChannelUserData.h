#pragma once
// Per-geometry user data in named, typed columns. The direct array holds one
// reference per column: a column array of the column's value type for Bool,
// Integer, Float and Number columns, null for any other type. The element owns
// its column arrays, names and types. Its content record carries the columns
// by value (type name, column name, items), since the direct items are only
// addresses of the column arrays.

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"

namespace vuvuvu {

class FbxLayerChannelUserData : public FbxLayerChannel {
public:
    static FbxLayerChannelUserData* CreateUserData(FbxLayerChannelOwner* owner, const char* name, int32_t id,
                                                   const FbxDynArray<FbxDataTypeRef>& columnTypes,
                                                   const FbxDynArray<const char*>& columnNames);
    // Id, columns and column values of the source; no name, modes at their
    // defaults, no index items.
    static FbxLayerChannelUserData* CopyUserData(FbxLayerChannelOwner* owner,
                                                 FbxLayerChannelUserData& source);

    ~FbxLayerChannelUserData() override;

    // Also drops the columns; always true.
    bool Clear() override;
    int32_t Footprint() override;
    bool WriteContent(FbxUserStream& stream) override;
    // Replaces the columns with the record's; fails on a short record or an
    // unknown column type, keeping the columns read so far.
    bool ReadContent(FbxUserStream& stream) override;

    int32_t GetId() const { return mId; }
    int32_t GetColumnCount() const { return mColumnTypes.Count(); }
    FbxDataTypeRef GetColumnType(int32_t column) const;
    // Null past the last name.
    const char* GetColumnName(int32_t column) const;
    // Null for a column whose type has no column array.
    FbxLayerChannelArray* GetColumnArray(int32_t column);

protected:
    void AllocateArrays() override;

private:
    void FreeColumns();

    int32_t mId = 0;
    FbxDynArray<FbxDataTypeRef> mColumnTypes;
    FbxOwningArray<FbxCharString> mColumnNames;
};

}  // namespace vuvuvu
