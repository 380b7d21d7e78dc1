// What a read holds stays within what it charged to its memory account: every file
// of the fixture catalogue, and the hostile forms at a few megabytes, read through
// the importer with the library's allocator counted. A read that holds more than its
// charges and the slack below builds something from the file nobody charged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/xml/FbxXmlMemoryRouting.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/rigging/internal/FbxContainerTemplateReads.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// What a read holds beside what it builds from the file's arrays: the scene's own
// objects, names and property tables, the field file's buffers and the reader's
// tables, none of which an array sizes. They grow with the records the file stores,
// so the slack follows the file: so many bytes per stored byte, over a floor for the
// objects whose property tables are large whatever they store. In the catalogue the
// most per stored byte is many_properties7_7400.fbx, one object of 20,000 property
// rows, which holds 8.1 bytes for each of its 1.4 MB; the most beside that are the
// rig and character files, whose characters and control sets hold large tables:
// rig7_ascii_7400.fbx, 0.82 MiB from 5.5 kB. Every other file holds less than
// 1.1 MiB, most of them under 0.1 MiB.
constexpr int64_t kReadSlackPerStoredByte = 9;
constexpr int64_t kReadSlackFloor = int64_t(1) << 20;
// The hostile forms' scenes are a few objects besides their arrays, all stored in a
// few kilobytes (the most, 40 shapes with their channels, hold 0.19 MiB), so one
// slack fits each and a build nobody charged stands out at their scaled-down sizes.
constexpr int64_t kHostileFormReadSlack = int64_t(256) << 10;

int64_t CatalogueReadSlack(int64_t stored) {
    return kReadSlackFloor + kReadSlackPerStoredByte * stored;
}

int64_t HostileFormReadSlack(int64_t) {
    return kHostileFormReadSlack;
}

struct ChargedRead {
    std::string file;
    int64_t stored = 0;  // the file's size
    bool imported = false;
    int64_t charged = 0;
    int64_t peak = 0;
    int32_t code = 0;
    std::string message;
};

// The file through the importer, as the converter reads it, spending from an account
// of the given limit; without one, every build the file asks for is made and weighed.
ChargedRead ReadCharged(const std::filesystem::path& path, int64_t limit = INT64_MAX) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "Scene");
    FbxMemoryAccount account(limit);
    importer->SetMemoryAccount(&account);
    ChargedRead read;
    read.file = path.filename().string();
    read.stored = int64_t(std::filesystem::file_size(path));
    {
        testing::FbxLiveBytes live;
        read.imported =
            importer->InitializeByName(path.string().c_str(), -1, settings) && importer->Import(scene);
        read.peak = live.Peak();
    }
    read.charged = account.Spent();
    read.code = importer->GetStatus().Code();
    read.message = importer->GetStatus().MessageText();
    return read;
}

// The hostile forms, written once per test program.
const std::filesystem::path& HostileFormsFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path written = testing::ScratchPath("read-charges");
        const std::string command = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxchargeforms.py\" \"" +
                                    written.string() + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return written;
    }();
    return folder;
}

// The template forms (fbxchargeforms.py --templates), written once per test program.
const std::filesystem::path& TemplateFormsFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path written = testing::ScratchPath("template-charges");
        const std::string command = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR
                                    "/fbxchargeforms.py\" --templates \"" +
                                    written.string() + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return written;
    }();
    return folder;
}

// The names of the forms the fixture writer lists (`--list`, with `--templates` for
// the template forms), sorted.
std::vector<std::string> ListedForms(const std::string& which) {
    const std::filesystem::path list = testing::ScratchPath("charge-forms" + which + ".list");
    const std::string command = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR
                                "/fbxchargeforms.py\" --list " +
                                which + " > \"" + list.string() + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> names;
    std::ifstream in(list);
    for (std::string name; std::getline(in, name);) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> NamesOf(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> names;
    for (const std::filesystem::path& path : files) names.push_back(path.filename().string());
    return names;
}

std::vector<std::filesystem::path> FbxFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".fbx") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Each read's peak against its charges and the slack for its file; the largest
// excess, and the read that comes nearest its slack, are printed: the figures the
// slack is set from.
void ExpectReadsWithinCharges(const std::vector<std::filesystem::path>& files, int64_t (*slackFor)(int64_t)) {
    ChargedRead largest;
    ChargedRead nearest;
    double nearestShare = 0;
    for (const std::filesystem::path& path : files) {
        const ChargedRead read = ReadCharged(path);
        const int64_t slack = slackFor(read.stored);
        EXPECT_LE(read.peak, read.charged + slack)
            << read.file << ": held " << read.peak << " bytes, charged " << read.charged << ", stored "
            << read.stored;
        if (read.peak - read.charged > largest.peak - largest.charged) largest = read;
        const double share = double(read.peak - read.charged) / double(slack);
        if (share > nearestShare) nearestShare = share, nearest = read;
    }
    std::printf("largest excess %lld bytes: %s (held %lld, charged %lld, stored %lld)\n",
                (long long)(largest.peak - largest.charged), largest.file.c_str(), (long long)largest.peak,
                (long long)largest.charged, (long long)largest.stored);
    std::printf("nearest its slack: %s, %.0f%% of %lld bytes\n", nearest.file.c_str(), 100 * nearestShare,
                (long long)slackFor(nearest.stored));
}

TEST(FbxReadChargesTest, CatalogueReadsHoldNoMoreThanTheyCharge) {
    const std::vector<std::filesystem::path> files = FbxFilesIn(testing::FixtureFolder::Get().Path());
    ASSERT_FALSE(files.empty());
    ExpectReadsWithinCharges(files, CatalogueReadSlack);
}

// The forms of fbxhostile.py scaled down, shapes built far larger than stored (their
// points, and the normals computed for older shapes), and layer elements kept wider
// than stored.
TEST(FbxReadChargesTest, HostileFormsHoldNoMoreThanTheyCharge) {
    const std::vector<std::filesystem::path> files = FbxFilesIn(HostileFormsFolder());
    // Every form the fixture writer lists, and no other, is read.
    ASSERT_FALSE(files.empty());
    ASSERT_EQ(NamesOf(files), ListedForms(""));
    ExpectReadsWithinCharges(files, HostileFormReadSlack);
}

// Shapes that build more than the account holds are refused before they are built,
// with the budget's status, and the read holds no more than the account allowed.
TEST(FbxReadChargesTest, ShapesPastTheAccountAreRefusedBeforeTheyAreBuilt) {
    // Room for each file's arrays, not for the shapes built from them (12 MiB and more).
    constexpr int64_t kLimit = int64_t(4) << 20;
    for (const char* name :
         {"legacy_shapes_6100.fbx", "shape_indexes_7400.fbx", "shape_record_indexes_7400.fbx"}) {
        const ChargedRead read = ReadCharged(HostileFormsFolder() / name, kLimit);
        EXPECT_FALSE(read.imported) << name;
        EXPECT_EQ(read.code, eFbxInvalidFile) << name;
        EXPECT_EQ(read.message.rfind("File is corrupted", 0), 0u) << name << ": " << read.message;
        EXPECT_LE(read.peak, kLimit + kHostileFormReadSlack) << name << ": held " << read.peak;
    }
}

// A mesh whose every polygon stacks textures of its own (2,000 stacks from 25 kB) is
// refused before the stacks are built, by a status that names them, and the read
// holds no more than the account allowed; with room for them it reads. (That it
// charges what they hold is the catalogue test's.)
TEST(FbxReadChargesTest, TextureStacksPastTheAccountAreRefusedByName) {
    const std::filesystem::path path = testing::FixturePath("texture_stacks_6100.fbx");
    constexpr int64_t kLimit = int64_t(2) << 20;
    const ChargedRead refused = ReadCharged(path, kLimit);
    EXPECT_FALSE(refused.imported);
    EXPECT_EQ(refused.code, eFbxInsufficientMemory);
    EXPECT_EQ(refused.message, "texture stacks past the memory the file allows");
    EXPECT_LE(refused.peak, kLimit + CatalogueReadSlack(refused.stored)) << "held " << refused.peak;
    const ChargedRead read = ReadCharged(path);
    EXPECT_TRUE(read.imported) << read.message;
    EXPECT_GT(read.charged, kLimit);
}

// libxml2 takes its blocks through the library's handlers only in a process that had
// it do so before its first use, as tarvik does; the reads that weigh container
// templates run in a child of their own that does, so its blocks count too.
template <typename Check>
void InRoutedChild(Check check) {
    EXPECT_EXIT(
        {
            FbxRouteXmlMemory();
            const bool passed = check();
            // Without the exit handlers: they would remove the parent's scratch folder.
            std::fflush(stderr);
            _exit(passed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Containers that all name one template file of entity references (a tree some 80
// times its text) and a property template taken by many nodes: the tree is parsed and
// charged once, the template's properties charged on every node.
TEST(FbxReadChargesTest, TemplatesHoldNoMoreThanTheyCharge) {
    const std::vector<std::filesystem::path> files = FbxFilesIn(TemplateFormsFolder());
    ASSERT_FALSE(files.empty());
    ASSERT_EQ(NamesOf(files), ListedForms("--templates"));
    InRoutedChild([&files] {
        bool within = true;
        for (const std::filesystem::path& path : files) {
            const ChargedRead read = ReadCharged(path);
            std::fprintf(stderr, "%s: held %lld, charged %lld\n", read.file.c_str(), (long long)read.peak,
                         (long long)read.charged);
            within = within && read.imported && read.peak <= read.charged + kHostileFormReadSlack;
        }
        return within;
    });
}

// The same forms with an account too small for what the templates make: refused with
// the account's status before it is built, whether the caller has a memory line or not.
TEST(FbxReadChargesTest, TemplatesPastTheAccountAreRefusedBeforeTheyAreBuilt) {
    constexpr int64_t kLimit = int64_t(2) << 20;
    const std::filesystem::path folder = TemplateFormsFolder();
    InRoutedChild([&folder] {
        bool refused = true;
        for (const char* name :
             {"containers_7400.fbx", "containers_ascii_6100.fbx", "template_nodes_7400.fbx"}) {
            const ChargedRead read = ReadCharged(folder / name, kLimit);
            std::fprintf(stderr, "%s: imported %d, code %d, \"%s\", held %lld\n", name, int(read.imported),
                         read.code, read.message.c_str(), (long long)read.peak);
            refused = refused && !read.imported && read.code == eFbxInvalidFile &&
                      read.message.rfind("File is corrupted", 0) == 0 &&
                      read.peak <= kLimit + kHostileFormReadSlack;
        }
        return refused;
    });
}

// A template file that many containers name is parsed once per read, and every one of
// their templates holds that parse; another file of the same text gives the same names.
TEST(FbxReadChargesTest, ATemplateFileIsParsedOncePerRead) {
    for (const char* name : {"containers_7400.fbx", "containers_ascii_7400.fbx", "containers_6100.fbx",
                             "containers_ascii_6100.fbx"}) {
        SCOPED_TRACE(name);
        const FbxOwnedManager manager(FbxObjectManager::Create());
        FbxImporter* importer = FbxImporter::Create(manager.get(), "");
        FbxScene* scene = FbxScene::Create(manager.get(), "Scene");
        const std::string path = (TemplateFormsFolder() / name).string();
        ASSERT_TRUE(
            importer->InitializeByName(path.c_str(), -1, FbxIOSettings::Create(manager.get(), "IOSRoot")));
        ASSERT_TRUE(importer->Import(scene)) << importer->GetStatus().MessageText();
        const FbxParsedTemplateFile* shared = nullptr;
        const FbxParsedTemplateFile* twin = nullptr;
        int32_t boxes = 0;
        for (int32_t i = 0; i < scene->GetSourceObjectCount(); ++i) {
            const auto* container = dynamic_cast<FbxContainer*>(scene->GetSourceObject(i));
            if (!container) continue;
            const FbxContainerTemplate* containerTemplate = container->GetTemplate();
            ASSERT_NE(containerTemplate, nullptr);
            ASSERT_NE(FbxContainerTemplateReads::ParsedFile(*containerTemplate), nullptr)
                << container->GetName();
            EXPECT_EQ(containerTemplate->GetExtendTemplateCount(), 1);
            EXPECT_EQ(containerTemplate->GetExtendTemplateName(0), FbxCharString("base.Shape"));
            if (std::string(container->GetName()) == "Twin") {
                twin = FbxContainerTemplateReads::ParsedFile(*containerTemplate);
                continue;
            }
            ++boxes;
            if (!shared) shared = FbxContainerTemplateReads::ParsedFile(*containerTemplate);
            EXPECT_EQ(FbxContainerTemplateReads::ParsedFile(*containerTemplate), shared)
                << container->GetName();
        }
        EXPECT_EQ(boxes, 20);
        EXPECT_NE(twin, nullptr);
        EXPECT_NE(twin, shared);
    }
}

}  // namespace
}  // namespace vuvuvu
