/*
 * Manages the one heap block that holds an array's header and items, and ties the material variant
 * of it to a scene node. Sizes are set in blocks of four items, and a capacity out of reach gets a
 * size of 0, which callers turn into a refusal. For material storage, taking a lock fills an empty
 * array from the node, and releasing the write lock applies the array's order to the node.
 */
#include "vuvuvu/geometry/FbxLayerChannelStorage.h"

#include <cstring>
#include <new>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

FbxLayerChannelStorage::~FbxLayerChannelStorage() {
    Free();
}

void FbxLayerChannelStorage::Free() {
    FbxFreeAndClear(mBlock);
    mAllocatedSize = 0;
}

void FbxLayerChannelStorage::SetCapacity(int32_t capacity, bool zeroed) {
    if (capacity < 1) capacity = 1;
    const uint64_t bytes = BytesFor(capacity);
    if (bytes == 0) throw std::bad_alloc();
    if (mBlock && HeaderOf()->capacity == capacity) return;
    const int32_t count = Count();
    // The count is read beforehand because a first block has no valid header yet. mBlock changes
    // only after the null check, so a throw leaves the fields as they were.
    void* block = !mBlock && zeroed ? FbxAllocZeroed(1, bytes) : FbxReallocMemory(mBlock, bytes);
    if (!block) throw std::bad_alloc();
    mBlock = static_cast<uint8_t*>(block);
    mAllocatedSize = bytes;
    HeaderOf()->capacity = capacity;
    // Ten items cut to 2 blocks leave a count of 8.
    HeaderOf()->count = count < capacity * 4 ? count : capacity * 4;
}

bool FbxLayerChannelStorage::GrowsInPlaceTo(int32_t capacity) const {
    const uint64_t bytes = capacity >= 1 ? BytesFor(capacity) : 0;
    return mBlock && bytes != 0 && FbxGrowsInPlace(mBlock, bytes);
}

uint64_t FbxLayerChannelStorage::BytesFor(int32_t capacity) const {
    // The largest capacity that passes is 536870911 blocks, or 2147483644 items, exactly
    // kMaxItems. The product is taken in 64 bits so the test cannot overflow.
    if (static_cast<int64_t>(capacity) * 4 > static_cast<int64_t>(kMaxItems) + 3) return 0;
    return sizeof(Header) + FbxCheckedSize(static_cast<uint64_t>(capacity) * 4, mItemSize);
}

void FbxLayerChannelStorage::ZeroItems(int32_t first, int32_t end) {
    if (!mBlock || end <= first) return;
    std::memset(ItemAt(first), 0, static_cast<size_t>(end - first) * mItemSize);
}

// --- Material-bound storage ---

FbxObject* FbxMaterialBoundStorage::BoundNode() const {
    if (!mContainer) return nullptr;
    FbxObject* node = mContainer->RootProperty().GetDestinationMatching(
        FbxObjectFilter::ForClass(FbxNode::ClassId), mNodeIndex);
    return node && node->RuntimeClassInherits(FbxNode::ClassId) ? node : nullptr;
}

void FbxMaterialBoundStorage::OnAcquire() {
    if (!mContainer || mContainer->GetManager()->GetBulkDestroyMode() || Count() != 0) return;
    FbxNode* node = static_cast<FbxNode*>(BoundNode());
    if (!node) return;
    const int32_t count = node->MaterialCount();
    if (count <= 0) return;
    // Five materials need (5 + 3) / 4 = 2 blocks. A larger capacity is kept, and the block must
    // exist before SetCount writes into its header.
    SetCapacity((count + 3) / 4 > Capacity() ? (count + 3) / 4 : Capacity());
    SetCount(count);
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* material = node->MaterialAt(i);
        std::memcpy(ItemAt(i), &material, sizeof material);
    }
}

void FbxMaterialBoundStorage::OnReleaseWrite() {
    if (!mContainer || mContainer->GetManager()->GetBulkDestroyMode()) return;
    FbxNode* node = static_cast<FbxNode*>(BoundNode());
    if (!node) return;
    // The list is saved before the node is emptied. With A, B, C on the node and C, A in the
    // array, the node ends with C, A, B.
    FbxDynArray<FbxObject*> former;
    for (int32_t i = 0; i < node->MaterialCount(); ++i) former.Append(node->MaterialAt(i));
    node->DetachAllMaterials();
    for (int32_t i = 0; i < Count(); ++i) {
        FbxObject* material = nullptr;
        std::memcpy(&material, ItemAt(i), sizeof material);
        if (material) node->AddMaterial(material);
    }
    // Materials the array does not name stay on the node, after the array's.
    for (FbxObject* material : former) {
        if (!node->RootProperty().HasSourceObject(material)) node->AddMaterial(material);
    }
}

}  // namespace vuvuvu
