#include "vuvuvu/objects/FbxBlobValue.h"

#include <cstring>

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

FbxBlobValue::FbxBlobValue(int32_t size) : mSize(size) {
    if (size < 1) return;
    // Zeroed so that a blob made for its size alone never hands out stale heap bytes.
    mData = static_cast<unsigned char*>(FbxAllocZeroed(static_cast<size_t>(size), 1));
    try {
        mShareCount = FbxNew<int32_t>(1);
    } catch (...) {
        FbxFreeMemory(mData);
        throw;
    }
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
    unsigned char* data = static_cast<unsigned char*>(FbxAllocBytes(static_cast<uint64_t>(n)));
    int32_t* count;
    try {
        count = FbxNew<int32_t>(1);
    } catch (...) {
        FbxFreeMemory(data);
        throw;
    }
    std::memcpy(data, bytes, static_cast<size_t>(n));
    ReleaseBuffer();
    mShareCount = count;
    mData = data;
    mSize = n;
}

void FbxBlobValue::ReleaseBuffer() noexcept {
    if (mShareCount && --*mShareCount == 0) {
        FbxFreeMemory(mData);
        FbxDelete(mShareCount);
    }
    InitEmpty();
}

void* FbxBlobValue::GetWritableData() {
    if (mShareCount && *mShareCount > 1) AssignBytes(mData, mSize);
    return mData;
}

bool FbxBlobValue::Equals(const FbxBlobValue& other) const {
    if (mSize != other.mSize) return false;
    if (mSize <= 0 || mData == other.mData) return true;
    if (!mData || !other.mData) return false;
    return std::memcmp(mData, other.mData, static_cast<size_t>(mSize)) == 0;
}

}  // namespace vuvuvu
