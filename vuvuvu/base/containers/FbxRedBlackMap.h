#pragma once
// Ordered map with unique keys: a red-black tree with parent links whose nodes
// never move while they are in the map, so a node pointer can serve as a handle.
// Nodes come either one by one from the memory handlers or from an item arena
// for maps that are built once and dropped together.

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

// The links every node starts with. The low two bits of flags hold the colour:
// 0 red, 1 black; a new node is red.
struct FbxRedBlackLinks {
    FbxRedBlackLinks* parent = nullptr;
    FbxRedBlackLinks* left = nullptr;
    FbxRedBlackLinks* right = nullptr;
    uint32_t flags = 0;

    bool IsRed() const { return (flags & 3u) == 0; }
    bool IsBlack() const { return !IsRed(); }
};

namespace detail {
// The key-free half of the tree, shared by every instance.
void RebalanceAfterInsert(FbxRedBlackLinks*& root, FbxRedBlackLinks* node);
// Takes the node out of the tree and clears its links; the node is not freed.
void Unlink(FbxRedBlackLinks*& root, FbxRedBlackLinks* node);
FbxRedBlackLinks* Leftmost(FbxRedBlackLinks* node);
FbxRedBlackLinks* Rightmost(FbxRedBlackLinks* node);
FbxRedBlackLinks* Successor(FbxRedBlackLinks* node);
FbxRedBlackLinks* Predecessor(FbxRedBlackLinks* node);
// Throws std::bad_alloc when a 32-bit count cannot take one more node.
void CheckRoomForOneMore(int32_t count);
}  // namespace detail

// Three-way comparison of a node's key with a lookup key: below zero when the
// node's key is smaller. Integers and pointers compare as numbers.
template <typename Key>
struct FbxRedBlackCompare {
    template <typename Lookup>
    static int Compare(const Key& nodeKey, const Lookup& key) {
        return nodeKey < key ? -1 : (key < nodeKey ? 1 : 0);
    }
};

template <typename T>
struct FbxRedBlackCompare<T*> {
    static int Compare(const T* nodeKey, const void* key) {
        const auto a = reinterpret_cast<uintptr_t>(nodeKey);
        const auto b = reinterpret_cast<uintptr_t>(key);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
};

// Texts compare by unsigned bytes (strcmp's order, null as empty); lookups by a
// plain text allocate nothing.
template <>
struct FbxRedBlackCompare<FbxCharString> {
    static int Compare(const FbxCharString& nodeKey, const char* key) {
        return std::strcmp(nodeKey.Text(), key ? key : "");
    }
    static int Compare(const FbxCharString& nodeKey, const FbxCharString& key) {
        return std::strcmp(nodeKey.Text(), key.Text());
    }
};

// A map without values (a set) uses this as its value type.
struct FbxNoValue {};

enum class FbxNodeSource {
    ePlain,  // one block per node, freed when the node goes
    eArena,  // nodes from an FbxItemArena, freed all together
};

template <typename Key, typename Value>
struct FbxRedBlackNode : FbxRedBlackLinks {
    template <typename K, typename V>
    FbxRedBlackNode(const K& k, const V& v) : key(k), value(v) {}

    Key key;
    [[no_unique_address]] Value value;
};

template <typename Key, typename Value, typename Compare = FbxRedBlackCompare<Key>,
          FbxNodeSource Source = FbxNodeSource::ePlain>
class FbxRedBlackMap {
public:
    using Node = FbxRedBlackNode<Key, Value>;

    struct InsertResult {
        Node* node;
        bool inserted;
    };

    class Iterator {
    public:
        explicit Iterator(Node* node) : mNode(node) {}
        Node& operator*() const { return *mNode; }
        Node* operator->() const { return mNode; }
        Iterator& operator++() {
            mNode = Next(mNode);
            return *this;
        }
        bool operator==(const Iterator& other) const { return mNode == other.mNode; }
        bool operator!=(const Iterator& other) const { return mNode != other.mNode; }

    private:
        Node* mNode;
    };

    FbxRedBlackMap() requires(Source == FbxNodeSource::ePlain) = default;
    // An arena map starts with room for this many nodes (at least one).
    explicit FbxRedBlackMap(uint64_t firstChunkNodes = 32) requires(Source == FbxNodeSource::eArena)
        : mArena(sizeof(Node), firstChunkNodes > 0 ? firstChunkNodes : 1) {}
    ~FbxRedBlackMap() { Clear(); }
    FbxRedBlackMap(const FbxRedBlackMap&) = delete;
    FbxRedBlackMap& operator=(const FbxRedBlackMap&) = delete;

    // Trades every node with the other map; nothing is allocated or freed.
    void Swap(FbxRedBlackMap& other) noexcept requires(Source == FbxNodeSource::ePlain) {
        std::swap(mRoot, other.mRoot);
        std::swap(mCount, other.mCount);
    }

    int32_t Count() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }
    Node* Root() const { return static_cast<Node*>(mRoot); }

    template <typename Lookup>
    Node* Find(const Lookup& key) const {
        FbxRedBlackLinks* node = mRoot;
        while (node) {
            const int order = Compare::Compare(static_cast<Node*>(node)->key, key);
            if (order == 0) return static_cast<Node*>(node);
            node = order < 0 ? node->right : node->left;
        }
        return nullptr;
    }

    // An existing key keeps its node and value (inserted = false). A new key is
    // copied into a new node; a failed allocation or copy leaves the map as it was.
    template <typename Lookup>
    InsertResult Insert(const Lookup& key, const Value& value = Value()) {
        FbxRedBlackLinks* parent = nullptr;
        FbxRedBlackLinks** slot = &mRoot;
        while (*slot) {
            parent = *slot;
            const int order = Compare::Compare(static_cast<Node*>(parent)->key, key);
            if (order == 0) return {static_cast<Node*>(parent), false};
            slot = order < 0 ? &parent->right : &parent->left;
        }
        detail::CheckRoomForOneMore(mCount);
        Node* node = NewNode(key, value);
        node->parent = parent;
        *slot = node;
        ++mCount;
        detail::RebalanceAfterInsert(mRoot, node);
        return {node, true};
    }

    // A null or absent key changes nothing. Returns whether a node was removed.
    template <typename Lookup>
    bool Remove(const Lookup& key) {
        if constexpr (std::is_pointer_v<Lookup>) {
            if (!key) return false;
        }
        Node* node = Find(key);
        if (!node) return false;
        RemoveNode(node);
        return true;
    }

    // The node must be in this map; it is unlinked, released and the count lowered.
    void RemoveNode(Node* node) {
        detail::Unlink(mRoot, node);
        --mCount;
        DeleteNode(node);
    }

    void Clear() {
        if constexpr (Source == FbxNodeSource::eArena) {
            if constexpr (!std::is_trivially_destructible_v<Node>) DestroyTree(Root());
            mArena.Reset();
        } else {
            DestroyTree(Root());
        }
        mRoot = nullptr;
        mCount = 0;
    }

    // Ascending key order; Next of the last node is null.
    Node* First() const { return static_cast<Node*>(detail::Leftmost(mRoot)); }
    Node* Last() const { return static_cast<Node*>(detail::Rightmost(mRoot)); }
    static Node* Next(Node* node) { return static_cast<Node*>(detail::Successor(node)); }
    static Node* Previous(Node* node) { return static_cast<Node*>(detail::Predecessor(node)); }
    Iterator begin() const { return Iterator(First()); }
    Iterator end() const { return Iterator(nullptr); }

private:
    template <typename Lookup>
    Node* NewNode(const Lookup& key, const Value& value) {
        if constexpr (Source == FbxNodeSource::eArena) {
            // A node that fails to build leaves its slot to the arena.
            return new (mArena.Allocate(1)) Node(key, value);
        } else {
            FbxOwnedBlock<void> memory(FbxAllocMemory(sizeof(Node)));
            Node* node = new (memory.get()) Node(key, value);
            (void)memory.release();  // the tree's now
            return node;
        }
    }

    void DeleteNode(Node* node) {
        node->~Node();
        if constexpr (Source == FbxNodeSource::ePlain) FbxFreeMemory(node);
    }

    // Post-order; the depth of a red-black tree stays below twice log2 of its count.
    void DestroyTree(Node* node) {
        if (!node) return;
        DestroyTree(static_cast<Node*>(node->left));
        DestroyTree(static_cast<Node*>(node->right));
        DeleteNode(node);
    }

    struct NoArena {};
    using Arena = std::conditional_t<Source == FbxNodeSource::eArena, FbxItemArena, NoArena>;

    FbxRedBlackLinks* mRoot = nullptr;
    [[no_unique_address]] Arena mArena;
    int32_t mCount = 0;
};

}  // namespace vuvuvu
