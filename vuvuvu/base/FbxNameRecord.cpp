#include "vuvuvu/base/FbxNameRecord.h"

#include <utility>

#include "vuvuvu/base/FbxOwningArray.h"
#include "vuvuvu/base/FbxTextList.h"

namespace vuvuvu {

FbxNameRecord::FbxNameRecord(const char* name) {
    SetInitialAndCurrentName(name);
}

void FbxNameRecord::CopyConstructNames(const FbxNameRecord& other) {
    if (this == &other) return;
    mSpare.Clear();
    mInitialName.Assign(other.mInitialName);
    mCurrentName.Assign(other.mCurrentName);
    mNamespace.Clear();
}

void FbxNameRecord::Assign(const FbxNameRecord& other) {
    if (this == &other) return;
    mSpare.Assign(other.mSpare);
    mInitialName.Assign(other.mInitialName);
    mCurrentName.Assign(other.mCurrentName);
    mNamespace.Assign(other.mNamespace);
}

void FbxNameRecord::SetInitialAndCurrentName(const char* text) {
    mInitialName.AssignText(text);
    mCurrentName.AssignText(text);
}

void FbxNameRecord::SplitNamespace(FbxDynArray<FbxCharString*>& partsOut, char separator) const {
    FbxTextList::FreeItemArray(partsOut);
    if (mNamespace.IsEmpty()) return;
    FbxCharString rest(mNamespace);
    // A NUL separator would be found at the end of the text for ever.
    if (separator == '\0') {
        FbxTextList::AppendHeapString(partsOut, rest.Text());
        return;
    }
    // Gathered aside and handed over whole, so a failure leaves the caller's array empty.
    FbxOwningArray<FbxCharString> parts;
    for (int32_t at = rest.LastIndexOfChar(separator); at >= 0; at = rest.LastIndexOfChar(separator)) {
        parts.Append(FbxMakeOwned<FbxCharString>(rest.SliceFrom(at + 1).Text()));
        rest = rest.HeadChars(at);
    }
    parts.Append(FbxMakeOwned<FbxCharString>(rest.Text()));
    partsOut = parts.ReleaseAll();
}

}  // namespace vuvuvu
