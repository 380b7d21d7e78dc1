// Thumbnail blocks and objects, and the scene information that holds them, from the
// fixture writer's files and from small files the library's own field-file writer
// makes in both forms.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "FbxLegacyTestSupport.h"
#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"

namespace vuvuvu::legacy_thumbnail_test {

using testing::FixturePath;

// Tests that drive the FBX 6 reader's thumbnail and scene information calls directly, without
// importing a whole scene. Each one writes a small file or opens a fixture, brings the field file
// to the place the call expects, then compares sizes and bytes. Where a call starts differs:
// ReadThumbnailBlock and ReadSceneInfo find their own field in the open block, while ReadThumbnail
// needs the thumbnail's block entered already.
class FbxLegacyThumbnailsTest : public testing::FbxLegacyReaderTest {
protected:
    // Writes one "Thumbnail" field with its block. A negative `values` leaves "ImageData" out
    // altogether, which is another case than a field with too few values.
    static void ThumbnailBlock(FbxFieldFile& file, int32_t format, int32_t size, int32_t encoding,
                               int32_t values) {
        file.BeginWriteField("Thumbnail");
        file.BeginWriteBlock();
        IntField(file, "Version", 100);
        IntField(file, "Format", format);
        IntField(file, "Size", size);
        IntField(file, "ImageEncoding", encoding);
        if (values >= 0) {
            file.BeginWriteField("ImageData");
            // The values start above 255 so that the way a byte is made shows: 300 cut to its low
            // 8 bits is 44, while a clamped value would be 255.
            for (int32_t i = 0; i < values; ++i) file.WriteIntValue(i + 300);
            file.EndWriteField();
        }
        file.EndWriteBlock();
        file.EndWriteField();
    }
};

// One block to write and what must come of it. `values` is the number of integers in "ImageData",
// -1 for no such field; `bytes` is looked at only when `thumbnail` is true.
struct BlockCase {
    int32_t format, size, encoding, values;
    bool thumbnail;  // whether a thumbnail results
    int32_t bytes;
};

TEST_F(FbxLegacyThumbnailsTest, BlocksOfEverySizeAndEncoding) {
    // The sizes follow from the side and the format: format 1 has four bytes a pixel, 64 x 64 x 4
    // = 16384, and format 0 has three, 64 x 64 x 3 = 12288 and 128 x 128 x 3 = 49152.
    const BlockCase cases[] = {
        {1, 64, 0, 16384, true, 16384},  // whole: each value's low 8 bits
        {0, 128, 0, -1, true, 49152},    // no "ImageData": zeroed pixels
        {0, 64, 0, 10, true, 12288},     // short "ImageData": the rest zero
        {0, -1, 0, 30000, true, 30000},  // custom 100 x 100 RGB
        {0, 100, 0, 10, false, 0},       // no such size
        {1, 64, 1, 10, false, 0},        // not raw bytes
    };
    for (const bool binary : {true, false}) {
        for (const BlockCase& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << (binary ? "binary " : "text ") << c.size << " " << c.encoding << " " << c.values);
            const std::string path = WriteLegacyFile("thumbnail", binary, [&](FbxFieldFile& file) {
                ThumbnailBlock(file, c.format, c.size, c.encoding, c.values);
            });
            // The reader is made anew for each case and left in the first section, outside the
            // thumbnail's field.
            OpenWritten(path);
            const FbxOwnedObject<FbxThumbnail> owned = V6().ReadThumbnailBlock();
            const FbxThumbnail* thumbnail = owned.get();
            ASSERT_EQ(thumbnail != nullptr, c.thumbnail);
            if (!thumbnail) continue;
            ASSERT_EQ(thumbnail->GetSizeInBytes(), c.bytes);
            const uint8_t* pixels = thumbnail->GetImageData();
            // The -1 of a missing field becomes 0 here, so every byte is then expected to be zero.
            const int32_t given = c.values < 0 ? 0 : c.values;
            for (int32_t i = 0; i < c.bytes; ++i) {
                const int32_t expected = i < given ? (i + 300) & 0xFF : 0;
                // FAIL leaves the test at the first wrong byte; an EXPECT would report up to 49152
                // of them.
                if (pixels[i] != expected) FAIL() << "byte " << i << " is " << int(pixels[i]);
            }
        }
    }
}

// A value of 300 gives the byte 44; the summary's scene information holds the block.
TEST_F(FbxLegacyThumbnailsTest, TheSummarysSceneThumbnail) {
    ASSERT_TRUE(V6().FileOpen(FixturePath("scene6_p70_6100.fbx").c_str()));
    // Filled by the call; this test makes no use of it.
    int32_t section = -1;
    ASSERT_TRUE(V6().ReadHeaderSummary(section));
    ASSERT_NE(V6().GetSceneInfo(), nullptr);
    auto* thumbnail = static_cast<FbxThumbnail*>(V6().GetSceneInfo()->GetSceneThumbnail());
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetDataFormat(), 1);
    EXPECT_EQ(thumbnail->GetSize(), 64);
    ASSERT_EQ(thumbnail->GetSizeInBytes(), 16384);
    EXPECT_EQ(thumbnail->GetImageData()[0], 44);
    // The fixture's value i is (i * 7 + 300) % 1000, so value 1 is 307 and its byte 307 - 256 =
    // 51.
    EXPECT_EQ(thumbnail->GetImageData()[1], (307 % 1000) & 0xFF);
}

// The object form reads raw bytes whatever its encoding says; without a property block
// its answer is false, the pixels read all the same.
TEST_F(FbxLegacyThumbnailsTest, TheThumbnailObject) {
    for (const char* file : testing::kLegacySceneFiles) {
        SCOPED_TRACE(file);
        // V6() hands back the reader it already has, so without the reset the next file would be
        // opened on the reader of the last one.
        mV6.reset();
        ASSERT_TRUE(OpenObject(file, "Thumbnail"));
        FbxThumbnail* thumbnail = FbxThumbnail::Create(mManager, "Preview");
        EXPECT_FALSE(V6().ReadThumbnail(*thumbnail));
        ASSERT_EQ(thumbnail->GetSizeInBytes(), 12288);
        EXPECT_EQ(thumbnail->GetImageData()[0], 44);
        // Value 99 is 99 * 7 + 300 = 993, which leaves 993 - 768 = 225 as its byte.
        EXPECT_EQ(thumbnail->GetImageData()[99], ((99 * 7 + 300) % 1000) & 0xFF);
        EXPECT_EQ(thumbnail->GetImageData()[100], 0);
    }
}

// A custom size takes its width and height from the property block, wherever the block
// stands among the thumbnail's fields, in the block and in the object form.
TEST_F(FbxLegacyThumbnailsTest, ACustomSizeTakesItsWidthAndHeightFromTheProperties) {
    // One row of the property block: the name, two more strings, then the number. The order
    // counts, since the values of a field carry no names.
    const auto customEntry = [](FbxFieldFile& file, const char* name, int32_t value) {
        file.BeginWriteField("Property");
        file.WriteStringValue(name);
        file.WriteStringValue("int");
        file.WriteStringValue("");
        file.WriteIntValue(value);
        file.EndWriteField();
    };
    for (const bool binary : {true, false}) {
        for (const bool object : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << (binary ? "binary " : "text ") << (object ? "object" : "block"));
            const std::string path = WriteLegacyFile("custom_thumbnail", binary, [&](FbxFieldFile& file) {
                file.BeginWriteField("Thumbnail");
                file.BeginWriteBlock();
                IntField(file, "Version", 100);
                IntField(file, "Format", 0);
                IntField(file, "Size", -1);
                IntField(file, "ImageEncoding", 0);
                file.BeginWriteField("ImageData");
                for (int32_t i = 0; i < 600; ++i) file.WriteIntValue(i + 300);
                file.EndWriteField();
                // Written after the pixels, so the width and height are not yet known when
                // "ImageData" is met in file order. Taking the 100 x 100 default at that point
                // would give 30000 bytes instead of 600.
                file.BeginWriteField("Properties60");
                file.BeginWriteBlock();
                customEntry(file, "CustomWidth", 20);
                customEntry(file, "CustomHeight", 10);
                file.EndWriteBlock();
                file.EndWriteField();
                file.EndWriteBlock();
                file.EndWriteField();
            });
            FbxFieldFile& file = OpenWritten(path);
            FbxThumbnail* thumbnail = nullptr;
            // The object form fills a thumbnail the caller made, and answers true here because the
            // property block is there. The block form makes its own and gives up ownership through
            // release(), so both ways end with a plain pointer to destroy below.
            if (object) {
                ASSERT_TRUE(file.OpenReadField("Thumbnail"));
                ASSERT_TRUE(file.EnterReadBlock());
                thumbnail = FbxThumbnail::Create(mManager, "Preview");
                EXPECT_TRUE(V6().ReadThumbnail(*thumbnail));
            } else {
                thumbnail = V6().ReadThumbnailBlock().release();
                ASSERT_NE(thumbnail, nullptr);
            }
            ASSERT_EQ(thumbnail->GetSizeInBytes(), 20 * 10 * 3);
            // The last of the 600 bytes: 899 - 768 = 131. It is right only if all the values were
            // read into the custom size.
            EXPECT_EQ(thumbnail->GetImageData()[599], (599 + 300) & 0xFF);
            FbxObject::Destroy(thumbnail);
        }
    }
}

// Memory running out at any point of a read leaves no thumbnail and no scene information
// in the manager: both are the read's own until it hands them over, and a thumbnail
// is connected to its information only with the information handed over too.
TEST_F(FbxLegacyThumbnailsTest, MemoryRunningOutLeavesNoThumbnailOrInformationBehind) {
    const std::string path = WriteLegacyFile("info_out_of_memory", true, [](FbxFieldFile& file) {
        file.BeginWriteField("SceneInfo");
        file.WriteStringValue("SceneInfo::GlobalInfo");
        file.BeginWriteBlock();
        file.BeginWriteField("Type");
        file.WriteStringValue("UserData");
        file.EndWriteField();
        // Nested in the scene information, so that one file serves both rounds below. The "Type"
        // before it has to be "UserData", or ReadSceneInfo would give null however much memory
        // there is.
        ThumbnailBlock(file, 1, 64, 0, 100);
        file.BeginWriteField("MetaData");
        file.BeginWriteBlock();
        file.BeginWriteField("Title");
        file.WriteStringValue("A title");
        file.EndWriteField();
        file.EndWriteBlock();
        file.EndWriteField();
        file.EndWriteBlock();
        file.EndWriteField();
    });
    for (const bool wholeInformation : {false, true}) {
        SCOPED_TRACE(wholeInformation ? "scene information" : "thumbnail block");
        bool read = false;
        int failures = 0;
        // Each try allows one allocation more than the last, so the failure moves through the read
        // step by step until a try gets through. The bound of 10000 only ends the loop if none
        // does, and the check after it then fails.
        for (int allowed = 0; !read && allowed < 10000; ++allowed) {
            FbxFieldFile& file = OpenWritten(path);
            if (!wholeInformation) {
                ASSERT_TRUE(file.OpenReadField("SceneInfo") && file.EnterReadBlock());
            }
            // Counted after the file is opened, so that only what the read itself adds can make a
            // difference.
            const int32_t before = mManager->GetObjectCount();
            FbxObject* made = nullptr;
            try {
                // Lives inside the try block, so the limit is lifted before the handler and the
                // checks run; those may allocate freely.
                const testing::FbxAllocationLimit limit(allowed);
                if (wholeInformation) {
                    FbxDocumentInfo* info = V6().ReadSceneInfo();
                    made = info;
                    // All three parts are needed. Information that came back without its thumbnail
                    // or title is not a finished read, and the loop goes on with a higher limit.
                    read = info && info->GetSceneThumbnail() && info->Texts().title == "A title";
                } else {
                    made = V6().ReadThumbnailBlock().release();
                    read = made != nullptr;
                }
            } catch (const std::bad_alloc&) {
                ++failures;
            }
            if (read) break;
            if (made) {
                // The thumbnail is an object of its own in the manager and is reached through the
                // information, so it goes first.
                if (wholeInformation)
                    FbxObject::Destroy(static_cast<FbxDocumentInfo*>(made)->GetSceneThumbnail());
                FbxObject::Destroy(made);
            }
            ASSERT_EQ(mManager->GetObjectCount(), before) << "with " << allowed << " allocations";
        }
        EXPECT_TRUE(read);
        // Without at least one thrown failure the limit would never have taken hold, and the loop
        // would have proved nothing.
        EXPECT_GT(failures, 0);
    }
}

struct InfoCase {
    const char* type;
    bool read;
};

TEST_F(FbxLegacyThumbnailsTest, SceneInfoIsReadOnlyForUserDataInAnyCase) {
    for (const bool binary : {true, false}) {
        for (const InfoCase& c : {InfoCase{"UserData", true}, InfoCase{"userdata", true},
                                  InfoCase{"Summary", false}, InfoCase{nullptr, false}}) {
            SCOPED_TRACE(::testing::Message() << binary << " " << (c.type ? c.type : "(none)"));
            const std::string path = WriteLegacyFile("info", binary, [&](FbxFieldFile& file) {
                file.BeginWriteField("SceneInfo");
                file.WriteStringValue("SceneInfo::GlobalInfo");
                file.BeginWriteBlock();
                // A null type writes no "Type" field at all, which must be refused just as a wrong
                // one is.
                if (c.type) {
                    file.BeginWriteField("Type");
                    file.WriteStringValue(c.type);
                    file.EndWriteField();
                }
                file.BeginWriteField("MetaData");
                file.BeginWriteBlock();
                file.BeginWriteField("Title");
                file.WriteStringValue("Only a title");
                file.EndWriteField();
                file.EndWriteBlock();
                file.EndWriteField();
                file.EndWriteBlock();
                file.EndWriteField();
            });
            OpenWritten(path);
            FbxDocumentInfo* info = V6().ReadSceneInfo();
            ASSERT_EQ(info != nullptr, c.read);
            if (!info) continue;
            EXPECT_STREQ(info->Texts().title.Text(), "Only a title");
            // The block gives only a title: the comment must then be an empty string, while the
            // thumbnail is null.
            EXPECT_STREQ(info->Texts().comment.Text(), "");
            EXPECT_EQ(info->GetSceneThumbnail(), nullptr);
            FbxObject::Destroy(info);
        }
    }
}

}  // namespace vuvuvu::legacy_thumbnail_test
