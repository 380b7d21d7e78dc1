#pragma once
// A list of (text, 64-bit value) pairs in insertion order, with a text form in
// which the texts are joined by "~". Objects report their type flags through it.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"

namespace vuvuvu {

class FbxTextList {
public:
    // The value is a number or a pointer, as the list's user chooses.
    struct Pair {
        FbxCharString text;
        uint64_t value;
    };

    FbxTextList() = default;
    FbxTextList(const FbxTextList&) = delete;
    FbxTextList& operator=(const FbxTextList&) = delete;
    virtual ~FbxTextList();

    // False for an index outside the list.
    virtual bool SetTextAt(int32_t index, const char* text);
    // An index beyond the count appends; a negative one adds nothing and returns -1.
    virtual int32_t InsertAt(int32_t index, const char* text, uint64_t value);
    // False for an index outside the list.
    virtual bool RemoveAt(int32_t index);
    virtual void Clear();
    // Appends the texts joined by "~" to out (which is not cleared first).
    virtual void JoinedText(FbxCharString& out) const;
    // Replaces the pairs by the "~"-separated parts of text with value 0. Empty
    // parts count, except one after a final "~". Returns the index of the last
    // pair added, 0 for an empty text.
    virtual int32_t SetFromJoinedText(const char* text);

    int32_t Add(const char* text, uint64_t value) { return InsertAt(Count(), text, value); }
    void Assign(const FbxTextList& other);

    int32_t Count() const { return mItems.Count(); }
    // Null for an index outside the list.
    const char* TextAt(int32_t index) const;
    uint64_t ValueAt(int32_t index) const;

    // Releases an array of heap strings (FbxCharString::NewFromText) that an API
    // filled for its caller, and leaves it empty.
    static void FreeItemArray(FbxDynArray<FbxCharString*>& items);
    // Appends a heap copy of text to such an array of heap strings.
    static void AppendHeapString(FbxDynArray<FbxCharString*>& items, const char* text);

private:
    FbxOwningArray<Pair> mItems;
};

}  // namespace vuvuvu
