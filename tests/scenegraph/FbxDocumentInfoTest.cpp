/*
 * Exercises the object that carries a document's addresses, its original and last-saved
 * application details, its descriptive texts and its thumbnail. The tests write and read most
 * values as typed properties, while the texts are plain fields reached through Texts(). The
 * thumbnail is a connection to another object, so the tests count connections from both ends to
 * see whether it was let go. Two tests destroy the owner under an allocation limit of zero, which
 * shows that teardown needs no new memory.
 */
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "FbxDocumentTestClasses.h"
#include "FbxSceneGraphTestSupport.h"
#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

using testing_support::TestThumbnail;

class FbxDocumentInfoTest : public SceneGraphTest {
protected:
    // The bar separates levels, so "Original|FileName" is looked up as the child FileName of
    // Original. Matching is exact.
    FbxPropertyRef At(const FbxDocumentInfo& info, const char* path) const {
        return info.RootProperty().FindByPath(path, "|", FbxNameMatch::eExact);
    }
    // A refused write ends only this helper. The calling test records the failure and carries on.
    void SetText(const FbxPropertyRef& property, const char* text) const {
        const FbxCharString value(text);
        ASSERT_TRUE(property.SetValueTyped(&value, FbxValueType::String, true));
    }
    void SetDate(const FbxPropertyRef& property) const {
        // The date serves its purpose only because it differs from a default FbxCalendarTime, the
        // value a cleared field is compared with.
        const FbxCalendarTime date = FbxCalendarTime::FromFields(13, 12, 2026, 1, 2, 3, 4);
        ASSERT_TRUE(property.SetValueTyped(&date, FbxValueType::DateTime, true));
    }
    static FbxCalendarTime Date(const FbxPropertyRef& property) {
        // Starts from a date that is not the default one, so a read that writes nothing cannot
        // pass for an empty date.
        FbxCalendarTime date = FbxCalendarTime::FromFields(1, 1, 1, 1, 1, 1, 1);
        property.GetValueTyped(&date, FbxValueType::DateTime);
        return date;
    }
};

TEST_F(FbxDocumentInfoTest, DeclaresItsPropertiesEmptyWithTheirTypesAndFlags) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(mManager, "info");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("SceneInfo", nullptr), FbxDocumentInfo::ClassId);
    EXPECT_STREQ(info->GetNamePrefix().Text(), "");

    struct Row {
        const char* path;
        const char* dataType;
        uint32_t flags;
    };
    // The table also supplies the expected order below, so a row that is moved breaks the order
    // check even when its own type and flags are right.
    const Row rows[] = {
        {"DocumentUrl", "Url", 0x1},
        {"SrcDocumentUrl", "Url", 0x1},
        {"Original", "Compound", 0x1},
        {"Original|ApplicationVendor", "KString", 0x1},
        {"Original|ApplicationName", "KString", 0x1},
        {"Original|ApplicationVersion", "KString", 0x1},
        {"Original|DateTime_GMT", "DateTime", 0x1},
        {"Original|FileName", "KString", 0x1},
        {"LastSaved", "Compound", 0x1},
        {"LastSaved|ApplicationVendor", "KString", 0x1},
        {"LastSaved|ApplicationName", "KString", 0x1},
        {"LastSaved|ApplicationVersion", "KString", 0x1},
        {"LastSaved|DateTime_GMT", "DateTime", 0x1},
        {"DocumentEmbeddedUrl", "Url", 0x41},
        {"SceneThumbnail", "object", 0x41},
    };
    // Declared in this order, children under their parents.
    std::vector<std::string> order;
    const FbxPropertyRef root = info->RootProperty();
    // The walk is depth first: Original, then its five children, and only then LastSaved.
    // Hierarchical names carry the parent's name and a bar, which is why they can be compared with
    // the paths in the table.
    for (FbxPropertyRef p = root.GetFirstDescendant(); p.IsValid(); p = root.GetNextDescendant(p)) {
        order.push_back(p.GetHierarchicalName().Text());
    }
    std::vector<std::string> expected;
    for (const Row& row : rows) expected.push_back(row.path);
    EXPECT_EQ(order, expected);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const FbxPropertyRef property = At(*info, row.path);
        ASSERT_TRUE(property.IsValid());
        EXPECT_STREQ(property.GetDataType().GetNameText(), row.dataType);
        // Only the low seven bits are compared, so higher flag bits may be set without failing a
        // row. The last two rows expect 0x41, which is 0x40 and 0x1 together.
        EXPECT_EQ(property.GetFlags() & 0x7F, row.flags);
        // Emptiness is checked by value type, not by the row's type name. Rows that are neither
        // String nor DateTime have only their type and flags checked.
        if (property.GetValueType() == FbxValueType::String) {
            EXPECT_STREQ(property.GetStringValue().Text(), "");
        }
        if (property.GetValueType() == FbxValueType::DateTime) {
            EXPECT_TRUE(Date(property).Equals(FbxCalendarTime()));
        }
    }
    EXPECT_TRUE(info->Texts().title.IsEmpty());
    EXPECT_TRUE(info->Texts().comment.IsEmpty());
    EXPECT_EQ(info->GetSceneThumbnail(), nullptr);

    // A second information object reads the same defaults from the class template.
    FbxDocumentInfo* second = FbxDocumentInfo::Create(mManager, "second");
    EXPECT_EQ(At(*second, "SceneThumbnail").GetFlags() & 0x41, 0x41u);
    EXPECT_STREQ(At(*second, "LastSaved|ApplicationName").GetStringValue().Text(), "");
}

TEST_F(FbxDocumentInfoTest, ClearKeepsTheDocumentUrlsAndEmptiesTheRest) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(mManager, "info");
    FbxObject* thumbnail = mManager->CreateObjectOfClass(TestThumbnail::ClassId, "thumb");
    SetText(info->DocumentUrl(), "/scenes/a.fbx");
    SetText(info->SrcDocumentUrl(), "/src/a.fbx");
    SetText(info->DocumentEmbeddedUrl(), "/scenes/a.fbm");
    // Both groups have the same type, so one loop fills them. FileName exists under Original alone
    // and is set separately.
    for (const auto* application : {&info->Original(), &info->LastSaved()}) {
        SetText(application->vendor, "vendor");
        SetText(application->name, "name");
        SetText(application->version, "1.0");
        SetDate(application->dateTimeGmt);
    }
    SetText(info->OriginalFileName(), "first.fbx");
    info->Texts().title = "title";
    info->Texts().keywords = "keywords";
    info->SetSceneThumbnail(thumbnail);
    ASSERT_EQ(info->GetSceneThumbnail(), thumbnail);

    info->Clear();
    EXPECT_STREQ(info->DocumentUrl().GetStringValue().Text(), "/scenes/a.fbx");
    EXPECT_STREQ(info->SrcDocumentUrl().GetStringValue().Text(), "/src/a.fbx");
    // The embedded address is emptied, although it is an address like the two that stay.
    EXPECT_STREQ(info->DocumentEmbeddedUrl().GetStringValue().Text(), "");
    EXPECT_STREQ(info->OriginalFileName().GetStringValue().Text(), "");
    for (const auto* application : {&info->Original(), &info->LastSaved()}) {
        EXPECT_STREQ(application->vendor.GetStringValue().Text(), "");
        EXPECT_STREQ(application->name.GetStringValue().Text(), "");
        EXPECT_STREQ(application->version.GetStringValue().Text(), "");
        EXPECT_TRUE(Date(application->dateTimeGmt).Equals(FbxCalendarTime()));
    }
    EXPECT_TRUE(info->Texts().title.IsEmpty());
    EXPECT_TRUE(info->Texts().keywords.IsEmpty());
    EXPECT_EQ(info->GetSceneThumbnail(), nullptr);
    // An empty getter would not be enough: the thumbnail must have lost its own end of the
    // connection as well.
    EXPECT_EQ(thumbnail->GetDestinationObjectCount(), 0);
}

TEST_F(FbxDocumentInfoTest, TheThumbnailIsTheSingleThumbnailSource) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(mManager, "info");
    FbxObject* first = mManager->CreateObjectOfClass(TestThumbnail::ClassId, "first");
    FbxObject* second = mManager->CreateObjectOfClass(TestThumbnail::ClassId, "second");
    info->SetSceneThumbnail(first);
    info->SetSceneThumbnail(second);
    EXPECT_EQ(info->GetSceneThumbnail(), second);
    // The first is let go, not destroyed.
    EXPECT_TRUE(mManager->IsRegistered(first));
    EXPECT_EQ(first->GetDestinationObjectCount(), 0);
    // The connection sits on the SceneThumbnail property. A source count of one shows that the
    // second thumbnail replaced the first instead of joining it.
    EXPECT_EQ(info->RootProperty().FindChildByName("SceneThumbnail", FbxNameMatch::eExact).GetSourceCount(),
              1);

    // Any other source is no thumbnail.
    FbxVideo* video = FbxVideo::Create(mManager, "video");
    info->SetSceneThumbnail(video);
    // Null here says that the source is no thumbnail, not that nothing is connected. The null
    // passed next must leave the video without a destination.
    EXPECT_EQ(info->GetSceneThumbnail(), nullptr);
    info->SetSceneThumbnail(nullptr);
    EXPECT_EQ(video->GetDestinationObjectCount(), 0);
}

TEST_F(FbxDocumentInfoTest, GoesWithoutMemoryAndLetsItsThumbnailGo) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(mManager, "info");
    FbxObject* thumbnail = mManager->CreateObjectOfClass(TestThumbnail::ClassId, "thumb");
    info->SetSceneThumbnail(thumbnail);
    // The text, date and title give the destructor stored values to release besides the
    // connection.
    SetText(info->LastSaved().name, "app");
    SetDate(info->Original().dateTimeGmt);
    info->Texts().title = "title";
    {
        // Reading the thumbnail and destroying its owner must both work with no allocation
        // allowed. The block ends before the remaining checks, so these run with memory available
        // again.
        const testing::FbxAllocationLimit none(0);
        EXPECT_EQ(info->GetSceneThumbnail(), thumbnail);
        FbxObject::Destroy(info);
    }
    EXPECT_TRUE(mManager->IsRegistered(thumbnail));
    EXPECT_EQ(thumbnail->GetDestinationObjectCount(), 0);
    // The object and its root property are asked separately, so neither may still count the
    // destroyed object as a destination.
    EXPECT_EQ(thumbnail->RootProperty().GetDestinationCount(), 0);
}

TEST_F(FbxDocumentInfoTest, ASceneTakesItsThumbnailAlongWithoutMemory) {
    FbxScene* scene = FbxScene::Create(mManager, "scene");
    ASSERT_NE(scene->GetInfo(), nullptr);
    FbxObject* thumbnail = mManager->CreateObjectOfClass(TestThumbnail::ClassId, "thumb");
    scene->GetInfo()->SetSceneThumbnail(thumbnail);
    {
        const testing::FbxAllocationLimit none(0);
        FbxObject::Destroy(scene);
    }
    // Destroying the information object alone leaves the thumbnail registered, but destroying the
    // scene takes it along. The search goes by name because the pointer no longer refers to a live
    // object.
    for (int32_t i = 0; i < mManager->GetObjectCount(); ++i)
        EXPECT_STRNE(mManager->GetObjectAt(i)->GetName(), "thumb");
}

TEST_F(FbxDocumentInfoTest, CopiesTextsAndPropertiesButNotTheThumbnail) {
    FbxDocumentInfo* source = FbxDocumentInfo::Create(mManager, "source");
    FbxDocumentInfo* target = FbxDocumentInfo::Create(mManager, "target");
    source->Texts().author = "author";
    source->Texts().revision = "7";
    SetText(source->LastSaved().name, "app");
    source->SetSceneThumbnail(mManager->CreateObjectOfClass(TestThumbnail::ClassId, "thumb"));

    EXPECT_EQ(&target->CopyFrom(*source), target);
    EXPECT_STREQ(target->Texts().author.Text(), "author");
    EXPECT_STREQ(target->Texts().revision.Text(), "7");
    EXPECT_STREQ(target->LastSaved().name.GetStringValue().Text(), "app");
    // The target stays without a thumbnail. Creating a document from another one behaves
    // differently: there both information objects end up with the same thumbnail.
    EXPECT_EQ(target->GetSceneThumbnail(), nullptr);

    // From an object of another class, nothing changes.
    FbxVideo* video = FbxVideo::Create(mManager, "video");
    target->CopyFrom(*video);
    // The first copy brought the name "source" over with the texts. Had the copy from the video
    // gone through, the name would now be "video".
    EXPECT_STREQ(target->GetName(), "source");
    EXPECT_STREQ(target->Texts().author.Text(), "author");
}

}  // namespace
}  // namespace vuvuvu
