#pragma once
// The value of a property in one table. Values of up to 8 bytes live in the cell;
// larger ones in one heap buffer the cell owns. Cells are counted like the other
// records of a table entry, but each belongs to one table at a time: a table that
// writes an inherited value first clones the cell.

#include <cstdint>

#include "vuvuvu/base/FbxOwned.h"
#include "vuvuvu/base/FbxRefCounted.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxPropertyValueCell : public FbxRefCounted<FbxPropertyValueCell> {
public:
    // The type's zero or empty value, then a copy of initial when given; a
    // reference (code 20) always starts null. The maker owns the fresh cell until
    // an entry takes it.
    static FbxOwned<FbxPropertyValueCell> Create(FbxValueType code, const void* initial);

    explicit FbxPropertyValueCell(FbxValueType code);
    ~FbxPropertyValueCell();
    FbxPropertyValueCell(const FbxPropertyValueCell&) = delete;
    FbxPropertyValueCell& operator=(const FbxPropertyValueCell&) = delete;

    FbxOwned<FbxPropertyValueCell> Clone() const;

    FbxValueType Type() const { return mType; }
    // The value itself; null when a heap value has no buffer.
    const void* Value() const;

    // Convert between the held value and a caller's value of a caller's type;
    // false when the conversion is not supported or fails.
    bool Get(void* out, FbxValueType type) const;
    bool Set(const void* value, FbxValueType type);

private:
    static constexpr size_t kInPlaceBytes = 8;

    void* MutableValue();

    FbxValueType mType;
    alignas(8) unsigned char mStorage[kInPlaceBytes] = {};
};

}  // namespace vuvuvu
