// The videos a document makes for the writers from the media its members name.

#include <gtest/gtest.h>

#include "FbxDocumentTestClasses.h"
#include "FbxSceneGraphTestSupport.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

using testing_support::TestBindingTable;
using testing_support::TestFileTexture;

// Each test gives mDocument members that name a media file, calls CreateVideosForMedia and looks
// for the video among a property's sources. That property is the root for textures and nodes, but
// DescAbsoluteURL for binding tables.
class FbxDocumentMediaTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        mDocument = FbxDocument::Create(mManager, "doc");
    }
    template <typename T>
    T* Make(const char* name, const FbxObject* source = nullptr) {
        // Passing mDocument as the container makes the new object a member, which is how
        // CreateVideosForMedia comes to it. A non-null source is the object the new one derives
        // from.
        return static_cast<T*>(mManager->CreateObjectOfClass(T::ClassId, name, mDocument, source));
    }
    static FbxVideo* VideoOf(const FbxPropertyRef& property) {
        // Index 0 gives the first connected video, or null when there is none, so the tests read
        // null as "no video was made".
        return static_cast<FbxVideo*>(
            property.GetSourceObject(FbxObjectFilter::ForClass(FbxVideo::ClassId), 0));
    }
    static void SetText(const FbxObject& object, const char* property, const char* text) {
        const FbxCharString value(text);
        object.RootProperty()
            .FindChildByName(property, FbxNameMatch::eExact)
            .SetValueTyped(&value, FbxValueType::String, true);
    }

    FbxDocument* mDocument = nullptr;
};

TEST_F(FbxDocumentMediaTest, TexturesGetAVideoNamedAfterTheirMedia) {
    auto* named = Make<TestFileTexture>("named");
    named->fileName = "/maps/wood.png";
    named->relativeFileName = "maps/wood.png";
    named->mediaName = "woodclip";
    auto* unnamed = Make<TestFileTexture>("unnamed");
    unnamed->fileName = "/maps/stone.png";
    auto* empty = Make<TestFileTexture>("empty");
    auto* served = Make<TestFileTexture>("served");
    served->fileName = "/maps/old.png";
    FbxVideo* existing = FbxVideo::Create(mManager, "existing");
    ASSERT_TRUE(served->RootProperty().ConnectSourceObject(existing, 0));
    // A texture whose properties derive from another takes its media from it.
    auto* derived = Make<TestFileTexture>("derived", unnamed);
    // It has a file name of its own, so the missing video below comes from the derivation and not
    // from an empty name.
    derived->fileName = "/maps/derived.png";

    mDocument->CreateVideosForMedia();
    FbxVideo* video = VideoOf(named->RootProperty());
    ASSERT_NE(video, nullptr);
    // The media name wins over the texture's own name. The texture without one falls back to its
    // own name, "unnamed".
    EXPECT_STREQ(video->GetName(), "woodclip");
    EXPECT_STREQ(video->GetFileName().Text(), "/maps/wood.png");
    EXPECT_STREQ(video->GetRelativeFileName().Text(), "maps/wood.png");
    ASSERT_NE(VideoOf(unnamed->RootProperty()), nullptr);
    EXPECT_STREQ(VideoOf(unnamed->RootProperty())->GetName(), "unnamed");
    EXPECT_EQ(VideoOf(empty->RootProperty()), nullptr);
    EXPECT_EQ(VideoOf(served->RootProperty()), existing);
    // A texture that already has a video keeps just that one, even though its file name could have
    // given another.
    EXPECT_EQ(served->RootProperty().GetSourceObjectCount(FbxObjectFilter::ForClass(FbxVideo::ClassId)), 1);
    EXPECT_EQ(VideoOf(derived->RootProperty()), nullptr);

    // Run again, it makes nothing more.
    const int32_t objects = mManager->GetObjectCount();
    // The textures named and unnamed have their videos by now, so they stand where served stood
    // before the first pass.
    mDocument->CreateVideosForMedia();
    EXPECT_EQ(mManager->GetObjectCount(), objects);
}

TEST_F(FbxDocumentMediaTest, ALightsFileGivesItsNodeAVideo) {
    FbxNode* lit = Make<FbxNode>("lit");
    // The lights are made from the manager and not through Make, so only the nodes are put in the
    // document. The file name has to be reached through the node that carries the light.
    auto* light = FbxLight::Create(mManager, "light");
    ASSERT_TRUE(lit->AttachNodeAttribute(light));
    SetText(*light, "FileName", "/gobos/star.png");
    FbxNode* dark = Make<FbxNode>("dark");
    auto* unlit = FbxLight::Create(mManager, "unlit");
    ASSERT_TRUE(dark->AttachNodeAttribute(unlit));

    mDocument->CreateVideosForMedia();
    FbxVideo* video = VideoOf(lit->RootProperty());
    ASSERT_NE(video, nullptr);
    // The name is the last part of the path: "/gobos/star.png" gives "star.png". The video hangs
    // on the node's root property, and its relative name stays empty.
    EXPECT_STREQ(video->GetName(), "star.png");
    EXPECT_STREQ(video->GetFileName().Text(), "/gobos/star.png");
    EXPECT_STREQ(video->GetRelativeFileName().Text(), "");
    EXPECT_EQ(VideoOf(dark->RootProperty()), nullptr);
}

TEST_F(FbxDocumentMediaTest, BindingTablesGetAMemberVideoOnTheirAbsoluteUrl) {
    auto* table = Make<TestBindingTable>("shader");
    SetText(*table, "DescAbsoluteURL", "/fx/shader.cgfx");
    SetText(*table, "DescRelativeURL", "fx/shader.cgfx");
    auto* blank = Make<TestBindingTable>("blank");

    mDocument->CreateVideosForMedia();
    const FbxPropertyRef absolute =
        table->RootProperty().FindChildByName("DescAbsoluteURL", FbxNameMatch::eExact);
    // The video is a source of the address property itself, not of the table's root. It takes the
    // table's name, and its relative file name comes from DescRelativeURL.
    FbxVideo* video = VideoOf(absolute);
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetName(), "shader");
    EXPECT_STREQ(video->GetRelativeFileName().Text(), "fx/shader.cgfx");
    // Membership is part of the result here, beyond the connection to the property.
    EXPECT_TRUE(mDocument->HasMember(video));
    EXPECT_EQ(VideoOf(blank->RootProperty().FindChildByName("DescAbsoluteURL", FbxNameMatch::eExact)),
              nullptr);
}

}  // namespace
}  // namespace vuvuvu
