/*
 * Checks video clips: their registration and declared properties, how file names are stored, and
 * how those names reach the objects a video is connected to. Connecting a video as a source writes
 * its names into a texture, light or binding table, and a connected texture also follows later
 * changes. The tests therefore set the names first, connect, and then read the texts on the
 * receiving object. Copying and resetting are checked at the end.
 */
#include "vuvuvu/scenegraph/FbxVideo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxDocumentTestClasses.h"
#include "FbxSceneGraphTestSupport.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/scenegraph/FbxLight.h"

namespace vuvuvu {
namespace {

using testing_support::TestBindingTable;
using testing_support::TestFileTexture;

// Counts the value changes a video hears.
class CountingVideo : public FbxVideo {
public:
    using FbxVideo::FbxVideo;
    // The inherited Create returns a plain FbxVideo pointer, so the subclass is allocated here and
    // has to be registered with the manager as a separate step.
    static CountingVideo* Make(FbxObjectManager* manager) {
        CountingVideo* video = AllocateAs<CountingVideo>(manager, "counting", nullptr);
        manager->RegisterObject(video);
        return video;
    }
    // Counts value changes and then hands every event to the base class, whose answer is returned,
    // so counting does not alter how the video reacts.
    bool OnPropertyEvent(FbxPropertyEventType type, const FbxPropertyRef& property) override {
        if (type == FbxPropertyEventType::eValueSet) ++changes;
        return FbxVideo::OnPropertyEvent(type, property);
    }
    int changes = 0;
};

class FbxVideoTest : public SceneGraphTest {
protected:
    // Both texts must be non-empty, since the setters refuse null and "" and the expectations here
    // would then fail.
    FbxVideo* MakeVideo(const char* name, const char* path, const char* relative) {
        FbxVideo* video = FbxVideo::Create(mManager, name);
        EXPECT_TRUE(video->SetFileName(path));
        EXPECT_TRUE(video->SetRelativeFileName(relative));
        return video;
    }
    static FbxPropertyRef Property(const FbxObject& object, const char* name) {
        return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
    }
};

TEST_F(FbxVideoTest, IsRegisteredUnderItsClipBase) {
    // The class is found by its type and subtype together. Its parent, the clip base, is a class
    // of its own but cannot be created: asking for one gives null.
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Video", "Clip"), FbxVideo::ClassId);
    EXPECT_EQ(FbxVideo::ClassId.Parent(), FbxMediaClip::ClassId);
    EXPECT_EQ(mManager->CreateObjectOfClass(FbxMediaClip::ClassId, "clip"), nullptr);
    FbxVideo* video = FbxVideo::Create(mManager, "video");
    EXPECT_STREQ(video->GetNameWithPrefix().Text(), "Video::video");
    FbxTextList flags;
    video->ListTypeFlags(flags);
    FbxCharString joined;
    flags.JoinedText(joined);
    // The whole joined text is compared, so a second flag beside "Clip" would fail the test.
    EXPECT_STREQ(joined.Text(), "Clip");
}

TEST_F(FbxVideoTest, DeclaresTheClipAndVideoPropertiesWithTheirDefaults) {
    FbxVideo* video = FbxVideo::Create(mManager, "video");
    // Order matters as well as content: the names are gathered by walking the root's children from
    // first to last, and the vectors are compared element by element.
    const std::vector<std::string> expected = {"Path",
                                               "RelPath",
                                               "Color",
                                               "ClipIn",
                                               "ClipOut",
                                               "Offset",
                                               "PlaySpeed",
                                               "FreeRunning",
                                               "Loop",
                                               "Mute",
                                               "AccessMode",
                                               "ImageSequence",
                                               "ImageSequenceOffset",
                                               "FrameRate",
                                               "LastFrame",
                                               "Width",
                                               "Height",
                                               "StartFrame",
                                               "StopFrame",
                                               "InterlaceMode"};
    std::vector<std::string> names;
    for (FbxPropertyRef p = video->RootProperty().GetFirstChild(); p.IsValid(); p = p.GetNextSibling()) {
        names.push_back(p.GetNameText());
        EXPECT_TRUE(p.TestFlag(eFbxPropertyDeclared)) << p.GetNameText();
    }
    EXPECT_EQ(names, expected);

    EXPECT_EQ(Property(*video, "PlaySpeed").GetDouble(), 0.0);
    double color[3] = {};
    ASSERT_TRUE(Property(*video, "Color").GetValueTyped(color, FbxValueType::Vector));
    EXPECT_EQ(color[1], 0.8);
    const FbxPropertyRef access = Property(*video, "AccessMode");
    EXPECT_EQ(access.GetEnumCount(), 3);
    EXPECT_STREQ(access.GetEnumItem(0), "Disk");
    const FbxPropertyRef interlace = video->InterlaceMode();
    EXPECT_STREQ(interlace.GetDataType().GetNameText(), "Enum");
    // This asserts rather than expects because the next line reads item 6, the last of the seven.
    ASSERT_EQ(interlace.GetEnumCount(), 7);
    EXPECT_STREQ(interlace.GetEnumItem(6), "FullEvenOdd");
    EXPECT_STREQ(video->FrameRate().GetDataType().GetNameText(), "Number");
    EXPECT_FALSE(video->GetImageSequence());
    EXPECT_EQ(video->GetUseMipMap(), 0);
    // The default is 1, not 0, and Reset has to bring it back to that.
    EXPECT_EQ(video->GetOriginalFormat(), 1);

    // Later videos declare again: the items are not repeated.
    FbxVideo* second = FbxVideo::Create(mManager, "second");
    EXPECT_EQ(second->InterlaceMode().GetEnumCount(), 7);
    EXPECT_EQ(Property(*second, "AccessMode").GetEnumCount(), 3);
    // The value is written through the property and read by the getter, which shows that both use
    // the same storage.
    const bool sequence = true;
    ASSERT_TRUE(second->ImageSequence().SetValueTyped(&sequence, FbxValueType::Bool, true));
    EXPECT_TRUE(second->GetImageSequence());
}

TEST_F(FbxVideoTest, FileNameSettersAnswerWhetherTheClipTookTheText) {
    FbxVideo* video = MakeVideo("video", "/maps/wood.png", "maps/wood.png");
    auto* texture =
        static_cast<TestFileTexture*>(mManager->CreateObjectOfClass(TestFileTexture::ClassId, "tex"));
    // The texture is connected before any name changes, so the loop can check that each accepted
    // name is passed on and each refused one is not.
    ASSERT_TRUE(texture->RootProperty().ConnectSourceObject(video, 0));

    struct Case {
        const char* text;
        bool taken;
        const char* path;
    };
    // The rows build on each other. Null and "" leave the wood path in place, the third row
    // replaces it, and the fourth repeats the same text, which is still answered with true.
    const Case cases[] = {
        {nullptr, false, "/maps/wood.png"},
        {"", false, "/maps/wood.png"},
        {"/maps/stone.png", true, "/maps/stone.png"},
        {"/maps/stone.png", true, "/maps/stone.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(video->SetFileName(c.text), c.taken);
        EXPECT_STREQ(video->GetFileName().Text(), c.path);
        EXPECT_EQ(texture->fileName, c.path);
        EXPECT_EQ(video->SetRelativeFileName(c.text), c.taken);
        // The refused rows come first, so the relative name still holds the text from MakeVideo
        // there; after the third row it would be the stone path.
        EXPECT_STREQ(video->GetRelativeFileName().Text(), c.taken ? c.text : "maps/wood.png");
    }
    EXPECT_EQ(texture->relativeFileName, "/maps/stone.png");
}

TEST_F(FbxVideoTest, StoringTheSamePathSendsNoChange) {
    CountingVideo* video = CountingVideo::Make(mManager);
    ASSERT_TRUE(video->SetFileName("a.png"));
    // The count after the first call serves as the baseline, so the test does not depend on how
    // many events one new path sends.
    const int changes = video->changes;
    EXPECT_GT(changes, 0);
    // True means the text was accepted, not that anything changed: the counter stays where it was.
    EXPECT_TRUE(video->SetFileName("a.png"));
    EXPECT_EQ(video->changes, changes);
}

TEST_F(FbxVideoTest, ConnectingToATextureAskedOfTheTextureCopiesTheNames) {
    FbxVideo* video = MakeVideo("clip", "/maps/wood.png", "maps/wood.png");
    auto* asked = static_cast<TestFileTexture*>(mManager->CreateObjectOfClass(TestFileTexture::ClassId, "a"));
    auto* other = static_cast<TestFileTexture*>(mManager->CreateObjectOfClass(TestFileTexture::ClassId, "b"));

    ASSERT_TRUE(asked->RootProperty().ConnectSourceObject(video, 0));
    EXPECT_EQ(asked->fileName, "/maps/wood.png");
    EXPECT_EQ(asked->relativeFileName, "maps/wood.png");
    // The media name is the video's object name, "clip", and not part of its path.
    EXPECT_EQ(asked->mediaName, "clip");

    // Asked of the video's side, the same connection copies nothing.
    ASSERT_TRUE(video->ConnectToDestination(other));
    // The texture is the destination in both cases; what differs is the side the connection is
    // asked of.
    EXPECT_EQ(other->fileName, "");
    EXPECT_EQ(other->mediaName, "");
}

TEST_F(FbxVideoTest, ConnectingToALightOrABindingTableWritesTheirTexts) {
    FbxVideo* video = MakeVideo("clip", "/maps/gobo.png", "maps/gobo.png");
    auto* light = FbxLight::Create(mManager, "light");
    auto* table =
        static_cast<TestBindingTable*>(mManager->CreateObjectOfClass(TestBindingTable::ClassId, "table"));
    auto* other =
        static_cast<TestBindingTable*>(mManager->CreateObjectOfClass(TestBindingTable::ClassId, "other"));

    // For a light the connection goes to the root property, and the absolute path lands in its
    // "FileName" property.
    ASSERT_TRUE(light->RootProperty().ConnectSourceObject(video, 0));
    EXPECT_EQ(testing_support::TestBindingTable::TextOf(*light, "FileName"), "/maps/gobo.png");

    // A binding table is connected at one property, yet both its texts are filled: the absolute
    // path here and the relative one in "DescRelativeURL".
    ASSERT_TRUE(Property(*table, "DescAbsoluteURL").ConnectSourceObject(video, 0));
    EXPECT_EQ(table->Text("DescAbsoluteURL"), "/maps/gobo.png");
    EXPECT_EQ(table->Text("DescRelativeURL"), "maps/gobo.png");

    // Only "DescAbsoluteURL" takes the names, not another property nor the root.
    ASSERT_TRUE(Property(*other, "DescRelativeURL").ConnectSourceObject(video, 0));
    ASSERT_TRUE(other->RootProperty().ConnectSourceObject(video, 0));
    // Both connections succeed, so the empty texts show that the names were withheld and not that
    // connecting failed.
    EXPECT_EQ(other->Text("DescAbsoluteURL"), "");
    EXPECT_EQ(other->Text("DescRelativeURL"), "");
}

TEST_F(FbxVideoTest, CopyKeepsTheMipMapWordAndResetClearsIt) {
    FbxVideo* source = MakeVideo("source", "/a.png", "a.png");
    // The values 1 and 0 are the reverse of the defaults 0 and 1, so a copy that skipped either
    // one would be noticed.
    source->SetUseMipMap(1);
    source->SetOriginalFormat(0);
    source->SetOriginalFilename("C:\\old\\a.png");
    FbxVideo* copy = FbxVideo::Create(mManager, "copy");
    // CopyFrom returns the object copied into, which lets calls be chained.
    EXPECT_EQ(&copy->CopyFrom(*source), copy);
    EXPECT_EQ(copy->GetUseMipMap(), 1);
    EXPECT_EQ(copy->GetOriginalFormat(), 0);
    EXPECT_STREQ(copy->GetOriginalFilename().Text(), "C:\\old\\a.png");
    EXPECT_STREQ(copy->GetFileName().Text(), "/a.png");

    // Reset puts the mipmap and format values back to 0 and 1 and empties the original file name,
    // but the file name taken from the source stays.
    copy->Reset();
    EXPECT_EQ(copy->GetUseMipMap(), 0);
    EXPECT_EQ(copy->GetOriginalFormat(), 1);
    EXPECT_STREQ(copy->GetOriginalFilename().Text(), "");
    EXPECT_STREQ(copy->GetFileName().Text(), "/a.png");
}

}  // namespace
}  // namespace vuvuvu
