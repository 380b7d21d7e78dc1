// A document hands its information object to the manager's reference-path registry,
// which searches the document's own folders before the registered ones.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FbxDocumentTestClasses.h"
#include "FbxSceneGraphTestSupport.h"
#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/scenegraph/FbxDocument.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Works on real files in a temporary folder, because the answers depend on which files exist.
// mRoot holds the folder's normalised path, so paths built from it can be compared as text with
// what the registry returns.
class FbxDocumentRefPathTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        mRoot = FbxFilePath::Normalise(mTemp.Path().string().c_str()).Text();
    }
    std::string Add(const std::string& relative) const {
        fs::create_directories((mTemp.Path() / relative).parent_path());
        mTemp.Write(relative, "x");
        return mRoot + "/" + relative;
    }
    void SetUrl(const FbxPropertyRef& property, const std::string& url) const {
        const FbxCharString text(url.c_str());
        ASSERT_TRUE(property.SetValueTyped(&text, FbxValueType::String, true));
    }

    TempFolder mTemp;
    std::string mRoot;
};

TEST_F(FbxDocumentRefPathTest, DocumentFoldersComeFirstInTheirOrder) {
    FbxDocument* document = FbxDocument::Create(mManager, "scene");
    FbxDocumentInfo* info = document->GetInfo();
    // A file address stands for two folders: "/scenes/a.fbx" gives scenes and then scenes/a.fbm.
    // The embedded address is itself a folder, and it is searched first although it is set last.
    SetUrl(info->DocumentUrl(), mRoot + "/scenes/a.fbx");
    SetUrl(info->SrcDocumentUrl(), mRoot + "/src/b.fbx");
    SetUrl(info->DocumentEmbeddedUrl(), mRoot + "/embedded");
    FbxRefPathRegistry* registry = mManager->GetRefPathRegistry();
    ASSERT_NE(registry, nullptr);
    registry->AddNamedPath("Textures", (mRoot + "/registered").c_str());

    // The same file in every folder; each is found while the ones before it are gone.
    const std::string order[] = {"embedded", "scenes", "scenes/a.fbm", "src", "src/b.fbm", "registered"};
    std::string copies[6];
    for (int i = 0; i < 6; ++i) copies[i] = Add(order[i] + "/wood.jpg");
    // Each round finds copy i and then deletes it, so the next round has to fall through to the
    // folder after it. After six rounds no copy is left and the last lookup fails.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(order[i]);
        FbxCharString found;
        ASSERT_TRUE(registry->ResolveInDocument("wood.jpg", document->GetInfo(), found));
        EXPECT_EQ(std::string(found.Text()), copies[i]);
        FbxCharString located;
        // Name and extension are passed apart, and "WOOD" still finds wood.jpg. The result carries
        // the spelling used on disk.
        ASSERT_TRUE(registry->LocateFile("WOOD", "jpg", document->GetInfo(), located));
        EXPECT_EQ(std::string(located.Text()), copies[i]);
        fs::remove(copies[i]);
    }
    FbxCharString none;
    EXPECT_FALSE(registry->ResolveInDocument("wood.jpg", document->GetInfo(), none));
}

TEST_F(FbxDocumentRefPathTest, PropertyPathsResolveThroughTheOwnersDocument) {
    FbxDocument* document = FbxDocument::Create(mManager, "scene");
    SetUrl(document->GetInfo()->DocumentUrl(), mRoot + "/scenes/a.fbx");
    FbxObject* member = FbxObject::Create(mManager, "member");
    document->AttachMember(member);
    const FbxPropertyRef paths = FbxPropertyRef::CreateDynamic(
        member, FbxDataTypeRegistry::FindDataTypeByName("KString"), "Paths", "", false, nullptr);
    // The bar separates entries counted from 0: index 0 is missing.png and index 1 is wood.jpg,
    // the only one of the two written to disk.
    SetUrl(paths, "missing.png|wood.jpg");
    const std::string copy = Add("scenes/wood.jpg");

    FbxRefPathRegistry* registry = mManager->GetRefPathRegistry();
    FbxCharString found;
    // No document is passed in. The search goes from the property to the member that owns it, then
    // to that member's document, whose address leads to the scenes folder.
    EXPECT_TRUE(registry->ResolvePropertyPath(paths, 1, found));
    EXPECT_EQ(std::string(found.Text()), copy);
    EXPECT_FALSE(registry->ResolvePropertyPath(paths, 0, found));

    // Outside a document only the registered folders are searched.
    document->DetachMember(member);
    // The file is still on disk. Only the way from the member to the document is gone, and this
    // test registers no folder of its own.
    EXPECT_FALSE(registry->ResolvePropertyPath(paths, 1, found));
}

}  // namespace
}  // namespace vuvuvu
