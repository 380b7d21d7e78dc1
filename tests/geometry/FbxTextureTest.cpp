/*
 * Exercises the file, layered and procedural textures together with their common base: defaults,
 * typed accessors, reset, equality and copying. Several settings are reachable both as an integer
 * code and as an enum property whose items are numbered differently, and the tests drive the
 * translation from both sides. Connections carry state too: a video clip and its file texture pass
 * file names to each other, and a layered texture keeps blend records in step with its connected
 * textures. Much of the checking is about what stays unchanged after a refused, foreign or
 * out-of-range input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FbxGeometryTestSupport.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxProceduralTexture.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

using TextureTest = GeometryTest;

// Gives the raw item number of an enum property. If the read stores nothing the result is -1,
// which none of the tests expects as an item.
int32_t Item(const FbxPropertyRef& property) {
    int32_t item = -1;
    property.GetValueTyped(&item, FbxValueType::Enum);
    return item;
}

TEST_F(TextureTest, NewFileTexture) {
    FbxFileTexture::Create(mManager, "first");
    FbxFileTexture* texture = FbxFileTexture::Create(mManager, "second");
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->FileNameText().Text(), "");
    // Code 6 and item 0 are the same mapping in two numberings; MappingCodeStoresItsItem checks
    // that pair in the writing direction.
    EXPECT_EQ(texture->MappingTypeCode(), 6);
    EXPECT_EQ(Item(texture->CurrentMappingType()), 0);
    EXPECT_EQ(texture->TextureUseCode(), 0);
    FbxCharString uvSet;
    texture->UVSet().GetValueTyped(&uvSet, FbxValueType::String);
    EXPECT_STREQ(uvSet.Text(), "default");
    bool premultiply = false;
    texture->PremultiplyAlpha().GetValueTyped(&premultiply, FbxValueType::Bool);
    EXPECT_TRUE(premultiply);
    EXPECT_EQ(texture->BlendModeCode(), 1);
    EXPECT_EQ(texture->AlphaValue(), 1.0);
    EXPECT_EQ(texture->ScalingVector()[0], 1.0);
    // The vector has four components, and the last one is 1.0 here, as it is for the translation
    // in AccessorsAndCroppingOrder.
    EXPECT_EQ(texture->ScalingVector()[3], 1.0);
    EXPECT_EQ(texture->ModelUVScaling().X(), 1.0);
    EXPECT_EQ(texture->MaterialUseCode(), 1);
    EXPECT_TRUE(texture->TextureAlpha().TestFlag(eFbxPropertyAnimatable));
    EXPECT_FALSE(texture->WrapModeU().TestFlag(eFbxPropertyAnimatable));
    // Item 10 is the one that reads back as mapping code 0 in MappingFollowsTheProperty.
    EXPECT_STREQ(texture->CurrentMappingType().GetEnumItem(10), "Face");
    EXPECT_STREQ(texture->GetNameWithPrefix().Text(), "Texture::second");
    EXPECT_STREQ(FbxTexture::TextureTypeText(), "TextureVideoClip");

    const std::vector<std::string> names = PropertyNames(*texture);
    // Only the last 16 names are compared, so whatever is declared ahead of them does not matter
    // here. The texture must list at least 16 names, or the iterator would start before the
    // beginning. Adding an expected name means raising this number as well.
    const std::vector<std::string> tail(names.end() - 16, names.end());
    const std::vector<std::string> expected = {"TextureTypeUse",
                                               "Texture alpha",
                                               "CurrentMappingType",
                                               "WrapModeU",
                                               "WrapModeV",
                                               "UVSwap",
                                               "PremultiplyAlpha",
                                               "Translation",
                                               "Rotation",
                                               "Scaling",
                                               "TextureRotationPivot",
                                               "TextureScalingPivot",
                                               "CurrentTextureBlendMode",
                                               "UVSet",
                                               "UseMaterial",
                                               "UseMipMap"};
    EXPECT_EQ(tail, expected);
}

TEST_F(TextureTest, TextureUseTable) {
    FbxFileTexture* texture = FbxFileTexture::Create(mManager, "t");
    // Indexed by use code, with the property's item as the value. Code 1 is stored as item 3 and
    // code 3 as item 1; only 0 and 5 are the same in both numberings.
    const int32_t itemOfCode[] = {0, 3, 4, 1, 2, 5};
    for (int32_t code = 0; code < 6; ++code) {
        SCOPED_TRACE(code);
        texture->SetTextureUseCode(code);
        EXPECT_EQ(Item(texture->TextureTypeUse()), itemOfCode[code]);
        EXPECT_EQ(texture->TextureUseCode(), code);
    }
    // A code outside the table stores item 0. The loop ended on item 5, so the 0 must have been
    // written by this call.
    texture->SetTextureUseCode(9);
    EXPECT_EQ(Item(texture->TextureTypeUse()), 0);
    // The other direction: an item with no matching code, written straight to the property, reads
    // as use code 0.
    const int32_t stray = 17;
    texture->TextureTypeUse().SetValueTyped(&stray, FbxValueType::Enum, false);
    EXPECT_EQ(texture->TextureUseCode(), 0);
}

// One item written to the mapping property, with the mapping code and planar normal that must be
// read back afterwards.
struct MappingCase {
    int32_t item;
    int32_t mappingType;
    int32_t planarNormal;  // with 7 as the normal before
};

TEST_F(TextureTest, MappingFollowsTheProperty) {
    // Items 1, 2 and 3 all mean mapping code 1 and differ only in the normal they set: 2, 0 and 1.
    // The other rows leave the normal at 7. Items 10 and 12 both read as code 0.
    const MappingCase cases[] = {{0, 6, 7}, {1, 1, 2}, {2, 1, 0}, {3, 1, 1}, {4, 2, 7},  {5, 3, 7},
                                 {6, 7, 7}, {7, 0, 7}, {8, 4, 7}, {9, 5, 7}, {10, 0, 7}, {12, 0, 7}};
    FbxTexture* texture = FbxTexture::Create(mManager, "t");
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.item);
        // Both values are put back before each row, because the texture is shared by all of them.
        // No item sets the normal to 7, so a 7 afterwards shows that the item left it alone.
        texture->SetMappingTypeCode(6);
        texture->SetPlanarNormalCode(7);
        texture->CurrentMappingType().SetValueTyped(&c.item, FbxValueType::Enum, false);
        EXPECT_EQ(texture->MappingTypeCode(), c.mappingType);
        EXPECT_EQ(texture->PlanarNormalCode(), c.planarNormal);
    }
}

TEST_F(TextureTest, MappingCodeStoresItsItem) {
    struct Case {
        int32_t mappingType;
        int32_t item;
    };
    // Code 1 is absent because its item depends on the planar normal, which is checked further
    // down. Code 42 has no item of its own and is stored as item 10, just like code 0.
    const Case cases[] = {{0, 10}, {2, 4}, {3, 5}, {4, 8}, {5, 9}, {6, 0}, {7, 6}, {42, 10}};
    FbxTexture* texture = FbxTexture::Create(mManager, "t");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mappingType);
        texture->SetMappingTypeCode(c.mappingType);
        EXPECT_EQ(Item(texture->CurrentMappingType()), c.item);
    }
    // Code 0 reads back as 0 once the property has spoken.
    texture->SetMappingTypeCode(0);
    EXPECT_EQ(texture->MappingTypeCode(), 0);

    // Planar: the item follows the normal, and so does a later normal.
    texture->SetPlanarNormalCode(0);
    // With the normal at 0, planar mapping is stored as item 2, the reverse of the row {2, 1, 0}
    // in the test above.
    texture->SetMappingTypeCode(1);
    EXPECT_EQ(Item(texture->CurrentMappingType()), 2);
    EXPECT_EQ(texture->MappingTypeCode(), 1);
    EXPECT_EQ(texture->PlanarNormalCode(), 0);
    // Writing the item directly must move the normal as well: item 3 keeps mapping code 1 and
    // turns the normal from 0 to 1.
    const int32_t itemX = 3;
    texture->CurrentMappingType().SetValueTyped(&itemX, FbxValueType::Enum, false);
    EXPECT_EQ(texture->MappingTypeCode(), 1);
    EXPECT_EQ(texture->PlanarNormalCode(), 1);
    // The mapping is already planar, so changing the normal alone rewrites the item from 3 to 1.
    texture->SetPlanarNormalCode(2);
    EXPECT_EQ(Item(texture->CurrentMappingType()), 1);
    // A normal with no item stores nothing.
    texture->SetPlanarNormalCode(5);
    EXPECT_EQ(Item(texture->CurrentMappingType()), 1);
    // Away from planar mapping the normal leaves the property alone.
    texture->SetMappingTypeCode(3);
    texture->SetPlanarNormalCode(0);
    EXPECT_EQ(Item(texture->CurrentMappingType()), 5);
}

TEST_F(TextureTest, AccessorsAndCroppingOrder) {
    FbxTexture* texture = FbxTexture::Create(mManager, "t");
    // The getters do not follow the argument order: the second and third values trade places, so
    // 1, 2, 3, 4 comes back as 1, 3, 2, 4. Four different values are needed to see this.
    texture->SetCroppingBox(1, 2, 3, 4);
    EXPECT_EQ(texture->GetCropping0(), 1);
    EXPECT_EQ(texture->GetCropping1(), 3);
    EXPECT_EQ(texture->GetCropping2(), 2);
    EXPECT_EQ(texture->GetCropping3(), 4);

    // The two-value setters leave the third component neutral, which is 0 for a translation and 1
    // for a scaling.
    texture->SetTranslationUV(0.5, 0.25);
    const FbxVec4 translation = texture->TranslationVector();
    EXPECT_EQ(translation[0], 0.5);
    EXPECT_EQ(translation[2], 0.0);
    EXPECT_EQ(translation[3], 1.0);
    texture->SetScalingUV(2.0, 3.0);
    EXPECT_EQ(texture->ScalingVector()[2], 1.0);
    texture->SetRotationUVW(10, 20, 30);
    EXPECT_EQ(texture->RotationVector()[2], 30.0);
    texture->SetWrapModes(1, 0);
    EXPECT_EQ(texture->WrapModeUCode(), 1);
    EXPECT_EQ(texture->WrapModeVCode(), 0);
    texture->SetAlphaValue(7.0);  // no range check
    EXPECT_EQ(texture->AlphaValue(), 7.0);
    texture->SetBlendModeCode(3);
    EXPECT_EQ(texture->BlendModeCode(), 3);
    texture->SetUVSwapped(true);
    EXPECT_TRUE(texture->IsUVSwapped());

    // Sets plain fields away from their defaults so that the reset has something to undo.
    // ResetState returns the alpha source and cropping to 0 and the UV scaling to 1, while values
    // held in properties, such as the UV swap, survive.
    texture->SetAlphaSourceMode(2);
    texture->SetModelUVScaling(FbxVec2d(4.0, 5.0));
    texture->ResetState();
    EXPECT_EQ(texture->AlphaSourceCode(), 0);
    EXPECT_EQ(texture->GetCropping1(), 0);
    EXPECT_EQ(texture->ModelUVScaling().Y(), 1.0);
    EXPECT_EQ(texture->MappingTypeCode(), 6);
    EXPECT_TRUE(texture->IsUVSwapped());  // properties stay
}

TEST_F(TextureTest, FileNamesAreKeptVerbatim) {
    FbxFileTexture* texture = FbxFileTexture::Create(mManager, "t");
    // Drive letter, backslashes, a space and mixed case: changing separators or case on the way in
    // would make the comparison fail.
    const char* path = "C:\\Textures\\Brick WALL.PNG";
    EXPECT_TRUE(texture->AssignFileName(path));
    EXPECT_STREQ(texture->FileNameText().Text(), path);
    // Empty and null names are refused with false, and the path assigned before must still be
    // there.
    EXPECT_FALSE(texture->AssignFileName(""));
    EXPECT_FALSE(texture->AssignFileName(nullptr));
    EXPECT_STREQ(texture->FileNameText().Text(), path);
    EXPECT_TRUE(texture->AssignRelativeFileName("../up/there.png"));
    EXPECT_STREQ(texture->RelativeFileNameText().Text(), "../up/there.png");
    EXPECT_FALSE(texture->AssignRelativeFileName(""));
    texture->AssignMediaName("");
    EXPECT_STREQ(texture->MediaNameString().Text(), "");
    texture->SetMaterialUseCode(0);
    EXPECT_EQ(texture->MaterialUseCode(), 0);
}

TEST_F(TextureTest, ClipAndTextureKeepNamesInStep) {
    FbxFileTexture* texture = FbxFileTexture::Create(mManager, "t");
    FbxVideo* clip = FbxVideo::Create(mManager, "clip");
    // The clip gets its file name before it is connected, so the connection itself has to bring
    // the name over. The texture's media name becomes the clip's object name, not its file.
    clip->SetFileName("first.png");
    texture->RootProperty().ConnectSourceObject(clip, 0);
    EXPECT_STREQ(texture->FileNameText().Text(), "first.png");
    EXPECT_STREQ(texture->MediaNameString().Text(), "clip");

    // Once connected, names travel both ways: this one from texture to clip, the next from clip to
    // texture. Each step uses a new name, so a stale value cannot pass.
    texture->AssignFileName("second.png");
    EXPECT_STREQ(clip->GetFileName().Text(), "second.png");
    clip->SetFileName("third.png");
    EXPECT_STREQ(texture->FileNameText().Text(), "third.png");
    texture->AssignRelativeFileName("rel.png");
    EXPECT_STREQ(clip->GetRelativeFileName().Text(), "rel.png");
}

TEST_F(TextureTest, EqualityStripsTrailingNumbers) {
    struct Case {
        const char* otherName;
        const char* otherFile;
        bool equal;
    };
    // Each row is compared with a texture named "brick 1" that uses brick.png. Digits and white
    // space at the end are ignored, so "brick\t17 " is reduced to "brick" and matches, while
    // "bricks 2" leaves "bricks" and does not. The file name must match too.
    const Case cases[] = {
        {"brick 2", "brick.png", true},  {"brick", "brick.png", true},     {"brick\t17 ", "brick.png", true},
        {"brick 2", "other.png", false}, {"bricks 2", "brick.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherName);
        FbxFileTexture* a = FbxFileTexture::Create(mManager, "brick 1");
        FbxFileTexture* b = FbxFileTexture::Create(mManager, c.otherName);
        a->AssignFileName("brick.png");
        b->AssignFileName(c.otherFile);
        EXPECT_EQ(a->IsEqual(*b), c.equal);
        // Destroyed at the end of each row so that textures from earlier rows do not pile up in
        // the manager.
        a->Destroy(a);
        b->Destroy(b);
    }
    // Names of digits alone compare as empty; a NaN alpha equals nothing.
    FbxTexture* digits = FbxTexture::Create(mManager, "123");
    FbxTexture* other = FbxTexture::Create(mManager, "4 5");
    EXPECT_TRUE(digits->IsEqual(*other));
    // Cropping does take part in the comparison. It is set back to zero below so that the wrap
    // modes are the only difference in the check after it.
    digits->SetCroppingBox(0, 0, 1, 0);
    EXPECT_FALSE(digits->IsEqual(*other));
    digits->SetCroppingBox(0, 0, 0, 0);
    digits->SetWrapModes(1, 1);  // not compared
    EXPECT_TRUE(digits->IsEqual(*other));
    digits->SetAlphaValue(std::numeric_limits<double>::quiet_NaN());
    other->SetAlphaValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(digits->IsEqual(*other));
}

TEST_F(TextureTest, CopyKeepsFieldsButNotCropping) {
    FbxFileTexture* source = FbxFileTexture::Create(mManager, "source");
    // The values set here differ from the defaults seen in the other tests, so finding them on the
    // copy proves that they were carried over. Cropping is the exception and stays 0 on the copy.
    source->SetAlphaSourceMode(1);
    source->SetModelUVScaling(FbxVec2d(2.0, 3.0));
    source->SetCroppingBox(1, 2, 3, 4);
    source->AssignFileName("a.png");
    source->SetAlphaValue(0.5);
    FbxFileTexture* copy = FbxFileTexture::Create(mManager, "copy");
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->AlphaSourceCode(), 1);
    EXPECT_EQ(copy->ModelUVScaling().Y(), 3.0);
    EXPECT_EQ(copy->GetCropping0(), 0);
    EXPECT_STREQ(copy->FileNameText().Text(), "a.png");
    EXPECT_EQ(copy->AlphaValue(), 0.5);

    // Another class, or itself: nothing.
    FbxTexture* plain = FbxTexture::Create(mManager, "plain");
    // The source is a file texture, a more derived class than the target, and is still refused:
    // its alpha source of 1 does not arrive.
    plain->CopyFrom(*source);
    EXPECT_EQ(plain->AlphaSourceCode(), 0);
    // A copy that cleared its target first would wipe the cropping here. The getter returns 2, the
    // second argument of the box set above.
    source->CopyFrom(*source);
    EXPECT_EQ(source->GetCropping2(), 2);
}

// Provides a layered texture and two file textures that are not yet connected, so each test
// decides the order and number of layers.
class LayeredTextureTest : public GeometryTest {
protected:
    // Folds the success flag and the output value into one number. The result -1 can stand for "no
    // such layer" because SetLayerModeCode refuses negative modes.
    int32_t ModeAt(int32_t index) {
        int32_t mode = -1;
        return mLayered->LayerBlendModeAt(index, mode) ? mode : -1;
    }
    void SetUp() override {
        // The base set-up runs first, since the Create calls below depend on the fixture's
        // manager.
        GeometryTest::SetUp();
        mLayered = FbxLayeredTexture::Create(mManager, "stack");
        mFirst = FbxFileTexture::Create(mManager, "first");
        mSecond = FbxFileTexture::Create(mManager, "second");
    }
    FbxLayeredTexture* mLayered = nullptr;
    FbxFileTexture* mFirst = nullptr;
    FbxFileTexture* mSecond = nullptr;
};

TEST_F(LayeredTextureTest, RecordsFollowTheSources) {
    mLayered->RootProperty().ConnectSourceObject(mFirst, 0);
    mLayered->RootProperty().ConnectSourceObject(mSecond, 0);
    ASSERT_EQ(mLayered->LayerRecords().Count(), 2);
    // A record made by a connection starts with blend mode 5 and alpha 1.0.
    EXPECT_EQ(ModeAt(0), 5);
    EXPECT_EQ(mLayered->LayerRecords()[1].alpha, 1.0);

    // Two records exist, so index 2 is the first one out of range. The mode itself is only shown
    // to be refused when negative.
    EXPECT_TRUE(mLayered->SetLayerModeCode(0, 12));
    EXPECT_FALSE(mLayered->SetLayerModeCode(0, -1));
    EXPECT_FALSE(mLayered->SetLayerModeCode(2, 1));
    EXPECT_FALSE(mLayered->SetLayerAlpha(0, 1.5));
    // NaN fails both "less than" and "greater than" tests, so a range check that only rejects
    // values outside the limits would let it through; it must be refused as well.
    EXPECT_FALSE(mLayered->SetLayerAlpha(0, std::nan("")));
    EXPECT_TRUE(mLayered->SetLayerAlpha(1, 0.25));

    // Removing the first source must drop record 0 and move the second record down. Its alpha of
    // 0.25 identifies it: dropping the last record instead would leave an alpha of 1.0.
    mLayered->RootProperty().DisconnectSourceObject(mFirst);
    ASSERT_EQ(mLayered->LayerRecords().Count(), 1);
    EXPECT_EQ(mLayered->LayerRecords()[0].alpha, 0.25);
    EXPECT_EQ(ModeAt(1), -1);
    int32_t mode = 0;
    EXPECT_FALSE(mLayered->LayerBlendModeAt(-1, mode));
}

TEST_F(LayeredTextureTest, FewerRecordsThanSourcesAreLeftAlone) {
    mLayered->RootProperty().ConnectSourceObject(mFirst, 0);
    mLayered->RootProperty().ConnectSourceObject(mSecond, 0);
    // A reader keeps one record only: removing the second source has none to drop.
    mLayered->LayerRecords().Resize(1);
    mLayered->RootProperty().DisconnectSourceObject(mSecond);
    EXPECT_EQ(mLayered->LayerRecords().Count(), 1);
    // Removal with an index past the end or below zero changes nothing.
    mLayered->RemoveLayerRecord(4);
    mLayered->RemoveLayerRecord(-1);
    EXPECT_EQ(mLayered->LayerRecords().Count(), 1);

    // Non-texture sources and connections from the texture side make no record.
    FbxObject* other = FbxObject::Create(mManager, "plain");
    mLayered->RootProperty().ConnectSourceObject(other, 0);
    EXPECT_EQ(mLayered->LayerRecords().Count(), 1);
}

TEST_F(LayeredTextureTest, EqualityAndCopy) {
    // The name differs from "stack" only by a trailing number, which equality ignores, so the
    // comparison rests on the layers.
    FbxLayeredTexture* other = FbxLayeredTexture::Create(mManager, "stack 2");
    mLayered->RootProperty().ConnectSourceObject(mFirst, 0);
    other->RootProperty().ConnectSourceObject(mFirst, 0);
    EXPECT_TRUE(mLayered->IsEqual(*other));
    other->SetLayerAlpha(0, 0.5);  // alphas are not compared
    EXPECT_TRUE(mLayered->IsEqual(*other));
    // Moves the mode away from the 5 that both records started with, and this difference does
    // count.
    other->SetLayerModeCode(0, 2);
    EXPECT_FALSE(mLayered->IsEqual(*other));

    FbxLayeredTexture* copy = FbxLayeredTexture::Create(mManager, "copy");
    // The test connects no source to the copy itself; its record, with mode 2 and alpha 0.5, comes
    // from CopyFrom.
    copy->CopyFrom(*other);
    ASSERT_EQ(copy->LayerRecords().Count(), 1);
    EXPECT_EQ(copy->LayerRecords()[0].blendMode, 2);
    EXPECT_EQ(copy->LayerRecords()[0].alpha, 0.5);
}

TEST_F(TextureTest, ProceduralBlob) {
    FbxProceduralTexture* texture = FbxProceduralTexture::Create(mManager, "proc");
    FbxBlobValue blob;
    texture->BlobValue(blob);
    EXPECT_EQ(blob.GetSize(), 0);
    FbxBlobValue data;
    // The length of 3 leaves out the terminating zero, which is why the copy's blob is 3 bytes and
    // not 4.
    data.AssignBytes("abc", 3);
    texture->SetBlobValue(data);
    texture->SetCroppingBox(1, 1, 1, 1);
    FbxProceduralTexture* copy = FbxProceduralTexture::Create(mManager, "copy");
    copy->CopyFrom(*texture);
    copy->BlobValue(blob);
    EXPECT_EQ(blob.GetSize(), 3);
    // The reset must clear the blob as well as the cropping from the common texture state. The
    // variable still holds 3 bytes from the copy, so a size of 0 shows that BlobValue replaces old
    // contents.
    texture->ResetState();
    texture->BlobValue(blob);
    EXPECT_EQ(blob.GetSize(), 0);
    EXPECT_EQ(texture->GetCropping0(), 0);
    EXPECT_STREQ(texture->GetNameWithPrefix().Text(), "ProceduralTexture::proc");
}

}  // namespace
}  // namespace vuvuvu
