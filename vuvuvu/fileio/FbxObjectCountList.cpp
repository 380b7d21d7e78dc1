#include "vuvuvu/fileio/FbxObjectCountList.h"

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

FbxObjectCountList::~FbxObjectCountList() {
    Clear();
}

bool FbxObjectCountList::Add(const char*, int32_t) {
    return false;
}

bool FbxObjectCountList::GetItem(int32_t index, FbxCharString& name, int32_t& count) const {
    if (index < 0 || index >= mNames.Count()) return false;
    name = *mNames[index];
    count = mCounts[index];
    return true;
}

FbxObjectCountList& FbxObjectCountList::CopyFrom(const FbxObjectCountList& other) {
    if (&other == this) return *this;
    Clear();
    for (int32_t i = 0; i < other.mNames.Count(); ++i) AppendItem(other.mNames[i]->Text(), other.mCounts[i]);
    return *this;
}

void FbxObjectCountList::Clear() {
    mNames.Clear();
    mCounts.Free();
}

void FbxObjectCountList::AppendItem(const char* name, int32_t count) {
    // The count goes first: should the name fail to be stored, every listed name
    // still has its count.
    mCounts.Append(count);
    mNames.Append(FbxMakeOwned<FbxCharString>(name));
}

}  // namespace vuvuvu
