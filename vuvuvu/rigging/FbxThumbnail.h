#pragma once
// A small preview image of a scene or an object: uncompressed RGB or RGBA pixels at
// 64 x 64, 128 x 128 or a custom size taken from "CustomHeight" and "CustomWidth"
// when the size is set. Readers set the format, then the size, then copy the pixel
// bytes in; nothing here draws or decodes the image.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxThumbnail : public FbxObject {
public:
    enum DataFormat : int32_t { eRGB_24 = 0, eRGBA_32 = 1 };
    enum SizeCode : int32_t { eNotSet = 0, e64x64 = 64, e128x128 = 128, eCustomSize = -1 };
    // A custom image larger than this is refused: the size stays unset.
    static constexpr int64_t kMaxCustomBytes = int64_t(64) << 20;

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxThumbnail* Create(FbxObjectManager* manager, const char* name);

    FbxThumbnail(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: properties, then format, size and pixels.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;

    int32_t GetDataFormat() const { return mFormat; }
    int32_t GetSize() const { return mSize; }
    int32_t GetSizeInBytes() const { return int32_t(ByteCount(mFormat)); }
    // Null while the size is unset; writable up to GetSizeInBytes.
    uint8_t* GetImageData() const { return mPixels.get(); }
    int32_t GetCustomHeight() const { return mCustomHeight; }
    int32_t GetCustomWidth() const { return mCustomWidth; }

    // 0 and 1 are stored, anything else ignored. With pixels already there, a new
    // format gets a new zeroed block of its own byte count, so no copy can pass it.
    void SetDataFormat(int32_t format);
    // 64, 128 and -1 (the custom size read from the properties now) are stored and get
    // a zeroed pixel block; any other code, or a custom size that is negative or above
    // kMaxCustomBytes, leaves the size unset without pixels.
    void SetSize(int32_t size);
    // False while the size is unset; else copies the byte count.
    bool SetImageData(const uint8_t* bytes);

    const FbxPropertyRef& CustomHeight() const { return mCustomHeightProperty; }
    const FbxPropertyRef& CustomWidth() const { return mCustomWidthProperty; }

private:
    int64_t ByteCount(int32_t format) const;
    void AllocatePixels();

    FbxPropertyRef mCustomHeightProperty;
    FbxPropertyRef mCustomWidthProperty;
    int32_t mFormat = eRGB_24;
    int32_t mSize = eNotSet;
    int32_t mCustomHeight = 0;
    int32_t mCustomWidth = 0;
    FbxOwnedBlock<uint8_t> mPixels;
};

}  // namespace vuvuvu
