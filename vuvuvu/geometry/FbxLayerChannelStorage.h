#pragma once
// The block behind a layer element array: one heap block holding an int32 item
// count, an int32 capacity counted in blocks of four items, then the items. The
// storage knows nothing of locks; its two hooks run when the owning array takes
// a lock (acquire) and when it gives the write lock back (release).

#include <cstddef>
#include <cstdint>

namespace vuvuvu {

class FbxObject;

class FbxLayerChannelStorage {
public:
    explicit FbxLayerChannelStorage(uint32_t itemSize) : mItemSize(itemSize) {}
    FbxLayerChannelStorage(const FbxLayerChannelStorage&) = delete;
    FbxLayerChannelStorage& operator=(const FbxLayerChannelStorage&) = delete;
    virtual ~FbxLayerChannelStorage();

    // Runs when the array's write lock is released.
    virtual void OnReleaseWrite() {}
    // Runs whenever the array takes a read or write lock.
    virtual void OnAcquire() {}
    // False for storage whose hooks do nothing, so the array can skip the calls.
    virtual bool HasHooks() const { return false; }

    uint32_t ItemSize() const { return mItemSize; }
    size_t AllocatedSize() const { return mAllocatedSize; }
    bool HasBlock() const { return mBlock != nullptr; }
    int32_t Count() const { return mBlock ? HeaderOf()->count : 0; }
    // In blocks of four items.
    int32_t Capacity() const { return mBlock ? HeaderOf()->capacity : 0; }
    // Null while there is no block.
    uint8_t* Items() { return mBlock ? mBlock + sizeof(Header) : nullptr; }
    const uint8_t* Items() const { return mBlock ? mBlock + sizeof(Header) : nullptr; }
    uint8_t* ItemAt(int32_t index) { return Items() + static_cast<size_t>(index) * mItemSize; }

    void Free();
    // Reallocates to exactly `capacity` blocks (at least one); the count is cut to
    // what the new capacity holds. Throws std::bad_alloc when the size is out of
    // reach or the memory is not there. A first block asked for zeroed comes from
    // zeroed memory, so a large array is not written twice before its items are.
    void SetCapacity(int32_t capacity, bool zeroed = false);
    // Whether SetCapacity(capacity) keeps the block where it is, items and all.
    bool GrowsInPlaceTo(int32_t capacity) const;
    // The caller keeps count within the capacity.
    void SetCount(int32_t count) { HeaderOf()->count = count; }
    void ZeroItems(int32_t first, int32_t end);

    // The most items an array may hold: the capacity in blocks stays a 32-bit count
    // and the count itself is one.
    static constexpr int32_t kMaxItems = INT32_MAX - 3;

private:
    struct Header {
        int32_t count;
        int32_t capacity;
    };
    Header* HeaderOf() const { return reinterpret_cast<Header*>(mBlock); }
    // The block's size for a capacity of at least one block, 0 past the most
    // items an array may hold.
    uint64_t BytesFor(int32_t capacity) const;

    size_t mAllocatedSize = 0;
    uint8_t* mBlock = nullptr;
    uint32_t mItemSize;
};

// The material element's direct array: while bound to a node, an empty array reads
// as the node's materials, and writing the array reorders the node's materials.
class FbxMaterialBoundStorage : public FbxLayerChannelStorage {
public:
    FbxMaterialBoundStorage() : FbxLayerChannelStorage(sizeof(void*)) {}

    void OnReleaseWrite() override;
    void OnAcquire() override;
    bool HasHooks() const override { return true; }

    // The node is the nodeIndex-th node the container is connected to. Null unbinds.
    void Bind(FbxObject* container, int32_t nodeIndex) {
        mContainer = container;
        mNodeIndex = nodeIndex;
    }
    FbxObject* Container() const { return mContainer; }
    int32_t NodeIndex() const { return mNodeIndex; }

private:
    FbxObject* BoundNode() const;

    FbxObject* mContainer = nullptr;
    int32_t mNodeIndex = 0;
};

}  // namespace vuvuvu
