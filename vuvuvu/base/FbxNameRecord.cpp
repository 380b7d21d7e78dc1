/*
 * Holds the current and initial name in one block: the current text, its NUL, a marker byte and,
 * only where the two differ, the initial text. Two empty names share kNoNames, which takes no
 * allocation and is never freed. Each change of name builds a whole new block with MakeNames and
 * hands it to TakeNames, which frees the old one. Spare text and namespace are strings of their
 * own.
 */
#include "vuvuvu/base/FbxNameRecord.h"

#include <cstring>
#include <utility>

#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/FbxOwningArray.h"
#include "vuvuvu/base/FbxTextList.h"

namespace vuvuvu {

FbxNameRecord::FbxNameRecord(const char* name) {
    SetInitialAndCurrentName(name);
}

// Swapping in the shared empty names frees a heap block if there is one.
FbxNameRecord::~FbxNameRecord() {
    TakeNames(const_cast<char*>(kNoNames));
}

// 'ab' for both names takes 2 + 2 = 4 bytes, ending in marker 0. Current 'ab' with initial 'xyz'
// takes 2 + 2 + 4 = 8: 'ab', NUL, marker 1, 'xyz', NUL.
char* FbxNameRecord::MakeNames(const char* current, size_t currentLength, const char* initial,
                               size_t initialLength) {
    const bool same = currentLength == initialLength && std::memcmp(current, initial, currentLength) == 0;
    if (same && currentLength == 0) return const_cast<char*>(kNoNames);
    const size_t size = currentLength + 2 + (same ? 0 : initialLength + 1);
    auto* block = static_cast<char*>(FbxAllocMemory(size));
    std::memcpy(block, current, currentLength);
    block[currentLength] = '\0';
    block[currentLength + 1] = same ? '\0' : '\1';
    if (!same) {
        std::memcpy(block + currentLength + 2, initial, initialLength);
        block[size - 1] = '\0';
    }
    return block;
}

// The old block goes only once the new one is built: the texts may come from it.
void FbxNameRecord::TakeNames(char* block) {
    if (mNames != kNoNames) FbxFreeMemory(mNames);
    mNames = block;
}

// Marker 0 means the initial name equals the current one, so that text serves for both. The
// pointer lies inside the names block and dangles after the next TakeNames.
const char* FbxNameRecord::InitialNameText() const {
    const char* marker = mNames + std::strlen(mNames) + 1;
    return *marker ? marker + 1 : mNames;
}

void FbxNameRecord::CopyConstructNames(const FbxNameRecord& other) {
    // Copying from itself would otherwise clear the spare text and the namespace.
    if (this == &other) return;
    mSpare.Clear();
    const char* initial = other.InitialNameText();
    TakeNames(MakeNames(other.mNames, std::strlen(other.mNames), initial, std::strlen(initial)));
    mNamespace.Clear();
}

void FbxNameRecord::Assign(const FbxNameRecord& other) {
    if (this == &other) return;
    CopyConstructNames(other);
    // These two come after CopyConstructNames, which empties both.
    mSpare.Assign(other.mSpare);
    mNamespace.Assign(other.mNamespace);
}

void FbxNameRecord::SetCurrentName(const char* text) {
    if (!text) text = "";
    const char* initial = InitialNameText();
    TakeNames(MakeNames(text, std::strlen(text), initial, std::strlen(initial)));
}

void FbxNameRecord::SetInitialAndCurrentName(const char* text) {
    if (!text) text = "";
    const size_t length = std::strlen(text);
    TakeNames(MakeNames(text, length, text, length));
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
    // Cuts from the end, and neighbouring separators give an empty part: 'a::b' gives 'b', '' and
    // then 'a', the last being the rest with no separator left.
    for (int32_t at = rest.LastIndexOfChar(separator); at >= 0; at = rest.LastIndexOfChar(separator)) {
        parts.Append(FbxMakeOwned<FbxCharString>(rest.SliceFrom(at + 1).Text()));
        rest = rest.HeadChars(at);
    }
    parts.Append(FbxMakeOwned<FbxCharString>(rest.Text()));
    partsOut = parts.ReleaseAll();
}

}  // namespace vuvuvu
