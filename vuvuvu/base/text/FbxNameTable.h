#pragma once
// A table of (name, value) items kept sorted by name, searched by bisection.
// Names compare without regard to ASCII case unless the table is made
// case-sensitive; equal names may be added more than once.
//
// The items sit in a row of bounded spans rather than one block, so an insert
// moves at most one span's tail: filling a table with 100,000 names in any order
// stays fast. Indices and search results are those of one sorted block.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxNameTable {
public:
    struct Item {
        char* name;   // the table's own copy
        void* value;  // not owned
    };

    // The first span holds this many items (at least 1) and grows by doubling.
    explicit FbxNameTable(int32_t step = 20);
    ~FbxNameTable();
    FbxNameTable(const FbxNameTable&) = delete;
    FbxNameTable& operator=(const FbxNameTable&) = delete;

    // Inserts a copy of the name (null counts as empty) at its sorted place; an
    // equal name goes before the equal item the search meets. Returns its index.
    int32_t Add(const char* name, void* value);

    // The value of an item with this name and its index, or null and -1.
    void* Find(const char* name, int32_t* indexOut = nullptr) const;
    // Null, with nameOut unwritten, for an index outside the table.
    void* ItemAt(int32_t i, const char** nameOut = nullptr) const;
    // The address of item i's value, or null outside the table.
    void** ValueAt(int32_t i);
    // False for an index outside the table.
    bool RemoveAt(int32_t i);
    void Clear();

    // Changing the rule puts the items present in the new order.
    void SetCaseSensitive(bool caseSensitive);
    bool IsCaseSensitive() const { return mCaseSensitive; }

    int32_t Count() const { return mCount; }
    // Items the table can hold before it allocates again.
    int32_t Capacity() const;

private:
    struct Span {
        Item* items;
        int32_t count;
        int32_t capacity;
        int32_t start;  // index of the span's first item in the whole table
    };

    int32_t SpanOf(int32_t index) const;
    Item& ItemRef(int32_t index) const;
    int32_t Search(const char* name, bool& found) const;
    void InsertItem(int32_t index, const Item& item);
    void SplitSpan(int32_t s);
    void ShiftStarts(int32_t fromSpan, int32_t delta);

    FbxDynArray<Span> mSpans;
    int32_t mCount = 0;
    int32_t mStep;
    int32_t mSpanLimit;
    bool mCaseSensitive = false;
};

}  // namespace vuvuvu
