/*
 * Checks how a thumbnail turns a pixel format and a size code into a zeroed pixel block, and how
 * that block follows later changes and copies. Format 0 takes 3 bytes per pixel and format 1 takes
 * 4. Size codes 64 and 128 stand for squares of that edge, while -1 takes its edges from the
 * custom height and width properties. Those properties count at the moment the size is set, so the
 * tests write them first. The fixture gives each test its own manager.
 */
#include "vuvuvu/rigging/FbxThumbnail.h"

#include <gtest/gtest.h>

#include <vector>

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {
namespace {

class FbxThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    // Stores the dimensions as Integer properties and leaves format and size at 0, so the caller
    // still has to call SetSize before there is a pixel block.
    FbxThumbnail* Make(int32_t height = 100, int32_t width = 100) {
        FbxThumbnail* thumbnail = FbxThumbnail::Create(mManager, "thumb");
        FbxWriteProperty(thumbnail->CustomHeight(), FbxValueType::Integer, height);
        FbxWriteProperty(thumbnail->CustomWidth(), FbxValueType::Integer, width);
        return thumbnail;
    }

    FbxObjectManager* mManager = nullptr;
};

TEST_F(FbxThumbnailTest, IsRegisteredAndBoundWhereDocumentInformationLooks) {
    EXPECT_EQ(FbxObjectManager::FindClassByName("FbxThumbnail"), FbxThumbnail::ClassId);
    FbxThumbnail* thumbnail = FbxThumbnail::Create(mManager, "thumb");
    EXPECT_EQ(thumbnail->GetDataFormat(), 0);
    EXPECT_EQ(thumbnail->GetSize(), 0);
    EXPECT_EQ(thumbnail->GetSizeInBytes(), 0);
    EXPECT_EQ(thumbnail->GetImageData(), nullptr);
    EXPECT_EQ(FbxReadProperty<int32_t>(thumbnail->CustomHeight(), FbxValueType::Integer), 100);
    EXPECT_EQ(FbxReadProperty<int32_t>(thumbnail->CustomWidth(), FbxValueType::Integer), 100);
    FbxDocumentInfo* info = FbxDocumentInfo::Create(mManager, "info");
    info->SetSceneThumbnail(thumbnail);
    EXPECT_EQ(info->GetSceneThumbnail(), thumbnail);
}

struct SizeCase {
    int32_t format, size, height, width;
    int32_t bytes;  // 0: the size stays unset, without pixels
    // GetSize afterwards: the code itself when it was accepted, 0 when it was refused.
    int32_t storedSize;
};

TEST_F(FbxThumbnailTest, SizeCodesGiveTheirByteCountsInZeroedBlocks) {
    // Square codes ignore the custom dimensions: 64 x 64 x 3 = 12288 although both properties say
    // 100. Code -1 uses them: 10 x 20 x 3 = 600, or 800 with 4 bytes per pixel.
    const SizeCase cases[] = {
        {0, 64, 100, 100, 12288, 64},   {1, 64, 100, 100, 16384, 64}, {0, 128, 100, 100, 49152, 128},
        {1, 128, 100, 100, 65536, 128}, {0, -1, 10, 20, 600, -1},     {1, -1, 10, 20, 800, -1},
        {0, 100, 100, 100, 0, 0},     // no such code
        {1, -1, 5000, 5000, 0, 0},    // 100,000,000 bytes: past the cap
        {1, -1, 65536, 65536, 0, 0},  // the product overflows 32 bits
        {0, -1, -10, 20, 0, 0},       // a negative dimension
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.size << " " << c.height << "x" << c.width);
        FbxThumbnail* thumbnail = Make(c.height, c.width);
        thumbnail->SetDataFormat(c.format);
        thumbnail->SetSize(c.size);
        EXPECT_EQ(thumbnail->GetSize(), c.storedSize);
        EXPECT_EQ(thumbnail->GetSizeInBytes(), c.bytes);
        if (c.bytes == 0) {
            EXPECT_EQ(thumbnail->GetImageData(), nullptr);
            // With no size set the call is refused even for a null pointer, so false is expected
            // in these rows.
            EXPECT_EQ(thumbnail->SetImageData(nullptr), c.storedSize != 0);
            continue;
        }
        // Fatal on purpose, since the vector below reads c.bytes bytes from this pointer.
        ASSERT_NE(thumbnail->GetImageData(), nullptr);
        const std::vector<uint8_t> zeros(size_t(c.bytes), 0);
        EXPECT_EQ(std::vector<uint8_t>(thumbnail->GetImageData(), thumbnail->GetImageData() + c.bytes),
                  zeros);
    }
}

// The block follows the format: writing the new byte count never passes its end (ASan).
TEST_F(FbxThumbnailTest, AFormatChangeAfterTheSizeGetsABlockOfTheNewCount) {
    FbxThumbnail* thumbnail = Make();
    thumbnail->SetSize(64);
    ASSERT_EQ(thumbnail->GetSizeInBytes(), 12288);
    // Still 64 x 64 pixels, now at 4 bytes each: the count grows by 4096 to 16384 without another
    // SetSize.
    thumbnail->SetDataFormat(1);
    ASSERT_EQ(thumbnail->GetSizeInBytes(), 16384);
    const std::vector<uint8_t> bytes(16384, 7);
    EXPECT_TRUE(thumbnail->SetImageData(bytes.data()));
    // Index 16383 is the last byte of the larger block and lies beyond the old 12288.
    EXPECT_EQ(thumbnail->GetImageData()[16383], 7);
    thumbnail->SetDataFormat(5);  // ignored
    EXPECT_EQ(thumbnail->GetDataFormat(), 1);
}

TEST_F(FbxThumbnailTest, CustomSizeKeepsTheDimensionsOfItsTime) {
    FbxThumbnail* thumbnail = Make(10, 20);
    thumbnail->SetSize(-1);
    // The block keeps its 10 x 20 x 3 = 600 bytes until SetSize(-1) runs again and reads 50 x 20 x
    // 3 = 3000.
    FbxWriteProperty(thumbnail->CustomHeight(), FbxValueType::Integer, 50);
    EXPECT_EQ(thumbnail->GetSizeInBytes(), 600);
    thumbnail->SetSize(-1);
    EXPECT_EQ(thumbnail->GetSizeInBytes(), 3000);
    // A zero dimension differs from a negative one: code -1 is kept with no pixels, and setting
    // null data succeeds.
    FbxThumbnail* empty = Make(0, 20);
    empty->SetSize(-1);
    EXPECT_EQ(empty->GetSize(), -1);
    EXPECT_EQ(empty->GetImageData(), nullptr);
    EXPECT_TRUE(empty->SetImageData(nullptr));
}

TEST_F(FbxThumbnailTest, CopiesFormatSizeAndPixels) {
    FbxThumbnail* source = Make();
    source->SetDataFormat(1);
    source->SetSize(64);
    std::vector<uint8_t> bytes(16384);
    // The pattern wraps modulo 256, so neighbouring bytes differ and a shifted or partial copy
    // would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 3);
    source->SetImageData(bytes.data());
    FbxThumbnail* copy = FbxThumbnail::Create(mManager, "copy");
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->GetDataFormat(), 1);
    EXPECT_EQ(copy->GetSize(), 64);
    ASSERT_NE(copy->GetImageData(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(copy->GetImageData(), copy->GetImageData() + 16384), bytes);
}

}  // namespace
}  // namespace vuvuvu
