#pragma once
// Nodes below a root found by name in constant time on average, for callers that
// look up many names (a converter finding every bone of a skeleton). Find answers
// what FbxNode::FindChildByName(name, true, initialName) answers on the root: the
// first match depth first in child order. The index is a snapshot: renaming,
// adding, moving or destroying nodes below the root calls for a new Build.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxNode;

class FbxNodeNameIndex {
public:
    FbxNodeNameIndex() = default;
    FbxNodeNameIndex(const FbxNodeNameIndex&) = delete;
    FbxNodeNameIndex& operator=(const FbxNodeNameIndex&) = delete;

    // Indexes every node below the root (not the root itself) by its current
    // name, or by its initial name. A null root gives an empty index.
    void Build(const FbxNode* root, bool initialName = false);
    // Null when no indexed node has the name exactly.
    FbxNode* Find(const char* name) const;
    // Distinct names held.
    int32_t Count() const { return mCount; }

private:
    struct Slot {
        uint64_t hash;
        FbxNode* node;  // null: empty
    };
    static uint64_t Hash(const char* text);
    const char* NameOf(const FbxNode* node) const;
    // The slot holding the name, or the empty slot where it belongs.
    Slot& Locate(const char* name, uint64_t hash) const;

    FbxOwnedBlock<Slot> mSlots;
    uint64_t mCapacity = 0;  // a power of two, or 0
    int32_t mCount = 0;
    bool mInitialName = false;
};

}  // namespace vuvuvu
