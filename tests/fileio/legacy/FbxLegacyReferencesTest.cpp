// The document-family steps both document reads share: binding reference entries to
// the members of loaded documents and removing document-name prefixes, on shallow
// families and on a chain of documents ten thousand deep (no recursion on the stack).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vuvuvu/fileio/records/internal/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxLibrary.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

class FbxDocumentFamilyTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mScene = FbxScene::Create(mManager, "Read");
    }
    void TearDown() override { mManager->Destroy(); }

    FbxDocument* Document(FbxObject* owner, const char* name) {
        FbxDocument* document = FbxDocument::Create(mManager, name);
        if (owner) owner->AttachSourceObject(document);
        return document;
    }
    FbxNode* Member(FbxObject* owner, const char* name) {
        FbxNode* node = FbxNode::Create(mManager, name);
        owner->AttachSourceObject(node);
        return node;
    }
    // Documents named "D", each inside the one before, the first owned by nothing.
    // Made from the bottom up: the scene graph checks a new owner's own owners.
    std::vector<FbxDocument*> Chain(int32_t depth) {
        std::vector<FbxDocument*> chain(static_cast<size_t>(depth));
        for (int32_t i = depth - 1; i >= 0; --i) {
            chain[size_t(i)] = Document(nullptr, "D");
            if (i + 1 < depth) chain[size_t(i)]->AttachSourceObject(chain[size_t(i) + 1]);
        }
        return chain;
    }

    FbxObjectManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
};

TEST_F(FbxDocumentFamilyTest, PrefixesOfOwningDocumentsAreRemoved) {
    FbxDocument* part = Document(mScene, "P");
    FbxDocument* inner = Document(part, "Q");
    FbxNode* prefixed = Member(part, "P::rest");
    FbxNode* other = Member(part, "Other");
    FbxNode* innerMember = Member(inner, "Q::x");
    FbxNode* sceneMember = Member(mScene, "Read::kept");
    FbxStripDocumentNamePrefix(mScene);
    EXPECT_STREQ(prefixed->GetName(), "rest");
    EXPECT_STREQ(other->GetName(), "Other");
    EXPECT_STREQ(innerMember->GetName(), "x");
    // The scene is owned by no document: its members keep their names.
    EXPECT_STREQ(sceneMember->GetName(), "Read::kept");
}

TEST_F(FbxDocumentFamilyTest, EntriesBindByDocumentPathAndName) {
    FbxDocument* library = Document(nullptr, "L");
    FbxDocument* shelf = Document(library, "S");
    FbxNode* inShelf = Member(shelf, "Far");
    Member(library, "Far");  // same name, other path
    FbxReferenceTable table;
    table.AddEntry(true, "A", "Model::Far", "L", "L::S", -1);
    table.AddEntry(true, "B", "Model::Far", "L", "L::S", -1);
    table.AddEntry(true, "C", "Model::Far", "S", "S", -1);  // no document "S" at the top
    FbxResolveReferencesInManager(*mManager, mScene, table);
    EXPECT_EQ(table.Find("A")->resolved, inShelf);
    EXPECT_EQ(table.Find("B")->resolved, inShelf);
    EXPECT_EQ(table.Find("C")->resolved, nullptr);
    EXPECT_FALSE(table.AllResolved());
}

TEST_F(FbxDocumentFamilyTest, ATenThousandDeepChainIsWalkedWithoutRecursion) {
    constexpr int32_t kDepth = 10000;
    const std::vector<FbxDocument*> chain = Chain(kDepth);
    mScene->AttachSourceObject(chain.front());
    std::vector<FbxNode*> members;
    for (FbxDocument* document : chain) members.push_back(Member(document, "D::n"));
    FbxStripDocumentNamePrefix(mScene);
    EXPECT_STREQ(members.back()->GetName(), "n");
    EXPECT_STREQ(members.front()->GetName(), "n");
}

TEST_F(FbxDocumentFamilyTest, EntriesBindAtTheBottomOfADeepChain) {
    constexpr int32_t kDepth = 10000;
    const std::vector<FbxDocument*> chain = Chain(kDepth);
    FbxNode* deepest = Member(chain.back(), "Far");
    FbxNode* shallow = Member(chain[2], "Near");
    std::string path = "D";
    for (int32_t i = 1; i < kDepth; ++i) path += "::D";
    FbxReferenceTable table;
    table.AddEntry(true, "Deep", "Model::Far", "D", path.c_str(), -1);
    table.AddEntry(true, "Shallow", "Model::Near", "D", "D::D::D", -1);
    FbxResolveReferencesInManager(*mManager, mScene, table);
    EXPECT_EQ(table.Find("Deep")->resolved, deepest);
    EXPECT_EQ(table.Find("Shallow")->resolved, shallow);
    EXPECT_TRUE(table.AllResolved());
}

TEST_F(FbxDocumentFamilyTest, ALibraryReadBindsWhatOtherUserLibrariesOfItsRootHold) {
    // Inside the manager's root library: the library being read, a user library and a
    // plain document beside it; members of each, and one of the root library itself.
    FbxLibrary* rootLibrary = mManager->GetRootLibrary();
    ASSERT_NE(rootLibrary, nullptr);
    FbxLibrary* reading = FbxLibrary::Create(mManager, "Reading");
    FbxLibrary* shelf = FbxLibrary::Create(mManager, "Shelf");
    rootLibrary->AttachSourceObject(reading);
    rootLibrary->AttachSourceObject(shelf);
    FbxDocument* plain = Document(rootLibrary, "Plain");
    FbxNode* onShelf = Member(shelf, "Far");
    Member(plain, "Near");
    Member(rootLibrary, "Top");
    const std::string rootPath = rootLibrary->GetName();
    const auto entries = [&](FbxReferenceTable& table) {
        table.AddEntry(false, "Shelf", "Model::Far", "Shelf", (rootPath + "::Shelf").c_str(), -1);
        table.AddEntry(false, "Plain", "Model::Near", "Plain", (rootPath + "::Plain").c_str(), -1);
        table.AddEntry(false, "Top", "Model::Top", rootPath.c_str(), rootPath.c_str(), -1);
    };

    FbxReferenceTable table;
    entries(table);
    FbxResolveReferencesInManager(*mManager, reading, table);
    EXPECT_EQ(table.Find("Shelf")->resolved, onShelf);
    EXPECT_TRUE(table.Find("Shelf")->external);
    EXPECT_EQ(table.Find("Plain")->resolved, nullptr);  // not a library
    EXPECT_EQ(table.Find("Top")->resolved, nullptr);    // the manager's own library

    // A plain document read in the same place looks into nothing of its own root.
    FbxDocument* plainReading = Document(rootLibrary, "PlainReading");
    FbxReferenceTable plainTable;
    entries(plainTable);
    FbxResolveReferencesInManager(*mManager, plainReading, plainTable);
    EXPECT_EQ(plainTable.Find("Shelf")->resolved, nullptr);
}

}  // namespace
}  // namespace vuvuvu::testing
