#pragma once
// A block of bytes whose copies share one buffer through a shared count; a
// writer gets a private copy first (copy on write).

#include <cstdint>

namespace vuvuvu {

class FbxBlobValue {
public:
    FbxBlobValue() noexcept = default;
    // A size below 1 gives an empty blob that keeps the given size in its size
    // field; otherwise a buffer of that many zero bytes.
    explicit FbxBlobValue(int32_t size);
    FbxBlobValue(const FbxBlobValue& other) noexcept;
    FbxBlobValue& operator=(const FbxBlobValue& other) noexcept;
    ~FbxBlobValue() { Release(); }

    void InitEmpty() noexcept;
    // Shares the other's buffer; nothing when other is this blob.
    void Assign(const FbxBlobValue& other) noexcept;
    // A private copy of n bytes; n below 1 leaves the blob empty.
    void AssignBytes(const void* bytes, int32_t n);
    // Drops this blob's share (the last one frees the buffer) and empties it.
    void ReleaseBuffer() noexcept;
    void Release() noexcept { ReleaseBuffer(); }

    // The buffer, made private to this blob first when it is shared.
    void* GetWritableData();
    const void* GetData() const { return mData; }
    int32_t GetSize() const { return mSize; }
    // Holders of the buffer, 0 for an empty blob.
    int32_t ShareCount() const { return mShareCount ? *mShareCount : 0; }

    // Same size and, for a non-zero size, the same bytes.
    bool Equals(const FbxBlobValue& other) const;

private:
    int32_t* mShareCount = nullptr;
    unsigned char* mData = nullptr;
    int32_t mSize = 0;
};

static_assert(sizeof(FbxBlobValue) == 24);

}  // namespace vuvuvu
