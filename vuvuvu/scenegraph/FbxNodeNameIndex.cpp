/*
 * Maps node names to nodes with an open-addressed hash table probed linearly. Build walks the
 * tree, sizes the table and places nodes through Locate; Find hashes the name the same way and
 * returns what the slot Locate stops at holds. Names are not copied: a lookup reads them from the
 * nodes again, so the nodes must outlive the index.
 */
#include "vuvuvu/scenegraph/FbxNodeNameIndex.h"

#include <cstring>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxNodeLinks.h"

namespace vuvuvu {

uint64_t FbxNodeNameIndex::Hash(const char* text) {
    // FNV-1a.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        hash = (hash ^ *c) * 0x100000001b3ull;
    }
    return hash;
}

const char* FbxNodeNameIndex::NameOf(const FbxNode* node) const {
    return mInitialName ? node->GetInitialName() : node->GetName();
}

FbxNodeNameIndex::Slot& FbxNodeNameIndex::Locate(const char* name, uint64_t hash) const {
    // Masking works as a modulo because the capacity is a power of two. With capacity 0 there is
    // no table to probe, so callers rule that out first.
    const uint64_t mask = mCapacity - 1;
    Slot* slots = mSlots.get();
    for (uint64_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (slot.node == nullptr) return slot;
        if (slot.hash == hash && std::strcmp(NameOf(slot.node), name) == 0) return slot;
    }
}

void FbxNodeNameIndex::Build(const FbxNode* root, bool initialName) {
    mSlots.reset();
    mCapacity = 0;
    mCount = 0;
    mInitialName = initialName;
    if (root == nullptr) return;

    // In the order FindChildByName searches, so the first node of a name keeps
    // its slot.
    const FbxNodeLinks links;
    FbxDynArray<FbxNode*> below;
    FbxDynArray<const FbxNode*> pending;
    pending.Append(root);
    while (pending.Count() > 0) {
        const FbxNode* node = pending[pending.Count() - 1];
        pending.RemoveAt(pending.Count() - 1);
        if (node != root) below.Append(const_cast<FbxNode*>(node));
        // Pushed last child first, so with children A and B the stack yields A, everything below
        // A, then B.
        for (int32_t i = links.ChildCount(node) - 1; i >= 0; --i) pending.Append(links.Child(node, i));
    }
    if (below.Count() == 0) return;

    // At most half full, so every probe ends at an empty slot.
    uint64_t capacity = 16;
    while (capacity < static_cast<uint64_t>(below.Count()) * 2) capacity *= 2;
    mSlots.reset(static_cast<Slot*>(FbxAllocZeroed(capacity, sizeof(Slot))));
    mCapacity = capacity;
    for (FbxNode* node : below) {
        const char* name = NameOf(node);
        const uint64_t hash = Hash(name);
        Slot& slot = Locate(name, hash);
        // An occupied slot means an earlier node has the name, so this one is dropped and not
        // counted.
        if (slot.node == nullptr) {
            slot = {hash, node};
            ++mCount;
        }
    }
}

FbxNode* FbxNodeNameIndex::Find(const char* name) const {
    if (name == nullptr || mCount == 0) return nullptr;
    return Locate(name, Hash(name)).node;
}

}  // namespace vuvuvu
