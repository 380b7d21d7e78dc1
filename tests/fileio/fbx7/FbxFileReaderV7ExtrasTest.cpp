// The scene extras of FBX 7 files (containers, selections, caches, collections,
// implementations, documents, metadata and scene references), read through the
// importer from the fixture writer's files in every form, each from a copy of its own
// so what a read writes is seen alone; and read back from files the library writes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FbxFieldFileCopy.h"
#include "FbxReaderV7TestSupport.h"
#include "tests/fileio/FbxFileTreeTestSupport.h"
#include "vuvuvu/geometry/FbxImplementation.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/rigging/FbxCache.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"
#include "vuvuvu/rigging/FbxObjectMetaData.h"
#include "vuvuvu/rigging/FbxPointCacheAccess.h"
#include "vuvuvu/rigging/FbxSceneReference.h"
#include "vuvuvu/rigging/FbxSelectionNode.h"
#include "vuvuvu/rigging/FbxSelectionSet.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu::fbx7_extras_test {
namespace {

namespace fs = std::filesystem;

using testing::FilesBelow;
using testing::FileText;
using testing::FixturePath;
using testing::kSceneForms;
using testing::ScratchPath;

constexpr char kExtractOption[] = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";
constexpr char kFarFolder[] = "/far/machine/caches/";

std::vector<int32_t> IndexList(const FbxDynArray<int32_t>& list) {
    return std::vector<int32_t>(list.begin(), list.end());
}

std::string Text(const FbxObject& object, const char* name) {
    return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact).GetStringValue().Text();
}

std::string TemplatePath(const FbxContainer* container) {
    if (!container || !container->GetTemplate()) return "<none>";
    return container->GetTemplate()->ContainerTemplatePath().GetStringValue().Text();
}

std::string Canonical(const std::string& path) {
    return fs::weakly_canonical(path).string();
}

// A multi-channel cache format that knows the channels of the fixture's channel cache
// and what each holds, and remembers what it was asked to open.
class ChannelCacheAccess : public FbxPointCacheAccess {
public:
    struct Channel {
        const char* name;
        const char* interpretation;
    };
    static constexpr Channel kChannels[] = {
        {"pos", "Positions"},        {"norm", "Normals"},    {"binorm", "BINORMALS"},    {"uv", "Map UV set"},
        {"tangent", "TangentSpace"}, {"plain", "user data"}, {"mix", "position normal"},
    };

    std::vector<std::string> opened;
    int32_t alive = 0;

    class Cache : public FbxMultiChannelCache {
    public:
        explicit Cache(ChannelCacheAccess& access) : mAccess(access) { ++mAccess.alive; }
        ~Cache() override { --mAccess.alive; }
        bool ReadDescription(const char* folder, const char* name) override {
            mAccess.opened.push_back((fs::path(folder) / (std::string(name) + ".xml")).string());
            return true;
        }
        void EnableReading() override {}
        bool CreateDescription(const char*, const char*, bool, const char*, int32_t) override {
            return false;
        }
        bool AddChannel(const char*, int32_t, const char*) override { return false; }
        int32_t ChannelCount() const override { return int32_t(std::size(kChannels)); }
        int32_t FindChannel(const char* name) const override {
            for (size_t i = 0; i < std::size(kChannels); ++i) {
                if (std::string(kChannels[i].name) == name) return int32_t(i);
            }
            return -1;
        }
        bool ChannelInterpretation(int32_t index, FbxCharString& interpretation) const override {
            if (index < 0 || size_t(index) >= std::size(kChannels)) return false;
            interpretation = kChannels[index].interpretation;
            return true;
        }
        bool Finish() override { return true; }

    private:
        ChannelCacheAccess& mAccess;
    };

    FbxOwned<FbxMultiChannelCache> MakeMultiChannelCache() override {
        return FbxOwned<FbxMultiChannelCache>(FbxNew<Cache>(*this));
    }
};

// The test's access installed for the scope, the one before it restored after.
struct InstalledChannelCacheAccess {
    ChannelCacheAccess access;
    FbxPointCacheAccess* previous = FbxSetPointCacheAccess(&access);
    ~InstalledChannelCacheAccess() { FbxSetPointCacheAccess(previous); }
};

class FbxFileReaderV7ExtrasTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (mManager) mManager->Destroy();
        mManager = nullptr;
    }

    // A folder of the test's own holding the files the scene's files name beside them.
    static fs::path FreshFolder(const std::string& name) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path folder = fs::path(ScratchPath("extras7")) / test / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* side : {"secret_extras.txt", "extras7_local.xml", "extras7_channels.xml"})
            fs::copy_file(FixturePath(side), folder / side);
        return folder;
    }

    // The scene in every form: the fixture writer's three files, and the 64-bit one
    // written again by the library as a 32-bit binary file and as a text file.
    template <typename Test>
    void ForEachForm(const char* scene, Test test) {
        for (const char* form : kSceneForms) {
            const std::string fixture = std::string(scene) + form;
            SCOPED_TRACE(fixture);
            const fs::path folder = FreshFolder(fixture);
            fs::copy_file(FixturePath(fixture), folder / fixture);
            test((folder / fixture).string());
        }
        for (const bool binary : {true, false}) {
            const std::string copy = std::string(scene) + (binary ? "_written.fbx" : "_written_ascii.fbx");
            SCOPED_TRACE(copy);
            const fs::path folder = FreshFolder(copy);
            const std::string relative = fs::relative(folder / copy, ScratchPath("")).string();
            test(testing::WriteFieldFileCopy((std::string(scene) + "_7500.fbx").c_str(), relative, 7400,
                                             binary));
        }
    }

    static std::string MediaFolderOf(const std::string& path) {
        return path.substr(0, path.size() - 4) + ".fbm/";
    }

    // The file's scene, read through the importer into a fresh manager.
    FbxScene* Import(const std::string& path, bool extract = true) {
        TearDown();
        mManager = FbxObjectManager::Create();
        FbxIOSettings* settings = FbxIOSettings::Create(mManager, "IOSRoot");
        settings->SetBoolOption(kExtractOption, extract);
        mImporter = FbxImporter::Create(mManager, "");
        mScene = FbxScene::Create(mManager, "Scene");
        EXPECT_TRUE(mImporter->InitializeByName(path.c_str(), -1, settings)) << Status().MessageText();
        EXPECT_TRUE(mImporter->Import(mScene)) << Status().MessageText();
        return mScene;
    }

    FbxErrorState& Status() { return mImporter->GetStatus(); }

    template <typename T>
    T* Member(const char* name) const {
        for (int32_t i = 0; i < mScene->GetSourceObjectCount(); ++i) {
            FbxObject* member = mScene->GetSourceObject(i);
            if (std::string(member->GetName()) == name) return dynamic_cast<T*>(member);
        }
        return nullptr;
    }

    FbxObjectManager* mManager = nullptr;
    FbxImporter* mImporter = nullptr;
    FbxScene* mScene = nullptr;
};

TEST_F(FbxFileReaderV7ExtrasTest, SelectionsCollectionsAndMetadataReadAsWritten) {
    ForEachForm("extras7", [&](const std::string& path) {
        Import(path, false);
        EXPECT_EQ(Status().Code(), eFbxSuccess) << Status().MessageText();

        auto* cube = Member<FbxNode>("Cube");
        ASSERT_NE(cube, nullptr);
        auto* node = Member<FbxSelectionNode>("Sel");
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->IsInSet());
        // As the file lists them: no duplicates removed, no sorting.
        EXPECT_EQ(IndexList(node->VertexIndices()), (std::vector<int32_t>{3, 1, 3}));
        EXPECT_EQ(IndexList(node->EdgeIndices()), (std::vector<int32_t>{2}));
        EXPECT_EQ(IndexList(node->PolygonIndices()), (std::vector<int32_t>{0}));
        // The object comes from the connections, never from "Node".
        EXPECT_EQ(node->GetSelectedObject(), cube);

        // Lists stored as array values read whole, never as one index 0.
        auto* arrays = Member<FbxSelectionNode>("ArraySel");
        ASSERT_NE(arrays, nullptr);
        EXPECT_FALSE(arrays->IsInSet());
        EXPECT_EQ(IndexList(arrays->VertexIndices()), (std::vector<int32_t>{2, 0, 1}));
        EXPECT_EQ(IndexList(arrays->PolygonIndices()), (std::vector<int32_t>{0}));
        EXPECT_TRUE(arrays->EdgeIndices().IsEmpty());

        auto* bare = Member<FbxSelectionNode>("Bare");
        ASSERT_NE(bare, nullptr);
        EXPECT_FALSE(bare->IsInSet());
        EXPECT_TRUE(bare->VertexIndices().IsEmpty());

        auto* set = Member<FbxSelectionSet>("Set");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(Text(*set, "SelectionSetAnnotation"), "picked");
        FbxDynArray<FbxSelectionNode*> nodes;
        FbxDynArray<FbxObject*> objects;
        set->CollectMembers(nodes, objects);
        ASSERT_EQ(nodes.Count(), 1);
        EXPECT_EQ(nodes[0], node);
        ASSERT_EQ(objects.Count(), 1);
        EXPECT_EQ(objects[0], cube);

        // Another subtype of "Collection" is a plain collection.
        auto* plain = Member<FbxCollection>("Plain");
        ASSERT_NE(plain, nullptr);
        EXPECT_FALSE(plain->IsA(FbxSelectionSet::ClassId));
        EXPECT_EQ(Text(*plain, "Note"), "a plain one");

        auto* implementation = Member<FbxImplementation>("Impl");
        ASSERT_NE(implementation, nullptr);
        EXPECT_EQ(Text(*implementation, "RenderAPI"), "OpenGL");
        auto* document = Member<FbxDocument>("SubDoc");
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(Text(*document, "Note"), "inner");
        auto* meta = Member<FbxObjectMetaData>("Meta");
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(Text(*meta, "Note"), "about the cube");
    });
}

TEST_F(FbxFileReaderV7ExtrasTest, SceneReferencesGoToTheManagerUnconnected) {
    ForEachForm("extras7", [&](const std::string& path) {
        Import(path, false);
        ASSERT_EQ(mManager->GetSceneReferenceCount(), 1);
        auto* reference = dynamic_cast<FbxSceneReference*>(mManager->GetSceneReferenceAt(0));
        ASSERT_NE(reference, nullptr);
        EXPECT_STREQ(reference->GetName(), "Ref");
        EXPECT_EQ(Text(*reference, "ReferenceFilePath"), "other.fbx");
        EXPECT_EQ(Text(*reference, "ReferenceNodeName"), "Root");
        EXPECT_TRUE(reference->HasObjectFlags(0x2));
        EXPECT_EQ(Member<FbxObject>("Ref"), nullptr);
        EXPECT_EQ(reference->GetDestinationObjectCount(), 0);
    });
}

TEST_F(FbxFileReaderV7ExtrasTest, ContainerTemplatesLandInOrder) {
    ForEachForm("extras7", [&](const std::string& path) {
        Import(path);
        EXPECT_EQ(Status().Code(), eFbxSuccess) << Status().MessageText();
        const std::string templates = MediaFolderOf(path) + "templates/";

        auto* good = Member<FbxContainer>("Good");
        ASSERT_NE(good, nullptr);
        const std::string own = TemplatePath(good);
        EXPECT_EQ(Canonical(own), Canonical(templates + "pkg/sub/Box.template")) << own;
        EXPECT_NE(FileText(own).find("base.Shape"), std::string::npos);
        // The path goes to the template; the container's own path stays as read.
        EXPECT_EQ(good->TemplatePath().GetStringValue(), FbxCharString(""));
        // Four names; the two with a "Content" each are written, the empty name and the
        // one past the last record are passed over.
        FbxContainerTemplate* goodTemplate = good->GetTemplate();
        ASSERT_EQ(goodTemplate->GetExtendTemplateCount(), 4);
        EXPECT_EQ(FileText(templates + "base/Shape.template"), "<templates/>");
        EXPECT_EQ(FileText(templates + "other/Far.template"), "<templates/>");
        EXPECT_FALSE(fs::exists(templates + "deep"));

        // Extending two with one more "Content": the first is written, the second not.
        EXPECT_EQ(Canonical(TemplatePath(Member<FbxContainer>("TwoOfOne"))),
                  Canonical(templates + "two/Own.template"));
        EXPECT_EQ(FileText(templates + "first/One.template"), "FIRST");
        // Two packages' templates of one last name are both written, each its own.
        EXPECT_NE(FileText(templates + "two/Own.template").find("first.One"), std::string::npos);
        EXPECT_NE(FileText(templates + "safe/Own.template").find("ok.Fine"), std::string::npos);
        EXPECT_FALSE(fs::exists(templates + "second"));

        // A name without a dot is the file's whole name, in the templates folder itself.
        EXPECT_EQ(Canonical(TemplatePath(Member<FbxContainer>("NoDot"))),
                  Canonical(templates + "Plain.template"));
        // No "Content": nothing written, no path.
        EXPECT_EQ(TemplatePath(Member<FbxContainer>("Empty")), "");
    });
}

TEST_F(FbxFileReaderV7ExtrasTest, HostileTemplateNamesWriteNothingOutsideTheMediaFolder) {
    const char* const hostile[] = {"..",        "a/b",      "C:x",        "",           "pkg..Box",
                                   "../up.Box", "/abs.Box", "C:\\up.Box", "..\\up.Box", "pkg./etc.Box"};
    ForEachForm("extras7", [&](const std::string& path) {
        // The whole fixture tree, where a climbing name would land first.
        const fs::path root = fs::path(ScratchPath(""));
        const std::map<std::string, std::string> before = FilesBelow(root);
        Import(path);
        const std::map<std::string, std::string> after = FilesBelow(root);

        for (size_t i = 0; i < std::size(hostile); ++i) {
            SCOPED_TRACE(hostile[i]);
            auto* container = Member<FbxContainer>(("Hostile" + std::to_string(i)).c_str());
            ASSERT_NE(container, nullptr) << "the container stays";
            EXPECT_EQ(container->TemplatePath().GetStringValue(),
                      FbxCharString(("kept" + std::to_string(i)).c_str()));
            EXPECT_EQ(TemplatePath(container), "");
            EXPECT_EQ(container->GetTemplate()->GetExtendTemplateCount(), 0);
        }
        // A safe own name with hostile extended names: only the safe one is written.
        auto* evil = Member<FbxContainer>("EvilExtends");
        ASSERT_NE(evil, nullptr);
        const std::string templates = MediaFolderOf(path) + "templates/";
        EXPECT_EQ(Canonical(TemplatePath(evil)), Canonical(templates + "safe/Own.template"));
        EXPECT_EQ(FileText(templates + "ok/Fine.template"), "fine");
        // The read went on past them.
        EXPECT_NE(Member<FbxCache>("LocalCache"), nullptr);

        // New files only below this file's media folder, and none of them the hostile bytes.
        const std::string media = Canonical(MediaFolderOf(path));
        for (const auto& [file, bytes] : after) {
            const auto was = before.find(file);
            if (was != before.end() && was->second == bytes) continue;
            EXPECT_EQ(Canonical(file).rfind(media, 0), 0u) << file;
            EXPECT_NE(bytes, "evil") << file;
        }
        for (const auto& [file, bytes] : before) EXPECT_TRUE(after.count(file)) << file;
        // Nothing at the top of the temporary folder or at the root.
        std::error_code error;
        for (fs::directory_iterator it(root.parent_path(), error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            EXPECT_EQ(name.find(".template"), std::string::npos) << name;
            EXPECT_NE(name, "up");
            EXPECT_NE(name, "far");
        }
        for (const char* absolute : {"/abs", "/root", "/etc/Box.template", "/up.template"})
            EXPECT_FALSE(fs::exists(absolute) && fs::is_directory(absolute) &&
                         std::string(absolute) != "/root")
                << absolute;
    });
}

TEST_F(FbxFileReaderV7ExtrasTest, WithoutExtractionNothingIsWritten) {
    ForEachForm("extras7", [&](const std::string& path) {
        const fs::path folder = fs::path(path).parent_path();
        const std::map<std::string, std::string> before = FilesBelow(folder);
        Import(path, false);
        EXPECT_EQ(FilesBelow(folder), before);
        EXPECT_FALSE(fs::exists(MediaFolderOf(path)));
        for (const char* name : {"Good", "TwoOfOne", "NoDot", "EvilExtends"}) {
            auto* container = Member<FbxContainer>(name);
            ASSERT_NE(container, nullptr) << name;
            EXPECT_EQ(TemplatePath(container), "") << name;
            EXPECT_EQ(container->GetTemplate()->GetExtendTemplateCount(), 0) << name;
        }
        EXPECT_EQ(Member<FbxContainer>("Hostile0")->TemplatePath().GetStringValue(), FbxCharString("kept0"));
    });
}

TEST_F(FbxFileReaderV7ExtrasTest, TemplateEntitiesAreSubstitutedAndNoOutsideFileRead) {
    ForEachForm("extras7", [&](const std::string& path) {
        Import(path);
        auto* container = Member<FbxContainer>("Entity");
        ASSERT_NE(container, nullptr);
        FbxContainerTemplate* entityTemplate = container->GetTemplate();
        std::vector<std::string> names;
        for (int32_t i = 0; i < entityTemplate->GetExtendTemplateCount(); ++i)
            names.emplace_back(entityTemplate->GetExtendTemplateName(i).Text());
        // The internal entity's text comes in, the outside file's never.
        EXPECT_EQ(names, (std::vector<std::string>{"INNER-TEXTkept", "plain"}));
    });
}

TEST_F(FbxFileReaderV7ExtrasTest, CachesFindTheirFilesBesideTheFbxFile) {
    const std::string far = kFarFolder;
    ForEachForm("extras7", [&](const std::string& path) {
        Import(path, false);
        struct {
            const char* name;
            std::string relative, absolute;
        } const cases[] = {
            // Moved with the FBX file: the local file becomes the absolute name.
            {"LocalCache", "extras7_local.xml",
             Canonical((fs::path(path).parent_path() / "extras7_local.xml").string())},
            // Nowhere to be found: the names stay as read.
            {"FarCache", "missing_cache.xml", far + "missing_cache.xml"},
            // No relative name: the FBX file's folder is never taken for the cache.
            {"NoRelative", "", far + "none.xml"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto* cache = Member<FbxCache>(c.name);
            ASSERT_NE(cache, nullptr);
            FbxCharString relative, absolute;
            cache->GetCacheFileName(relative, absolute);
            EXPECT_EQ(std::string(relative.Text()), c.relative);
            const std::string read = absolute.Text();
            EXPECT_EQ(read.rfind(far, 0) == 0 ? read : Canonical(read), c.absolute);
            EXPECT_FALSE(cache->IsOpen());
        }
    });
}

TEST_F(FbxFileReaderV7ExtrasTest, VertexCacheChannelTypesFollowTheCacheInterpretations) {
    InstalledChannelCacheAccess installed;
    ChannelCacheAccess& access = installed.access;
    const struct {
        const char* deformer;
        int32_t channelType;
    } cases[] = {
        {"PosDeformer", FbxVertexCacheDeformer::ePositions},  // 3 in the file
        {"NormDeformer", FbxVertexCacheDeformer::eNormals},
        {"BinormDeformer", FbxVertexCacheDeformer::eBinormals},  // "normal" inside "binormal"
        {"UvDeformer", FbxVertexCacheDeformer::eUVs},
        {"TangentDeformer", FbxVertexCacheDeformer::eUserDefined},
        {"PlainDeformer", FbxVertexCacheDeformer::eUVs},  // nothing matches: as read
        // "position" would not change it, so "normal" decides.
        {"MixDeformer", FbxVertexCacheDeformer::eNormals},
        {"MissingDeformer", FbxVertexCacheDeformer::eUVs},  // no such channel: as read
    };
    ForEachForm("extras7", [&](const std::string& path) {
        access.opened.clear();
        Import(path, false);
        for (const auto& c : cases) {
            auto* deformer = Member<FbxVertexCacheDeformer>(c.deformer);
            ASSERT_NE(deformer, nullptr) << c.deformer;
            EXPECT_EQ(FbxReadProperty<int32_t>(deformer->ChannelType, FbxValueType::Enum), c.channelType)
                << c.deformer;
        }
        // Opened where the cache was found, beside the FBX file, once per deformer, and closed.
        ASSERT_EQ(access.opened.size(), std::size(cases));
        const std::string local = Canonical((fs::path(path).parent_path() / "extras7_channels.xml").string());
        for (const std::string& opened : access.opened) EXPECT_EQ(Canonical(opened), local);
        EXPECT_EQ(access.alive, 0);
        EXPECT_FALSE(Member<FbxCache>("ChannelCache")->IsOpen());
    });
}

// A cache file that is a FIFO beside the FBX file: the read finishes and the format
// never gets the FIFO to read.
TEST_F(FbxFileReaderV7ExtrasTest, ACacheNamingAFifoIsNeverOpened) {
    InstalledChannelCacheAccess installed;
    ChannelCacheAccess& access = installed.access;
    ForEachForm("extras7", [&](const std::string& path) {
        const fs::path fifo = fs::path(path).parent_path() / "extras7_channels.xml";
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        access.opened.clear();
        Import(path, false);
        for (const std::string& opened : access.opened)
            EXPECT_NE(Canonical(opened), Canonical(fifo.string()));
        EXPECT_EQ(access.alive, 0);
        EXPECT_FALSE(Member<FbxCache>("ChannelCache")->IsOpen());
    });
}

TEST_F(FbxFileReaderV7ExtrasTest, SelectionNodesAreCheckedAgainstTheirMesh) {
    ForEachForm("selcheck7", [&](const std::string& path) {
        Import(path, false);
        // Reported, and the read still stands.
        EXPECT_EQ(Status().Code(), eFbxMalformedScene);
        std::vector<std::string> messages;
        for (int32_t i = 0; i < Status().HistoryCount(); ++i) messages.emplace_back(Status().HistoryAt(i));
        auto reported = [&](const std::string& text) {
            return std::find(messages.begin(), messages.end(), text) != messages.end() ||
                   text == Status().MessageText();
        };
        EXPECT_TRUE(reported("SelectionNode(PastPoints) [VertexIndex]: Bad value in index array"));
        EXPECT_TRUE(reported("SelectionNode(PastPolygons) [PolygoIndex]: Bad value in index array"));
        EXPECT_FALSE(reported("SelectionNode(InRange) [VertexIndex]: Bad value in index array"));
        EXPECT_NE(Member<FbxSelectionNode>("PastPoints"), nullptr);
    });
}

}  // namespace
}  // namespace vuvuvu::fbx7_extras_test
