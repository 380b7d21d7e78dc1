/*
 * Holds an ordered list of texts, each with a 64-bit value, as heap pairs that the array points to
 * and the list frees. New pairs come from InsertAt, which Assign and SetFromJoinedText also go
 * through. The joined form puts '~' between texts and carries no values. The helpers at the end
 * give arrays of heap strings the same ownership rules.
 */
#include "vuvuvu/base/FbxTextList.h"

#include <cstring>

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

FbxTextList::~FbxTextList() {
    FreeItemArray(mItems);
}

bool FbxTextList::SetTextAt(int32_t index, const char* text) {
    if (index < 0 || index >= mItems.Count()) return false;
    mItems[index]->text.AssignText(text);
    return true;
}

int32_t FbxTextList::InsertAt(int32_t index, const char* text, uint64_t value) {
    if (index < 0) return -1;
    // Braced: clang before 16 cannot initialise an aggregate from parentheses.
    Pair* pair = FbxNew<Pair>(Pair{FbxCharString(text), value});
    // The array holds the pair only once the insertion succeeds, so a throw has to free it here.
    try {
        return mItems.InsertAt(index, pair);
    } catch (...) {
        FbxDelete(pair);
        throw;
    }
}

bool FbxTextList::RemoveAt(int32_t index) {
    if (index < 0 || index >= mItems.Count()) return false;
    // Fetched first, because the removal takes the pointer out of the array.
    Pair* pair = mItems[index];
    mItems.RemoveAt(index);
    FbxDelete(pair);
    return true;
}

void FbxTextList::Clear() {
    FreeItemArray(mItems);
}

// Adds to whatever `out` already holds. A text must contain no '~' of its own if the result is to
// split back into the same items.
void FbxTextList::JoinedText(FbxCharString& out) const {
    for (int32_t i = 0; i < mItems.Count(); ++i) {
        if (i > 0) out.AppendChar('~');
        out.AppendString(mItems[i]->text);
    }
}

// "a~~b~" gives "a", "" and "b": an empty part before a separator becomes an item, an empty one
// after the last does not. Values start at 0, and the result is what the last InsertAt answered,
// or 0 when there is nothing to split.
int32_t FbxTextList::SetFromJoinedText(const char* text) {
    Clear();
    if (!text || text[0] == '\0') return 0;
    // Splitting a copy keeps the caller's text intact even when it is one of ours.
    const FbxCharString copy(text);
    int32_t last = 0;
    const char* part = copy.Text();
    for (;;) {
        const char* separator = std::strchr(part, '~');
        if (!separator) {
            if (*part != '\0') last = InsertAt(Count(), part, 0);
            break;
        }
        const FbxCharString segment = FbxCharString::FromBuffer(part, static_cast<int32_t>(separator - part));
        last = InsertAt(Count(), segment.Text(), 0);
        part = separator + 1;
    }
    return last;
}

void FbxTextList::Assign(const FbxTextList& other) {
    // Clearing first would empty the source if it were this same list.
    if (this == &other) return;
    Clear();
    for (int32_t i = 0; i < other.Count(); ++i)
        InsertAt(Count(), other.mItems[i]->text.Text(), other.mItems[i]->value);
}

const char* FbxTextList::TextAt(int32_t index) const {
    if (index < 0 || index >= mItems.Count()) return nullptr;
    return mItems[index]->text.Text();
}

uint64_t FbxTextList::ValueAt(int32_t index) const {
    if (index < 0 || index >= mItems.Count()) return 0;
    return mItems[index]->value;
}

void FbxTextList::FreeItemArray(FbxDynArray<Pair*>& items) {
    for (Pair* pair : items) FbxDelete(pair);
    items.Free();
}

void FbxTextList::FreeItemArray(FbxDynArray<FbxCharString*>& items) {
    for (FbxCharString* text : items) FbxCharString::DeleteHeapString(text);
    items.Free();
}

// Appends a new heap copy, which belongs to the array from then on and is released by the string
// form of FreeItemArray; if the append throws, the copy is freed here.
void FbxTextList::AppendHeapString(FbxDynArray<FbxCharString*>& items, const char* text) {
    FbxCharString* copy = FbxCharString::NewFromText(text);
    try {
        items.Append(copy);
    } catch (...) {
        FbxCharString::DeleteHeapString(copy);
        throw;
    }
}

}  // namespace vuvuvu
