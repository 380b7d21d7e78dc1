// FBX 6 selection nodes, selection sets, metadata and containers, read from the fixture
// writer's files (binary and text) and from files the library writes itself; container
// templates land only below the media folder, whatever name the file gives them.

#include "vuvuvu/fileio/legacy/internal/FbxLegacySelectionSections.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/fileio/FbxFileTreeTestSupport.h"
#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"
#include "vuvuvu/rigging/FbxObjectMetaData.h"
#include "vuvuvu/rigging/FbxSelectionNode.h"
#include "vuvuvu/rigging/FbxSelectionSet.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

namespace fs = std::filesystem;

const char* const kExtrasFiles[] = {"extras6_6100.fbx", "extras6_ascii_6100.fbx"};

std::vector<int32_t> SelectionList(const FbxDynArray<int32_t>& list) {
    return std::vector<int32_t>(list.begin(), list.end());
}

class FbxLegacySelectionSectionsTest : public FbxLegacySceneReaderTest {
protected:
    bool ReadScene(const std::string& fixture) {
        mV6.reset();
        EXPECT_TRUE(V6().FileOpen(FixturePath(fixture).c_str())) << fixture;
        return V6().Read(mScene);
    }

    template <typename T>
    T* Member(const char* name) const {
        for (int32_t i = 0; i < mScene->GetSourceObjectCount(); ++i) {
            FbxObject* member = mScene->GetSourceObject(i);
            if (std::string(member->GetName()) == name) return dynamic_cast<T*>(member);
        }
        return nullptr;
    }

    static std::string MediaFolderOf(const std::string& fixture) {
        std::string path = FixturePath(fixture);
        return path.substr(0, path.size() - 4) + ".fbm/";
    }

    static std::string TemplatePathOf(const FbxContainer* container) {
        return container ? container->TemplatePath().GetStringValue().Text() : "<none>";
    }
};

TEST_F(FbxLegacySelectionSectionsTest, SelectionNodesSetsAndMetadataReadAsWritten) {
    for (const char* fixture : kExtrasFiles) {
        SCOPED_TRACE(fixture);
        TearDown();
        SetUp();
        mSettings->SetBoolOption(kExtractOption, false);
        ASSERT_TRUE(ReadScene(fixture)) << Status().MessageText();

        auto* node = Member<FbxSelectionNode>("Sel");
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->IsInSet());
        // Kept as the file lists them: no duplicates removed, no sorting.
        EXPECT_EQ(SelectionList(node->VertexIndices()), (std::vector<int32_t>{3, 7, 7}));
        EXPECT_EQ(SelectionList(node->EdgeIndices()), (std::vector<int32_t>{1}));
        EXPECT_EQ(SelectionList(node->PolygonIndices()), (std::vector<int32_t>{0, 2}));
        // The object comes from the connections, never from "Node".
        auto* cube = Member<FbxNode>("Cube");
        ASSERT_NE(cube, nullptr);
        EXPECT_EQ(node->GetSelectedObject(), cube);

        auto* bare = Member<FbxSelectionNode>("Bare");
        ASSERT_NE(bare, nullptr);
        EXPECT_FALSE(bare->IsInSet());
        EXPECT_TRUE(bare->VertexIndices().IsEmpty());

        auto* set = Member<FbxSelectionSet>("Set");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->SelectionSetAnnotation().GetStringValue(), FbxCharString("picked"));
        FbxDynArray<FbxSelectionNode*> nodes;
        FbxDynArray<FbxObject*> objects;
        set->CollectMembers(nodes, objects);
        ASSERT_EQ(nodes.Count(), 1);
        EXPECT_EQ(nodes[0], node);
        ASSERT_EQ(objects.Count(), 1);
        EXPECT_EQ(objects[0], cube);

        // Another subtype of "Collection" is a plain collection.
        FbxObject* plain = Member<FbxObject>("Plain");
        ASSERT_NE(plain, nullptr);
        EXPECT_FALSE(plain->IsA(FbxSelectionSet::ClassId));
        EXPECT_TRUE(plain->IsA(FbxCollection::ClassId));

        auto* meta = Member<FbxObjectMetaData>("Meta");
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->RootProperty().FindChildByName("Note", FbxNameMatch::eExact).GetStringValue(),
                  FbxCharString("about the cube"));
        // Without extraction nothing is written and paths stay as read.
        EXPECT_FALSE(fs::exists(MediaFolderOf(fixture) + "templates"));
        EXPECT_EQ(TemplatePathOf(Member<FbxContainer>("Good")), "");
        EXPECT_EQ(TemplatePathOf(Member<FbxContainer>("Hostile0")), "kept0");
    }
}

TEST_F(FbxLegacySelectionSectionsTest, ContainerTemplatesLandBelowTheTemplatesFolder) {
    for (const char* fixture : kExtrasFiles) {
        SCOPED_TRACE(fixture);
        TearDown();
        SetUp();
        ASSERT_TRUE(ReadScene(fixture)) << Status().MessageText();
        const std::string templates = MediaFolderOf(fixture) + "templates/";

        auto* good = Member<FbxContainer>("Good");
        ASSERT_NE(good, nullptr);
        const std::string own = TemplatePathOf(good);
        EXPECT_EQ(fs::weakly_canonical(own), fs::weakly_canonical(templates + "pkg/sub/Box.template")) << own;
        EXPECT_NE(FileText(own).find("base.Shape"), std::string::npos);
        // Its own list: four names; the two with a "Content" each are extracted, the
        // empty name and the one past the last field are passed over.
        FbxContainerTemplate* goodTemplate = good->GetTemplate();
        ASSERT_EQ(goodTemplate->GetExtendTemplateCount(), 4);
        EXPECT_EQ(goodTemplate->GetExtendTemplateName(0), FbxCharString("base.Shape"));
        EXPECT_EQ(goodTemplate->GetExtendTemplateName(3), FbxCharString("deep.Last"));
        EXPECT_EQ(FileText(templates + "base/Shape.template"), "<templates/>");
        EXPECT_EQ(FileText(templates + "other/Far.template"), "<templates/>");
        EXPECT_FALSE(fs::exists(templates + "deep"));

        // A name without a dot is the file's whole name, in the templates folder itself.
        EXPECT_EQ(fs::weakly_canonical(TemplatePathOf(Member<FbxContainer>("NoDot"))),
                  fs::weakly_canonical(templates + "Plain.template"));
        // No "Content": nothing extracted, the path as read.
        EXPECT_EQ(TemplatePathOf(Member<FbxContainer>("Empty")), "");
    }
}

TEST_F(FbxLegacySelectionSectionsTest, HostileTemplateNamesWriteNothingAnywhere) {
    const char* const hostile[] = {"..", "a/b", "C:x", "", "pkg..Box", "../up.Box"};
    for (const char* fixture : kExtrasFiles) {
        SCOPED_TRACE(fixture);
        TearDown();
        SetUp();
        // The fixture folder is a folder of its own below the temporary folder.
        const fs::path root = fs::path(FixturePath(fixture)).parent_path();
        const std::map<std::string, std::string> before = FilesBelow(root);
        ASSERT_TRUE(ReadScene(fixture)) << Status().MessageText();
        const std::map<std::string, std::string> after = FilesBelow(root);
        // Above it, where a climbing name would land: nothing of the templates.
        std::error_code error;
        for (fs::directory_iterator it(root.parent_path(), error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            EXPECT_EQ(name.find(".template"), std::string::npos) << name;
            EXPECT_NE(name, "up") << name;
        }

        for (size_t i = 0; i < std::size(hostile); ++i) {
            SCOPED_TRACE(hostile[i]);
            auto* container = Member<FbxContainer>(("Hostile" + std::to_string(i)).c_str());
            ASSERT_NE(container, nullptr);
            EXPECT_EQ(TemplatePathOf(container), "kept" + std::to_string(i));
            EXPECT_EQ(container->GetTemplate()->GetExtendTemplateCount(), 0);
        }
        // New files only below this file's media folder, and none of them the hostile bytes.
        const std::string media = fs::weakly_canonical(MediaFolderOf(fixture)).string();
        for (const auto& [path, bytes] : after) {
            const auto was = before.find(path);
            if (was != before.end() && was->second == bytes) continue;
            EXPECT_EQ(fs::weakly_canonical(path).string().rfind(media, 0), 0u) << path;
            EXPECT_NE(bytes, "evil") << path;
        }
        for (const auto& [path, bytes] : before) EXPECT_TRUE(after.count(path)) << path;
    }
}

TEST_F(FbxLegacySelectionSectionsTest, TemplateEntitiesAreSubstitutedAndNoOutsideFileRead) {
    for (const char* fixture : kExtrasFiles) {
        SCOPED_TRACE(fixture);
        TearDown();
        SetUp();
        ASSERT_TRUE(ReadScene(fixture)) << Status().MessageText();
        auto* container = Member<FbxContainer>("Entity");
        ASSERT_NE(container, nullptr);
        FbxContainerTemplate* entityTemplate = container->GetTemplate();
        std::vector<std::string> names;
        for (int32_t i = 0; i < entityTemplate->GetExtendTemplateCount(); ++i)
            names.emplace_back(entityTemplate->GetExtendTemplateName(i).Text());
        EXPECT_EQ(names, (std::vector<std::string>{"INNER-TEXTkept", "plain"}));
    }
}

// The library's own writer, binary and text: a container whose "Content" fields are
// read by the section reader straight from the block.
TEST_F(FbxLegacySelectionSectionsTest, WrittenSelectionNodeAndContainerReadBack) {
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        const std::string path = WriteLegacyFile("selection_written", binary, [](FbxFieldFile& file) {
            file.BeginWriteField("SelectionNode");
            file.WriteIntValue(100);
            file.EndWriteField();
            file.BeginWriteField("IsTheNodeInSet");
            file.WriteIntValue(1);
            file.EndWriteField();
            file.BeginWriteField("EdgeIndexArray");
            for (int32_t v : {5, 1, 5}) file.WriteIntValue(v);
            file.EndWriteField();
        });
        FbxFieldFile& file = OpenWritten(path);
        FbxSelectionNode* node = FbxSelectionNode::Create(mManager, "written");
        node->EdgeIndices().Append(9);  // appended to, not replaced
        FbxLegacySectionContext context(file, Status(), *mManager);
        EXPECT_TRUE(ReadLegacySelectionNodeV6(context, *node));
        EXPECT_TRUE(node->IsInSet());
        EXPECT_EQ(SelectionList(node->EdgeIndices()), (std::vector<int32_t>{9, 5, 1, 5}));
        EXPECT_TRUE(node->VertexIndices().IsEmpty());
    }
}

}  // namespace
}  // namespace vuvuvu::testing
