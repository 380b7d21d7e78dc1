#pragma once
// A table of (name, value) items kept sorted by name, searched by bisection.
// Names compare without regard to ASCII case unless the table is made
// case-sensitive; equal names may be added more than once.

#include <cstdint>

namespace vuvuvu {

class FbxNameTable {
public:
    struct Item {
        char* name;   // the table's own copy
        void* value;  // not owned
    };

    // The block grows in steps of this many items (at least 1).
    explicit FbxNameTable(int32_t step = 20);
    ~FbxNameTable();
    FbxNameTable(const FbxNameTable&) = delete;
    FbxNameTable& operator=(const FbxNameTable&) = delete;

    // Inserts a copy of the name (null counts as empty) at its sorted place; an
    // equal name goes before the equal item the search meets. Returns the items.
    Item* Add(const char* name, void* value);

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
    int32_t Capacity() const;
    const Item* Items() const { return mItems; }

private:
    Item* mItems = nullptr;
    int32_t mCount = 0;
    int32_t mSteps = 0;
    int32_t mStep;
    bool mCaseSensitive = false;
};

}  // namespace vuvuvu
