/*
 * Lets copies of a blob share one buffer and duplicates the bytes only when a holder of a shared
 * buffer asks to write. The share count is a heap block of its own, reached by all holders: Assign
 * joins a share, ReleaseBuffer leaves it, and AssignBytes starts a new one with a count of 1. A
 * released blob has neither buffer nor count and a size of 0.
 */
#include "vuvuvu/objects/FbxBlobValue.h"

#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

FbxBlobValue::FbxBlobValue(int32_t size) : mSize(size) {
    if (size < 1) return;
    // Zeroed so that a blob made for its size alone never hands out stale heap bytes.
    FbxOwnedBlock<unsigned char> data(
        static_cast<unsigned char*>(FbxAllocZeroed(static_cast<size_t>(size), 1)));
    mShareCount = FbxNew<int32_t>(1);
    mData = data.release();
}

FbxBlobValue::FbxBlobValue(const FbxBlobValue& other) noexcept {
    Assign(other);
}

FbxBlobValue& FbxBlobValue::operator=(const FbxBlobValue& other) noexcept {
    Assign(other);
    return *this;
}

void FbxBlobValue::InitEmpty() noexcept {
    mShareCount = nullptr;
    mData = nullptr;
    mSize = 0;
}

void FbxBlobValue::Assign(const FbxBlobValue& other) noexcept {
    // Releasing first would free the last share before it could be taken over again.
    if (&other == this) return;
    ReleaseBuffer();
    mShareCount = other.mShareCount;
    mData = other.mData;
    mSize = other.mSize;
    if (mShareCount) ++*mShareCount;
}

void FbxBlobValue::AssignBytes(const void* bytes, int32_t n) {
    if (n < 1) {
        ReleaseBuffer();
        return;
    }
    // Copied before the old share is dropped: the bytes may be this blob's own.
    FbxOwnedBlock<unsigned char> data(static_cast<unsigned char*>(FbxAllocBytes(static_cast<uint64_t>(n))));
    int32_t* count = FbxNew<int32_t>(1);
    std::memcpy(data.get(), bytes, static_cast<size_t>(n));
    ReleaseBuffer();
    mShareCount = count;
    mData = data.release();
    mSize = n;
}

void FbxBlobValue::ReleaseBuffer() noexcept {
    // Other holders keep the buffer; just the last one to leave frees it together with the count.
    if (mShareCount && --*mShareCount == 0) {
        FbxFreeMemory(mData);
        FbxDelete(mShareCount);
    }
    InitEmpty();
}

void* FbxBlobValue::GetWritableData() {
    // With two holders, AssignBytes gives this blob its own copy and the count of the old buffer
    // drops from 2 to 1, so writes stay invisible to the other holder.
    if (mShareCount && *mShareCount > 1) AssignBytes(mData, mSize);
    return mData;
}

bool FbxBlobValue::Equals(const FbxBlobValue& other) const {
    if (mSize != other.mSize) return false;
    // Blobs that share a buffer match without a byte comparison.
    if (mSize <= 0 || mData == other.mData) return true;
    if (!mData || !other.mData) return false;
    return std::memcmp(mData, other.mData, static_cast<size_t>(mSize)) == 0;
}

}  // namespace vuvuvu
