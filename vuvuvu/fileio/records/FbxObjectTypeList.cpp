/*
 * Keeps an ordered list of distinct type names, compared by their text. A linear lookup backs the
 * append and both moves, so moving a name that is not listed changes nothing.
 */
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

int32_t FbxObjectTypeList::IndexOf(const char* type) const {
    for (int32_t i = 0; i < mTypes.Count(); ++i) {
        if (mTypes[i]->EqualsText(type)) return i;
    }
    return -1;
}

bool FbxObjectTypeList::AppendUnique(const char* type) {
    if (IndexOf(type) >= 0) return false;
    mTypes.Append(FbxOwningArray<FbxCharString>::Owned(FbxNew<FbxCharString>(type)));
    return true;
}

void FbxObjectTypeList::MoveToFront(const char* type) {
    const int32_t index = IndexOf(type);
    if (index < 0) return;
    // The entry is taken out before the insert runs, so index still counts positions in the
    // untouched list.
    mTypes.InsertAt(0, mTypes.TakeAt(index));
}

void FbxObjectTypeList::MoveToEnd(const char* type) {
    const int32_t index = IndexOf(type);
    if (index < 0) return;
    mTypes.Append(mTypes.TakeAt(index));
}

void FbxObjectTypeList::Clear() {
    mTypes.Clear();
}

}  // namespace vuvuvu
