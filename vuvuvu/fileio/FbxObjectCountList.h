#pragma once
// Object-type names with a count each: the statistics a reader gathers from a
// file's header or definitions and the importer keeps and sums. The base list
// takes no items through Add (the importer's list is filled only by copying);
// the readers' lists derive from it and append.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"

namespace vuvuvu {

class FbxObjectCountList {
public:
    FbxObjectCountList() = default;
    FbxObjectCountList(const FbxObjectCountList&) = delete;
    FbxObjectCountList& operator=(const FbxObjectCountList&) = delete;
    virtual ~FbxObjectCountList();

    // Adds nothing here: false.
    virtual bool Add(const char* name, int32_t count);

    int32_t GetCount() const { return mNames.Count(); }
    // False outside 0 to GetCount() - 1.
    bool GetItem(int32_t index, FbxCharString& name, int32_t& count) const;
    // Replaces the items by copies of the other list's, in order; copying the
    // list onto itself changes nothing.
    FbxObjectCountList& CopyFrom(const FbxObjectCountList& other);
    void Clear();

protected:
    // Appends a copy of the name with the count.
    void AppendItem(const char* name, int32_t count);

private:
    FbxOwningArray<FbxCharString> mNames;  // as long as mCounts
    FbxDynArray<int32_t> mCounts;
};

// The readers' statistics: Add appends every pair it is given.
class FbxReaderObjectCountList : public FbxObjectCountList {
public:
    bool Add(const char* name, int32_t count) override {
        AppendItem(name, count);
        return true;
    }
};

}  // namespace vuvuvu
