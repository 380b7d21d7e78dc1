/*
 * Stores pairs of text and value in an owning array and converts them to and from one text joined
 * by "~". SetFromJoinedText and Assign empty the list through Clear and then append through the
 * virtual InsertAt, so an override sees their insertions too. Texts are not escaped: one that
 * holds a "~" is split there when the joined form is read back. Values are not part of that form
 * and come back as 0.
 */
#include "vuvuvu/base/text/FbxTextList.h"

#include <cstring>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

FbxTextList::~FbxTextList() = default;

bool FbxTextList::SetTextAt(int32_t index, const char* text) {
    if (index < 0 || index >= mItems.Count()) return false;
    mItems[index]->text.AssignText(text);
    return true;
}

int32_t FbxTextList::InsertAt(int32_t index, const char* text, uint64_t value) {
    if (index < 0) return -1;
    // Braced: clang before 16 cannot initialise an aggregate from parentheses.
    return mItems.InsertAt(index, FbxMakeOwned<Pair>(Pair{FbxCharString(text), value}));
}

bool FbxTextList::RemoveAt(int32_t index) {
    return mItems.DestroyAt(index);
}

void FbxTextList::Clear() {
    mItems.Clear();
}

// Text already in out stays in front and gets no separator after it: "x" with the items "ab" and
// "c" becomes "xab~c", 1 + 1 + 3 = 5 characters.
void FbxTextList::JoinedText(FbxCharString& out) const {
    const int32_t count = mItems.Count();
    if (count == 0) return;
    // Lengths first, then one block: appending item by item would re-measure and
    // regrow the whole text each time, quadratic for long lists.
    const uint64_t outLength = out.Length();
    uint64_t total = outLength + uint64_t(count - 1);
    for (int32_t i = 0; i < count; ++i) total += mItems[i]->text.Length();
    // Equal only for a single empty text; two empty texts already add a separator.
    if (total == outLength) return;
    FbxCharString joined;
    if (!joined.Reserve(int64_t(total))) {
        // Beyond what one reserved block takes: grow as we go.
        for (int32_t i = 0; i < count; ++i) {
            if (i > 0) out.AppendChar('~');
            out.AppendString(mItems[i]->text);
        }
        return;
    }
    char* cursor = joined.Data();
    std::memcpy(cursor, out.Text(), size_t(outLength));
    cursor += outLength;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) *cursor++ = '~';
        const FbxCharString& text = mItems[i]->text;
        const size_t length = size_t(text.Length());
        std::memcpy(cursor, text.Text(), length);
        cursor += length;
    }
    out = std::move(joined);
}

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
            // "a~~b" gives three pairs, the middle one empty, while "a~" leaves an empty rest here
            // and gives one.
            if (*part != '\0') last = InsertAt(Count(), part, 0);
            break;
        }
        // Inside the copy the part ends at a separator, not at a terminator, so it is cut out by
        // length.
        const FbxCharString segment = FbxCharString::FromBuffer(part, static_cast<int32_t>(separator - part));
        last = InsertAt(Count(), segment.Text(), 0);
        part = separator + 1;
    }
    return last;
}

void FbxTextList::Assign(const FbxTextList& other) {
    // Clearing would otherwise destroy the pairs about to be copied.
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

void FbxTextList::FreeItemArray(FbxDynArray<FbxCharString*>& items) {
    for (FbxCharString* text : items) FbxCharString::DeleteHeapString(text);
    items.Free();
}

void FbxTextList::AppendHeapString(FbxDynArray<FbxCharString*>& items, const char* text) {
    FbxOwned<FbxCharString> copy(FbxCharString::NewFromText(text));
    // The copy stays owned here until the array has it, so an Append that throws does not leak it.
    items.Append(copy.get());
    (void)copy.release();  // the array's now
}

}  // namespace vuvuvu
