/*
 * Packs an object's current and initial name into one text, held in the record when it fits and in
 * a heap block when it does not. Renames, copies and long names go through StoreNames; short names
 * given at creation are written directly. SplitNamespace separately cuts the namespace text into
 * heap strings.
 */
#include "vuvuvu/base/text/FbxNameRecord.h"

#include <cstring>
#include <utility>

#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/text/FbxTextList.h"

namespace vuvuvu {

FbxNameRecord::FbxNameRecord(const char* name) {
    SetInitialAndCurrentName(name);
}

void FbxNameRecord::StoreNames(const char* current, size_t currentLength, const char* initial,
                               size_t initialLength) {
    const bool same = currentLength == initialLength && std::memcmp(current, initial, currentLength) == 0;
    // "Cube" for both names takes 4 + 2 = 6 bytes. Current "Box" with initial "Cube" takes 3 + 2 +
    // 5 = 10.
    const size_t size = currentLength + 2 + (same ? 0 : initialLength + 1);
    auto fill = [&](char* names) {
        std::memcpy(names, current, currentLength);
        names[currentLength] = '\0';
        names[currentLength + 1] = same ? '\0' : '\1';
        if (!same) {
            std::memcpy(names + currentLength + 2, initial, initialLength);
            names[size - 1] = '\0';
        }
    };
    if (size <= kShortNamesBytes) {
        // Built aside because SetCurrentName passes an initial name that may point into
        // mShortNames, which filling in place would overwrite before it was read.
        char built[kShortNamesBytes];
        fill(built);
        std::memcpy(mShortNames, built, size);
        mLongNames.reset();
        return;
    }
    FbxOwnedBlock<char> names(static_cast<char*>(FbxAllocMemory(size)));
    fill(names.get());
    // The old block is freed here, after fill has read from it. From now on Names ignores
    // mShortNames.
    mLongNames = std::move(names);
}

const char* FbxNameRecord::InitialNameText() const {
    const char* names = Names();
    // For "Box" renamed from "Cube" the marker is at index 4 and the initial name starts at 5.
    const char* marker = names + std::strlen(names) + 1;
    return *marker ? marker + 1 : names;
}

void FbxNameRecord::CopyConstructNames(const FbxNameRecord& other) {
    if (this == &other) return;
    mSpare.Clear();
    const char* initial = other.InitialNameText();
    const char* current = other.Names();
    StoreNames(current, std::strlen(current), initial, std::strlen(initial));
    mNamespace.Clear();
}

void FbxNameRecord::Assign(const FbxNameRecord& other) {
    if (this == &other) return;
    CopyConstructNames(other);
    // These follow the call above, which clears both texts.
    mSpare.Assign(other.mSpare);
    mNamespace.Assign(other.mNamespace);
}

void FbxNameRecord::SetCurrentName(const char* text) {
    if (!text) text = "";
    const char* initial = InitialNameText();
    StoreNames(text, std::strlen(text), initial, std::strlen(initial));
}

void FbxNameRecord::SetInitialAndCurrentName(const char* text) {
    if (!text) text = "";
    const size_t length = std::strlen(text);
    // Every object is named so at creation: a short name goes in with its two NULs,
    // with nothing to compare and nothing to stage (the text may be our own).
    if (length + 2 <= kShortNamesBytes) {
        std::memmove(mShortNames, text, length + 1);
        mShortNames[length + 1] = '\0';
        // Released after the move, since the text may lie in this block.
        mLongNames.reset();
        return;
    }
    StoreNames(text, length, text, length);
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
    // For 'a:b:c' the separator at 3 yields 'c' and leaves 'a:b', the one at 1 yields 'b' and
    // leaves 'a', which is added after the loop. Empty parts are kept: 'a::b' gives 'b', '', 'a'.
    for (int32_t at = rest.LastIndexOfChar(separator); at >= 0; at = rest.LastIndexOfChar(separator)) {
        parts.Append(FbxMakeOwned<FbxCharString>(rest.SliceFrom(at + 1).Text()));
        rest = rest.HeadChars(at);
    }
    parts.Append(FbxMakeOwned<FbxCharString>(rest.Text()));
    partsOut = parts.ReleaseAll();
}

}  // namespace vuvuvu
