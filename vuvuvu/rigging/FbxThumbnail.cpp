/*
 * Holds a small uncompressed image whose block size follows from a format and a size code. SetSize
 * is the centre: it drops the old pixels, reads the custom dimensions if needed and allocates a
 * zeroed block, which SetImageData then fills. ByteCount is the one place where the length is
 * worked out, so allocation, copying and the reported size agree.
 */
#include "vuvuvu/rigging/FbxThumbnail.h"

#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxThumbnail::ClassId;

FbxObject* FbxThumbnail::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxThumbnail>(manager, name, source);
}

FbxThumbnail* FbxThumbnail::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxThumbnail*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxThumbnail::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    // The state starts over as 24-bit with no size and no pixels, so SetImageData returns false
    // until SetSize has accepted a code.
    mFormat = eRGB_24;
    mSize = eNotSet;
    mCustomHeight = mCustomWidth = 0;
    mPixels.reset();
}

void FbxThumbnail::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // With both dimensions at 100, the custom size in RGB takes 100 * 100 * 3 = 30000 bytes.
    const int32_t hundred = 100;
    mCustomHeightProperty = FbxDeclareProperty(root, "CustomHeight", FbxIntegerDataType, firstInstance,
                                               &hundred, FbxValueType::Integer);
    mCustomWidthProperty = FbxDeclareProperty(root, "CustomWidth", FbxIntegerDataType, firstInstance,
                                              &hundred, FbxValueType::Integer);
}

void FbxThumbnail::TearDown(bool recursive) {
    mPixels.reset();
    FbxObject::TearDown(recursive);
}

FbxObject& FbxThumbnail::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    // The properties must be copied first, because SetSize below reads the custom dimensions from
    // them.
    FbxObject::CopyFrom(other);
    const auto& thumbnail = static_cast<const FbxThumbnail&>(other);
    SetDataFormat(thumbnail.mFormat);
    SetSize(thumbnail.mSize);
    // The source cached its dimensions when its size was set, and its properties may have changed
    // since. Unequal byte counts therefore leave the new block zeroed instead of reading past the
    // source's pixels.
    if (thumbnail.mPixels && GetSizeInBytes() == thumbnail.GetSizeInBytes())
        SetImageData(thumbnail.mPixels.get());
    return *this;
}

int64_t FbxThumbnail::ByteCount(int32_t format) const {
    // For 64 x 64 this gives 12288 bytes in RGB and 16384 in RGBA.
    const int64_t bytesPerPixel = format == eRGBA_32 ? 4 : 3;
    switch (mSize) {
        case e64x64:
            return 64 * 64 * bytesPerPixel;
        case e128x128:
            return 128 * 128 * bytesPerPixel;
        case eCustomSize:
            return int64_t(mCustomHeight) * mCustomWidth * bytesPerPixel;
        default:
            return 0;
    }
}

void FbxThumbnail::AllocatePixels() {
    mPixels.reset();
    const int64_t bytes = ByteCount(mFormat);
    // Zeroed, so a short "ImageData" leaves black pixels rather than old memory.
    if (bytes > 0) mPixels.reset(static_cast<uint8_t*>(FbxAllocZeroed(size_t(bytes), 1)));
}

void FbxThumbnail::SetDataFormat(int32_t format) {
    if (format != eRGB_24 && format != eRGBA_32) return;
    if (format == mFormat) return;
    mFormat = format;
    // Without pixels only the format is stored, and a later SetSize allocates for it. With pixels,
    // the old image is discarded, not converted.
    if (mPixels) AllocatePixels();
}

void FbxThumbnail::SetSize(int32_t size) {
    mPixels.reset();
    mSize = eNotSet;
    if (size != e64x64 && size != e128x128 && size != eCustomSize) return;
    mSize = size;
    if (size == eCustomSize) {
        mCustomHeight = FbxReadProperty<int32_t>(mCustomHeightProperty, FbxValueType::Integer);
        mCustomWidth = FbxReadProperty<int32_t>(mCustomWidthProperty, FbxValueType::Integer);
        // The byte count in 64 bits: two custom dimensions can overflow 32.
        const int64_t bytes = ByteCount(eRGBA_32);
        // The limit is tested at four bytes per pixel whatever the current format, so a later
        // switch to RGBA stays within it. 4096 x 4096 is exactly 67108864 bytes and passes; one
        // more row is refused.
        if (mCustomHeight < 0 || mCustomWidth < 0 || bytes > kMaxCustomBytes) {
            mSize = eNotSet;
            return;
        }
    }
    AllocatePixels();
}

bool FbxThumbnail::SetImageData(const uint8_t* bytes) {
    if (mSize == eNotSet) return false;
    const int32_t count = GetSizeInBytes();
    // The caller must supply at least GetSizeInBytes bytes. True only says that a size is set:
    // null bytes copy nothing and still return true.
    if (count > 0 && bytes && mPixels) std::memcpy(mPixels.get(), bytes, size_t(count));
    return true;
}

}  // namespace vuvuvu
