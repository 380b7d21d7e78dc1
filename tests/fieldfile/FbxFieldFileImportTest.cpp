// Whole reads of damaged or hostile files through the field file: a text file cut
// inside a block, and a file whose arrays decode past its account, fail the import with
// the field file's error instead of leaving part of a scene.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FbxFieldFileTestSupport.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::fieldfiletest {
namespace {

struct ImportOutcome {
    bool initialized = false;
    bool imported = false;
    int32_t code = 0;
    std::string message;
};

// The file through the importer, as the converter reads it, spending from the
// caller's account when one is given.
ImportOutcome ImportFile(const std::string& path, FbxMemoryAccount* account = nullptr) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "Scene");
    importer->SetMemoryAccount(account);
    ImportOutcome outcome;
    outcome.initialized = importer->InitializeByName(path.c_str(), -1, settings);
    outcome.imported = outcome.initialized && importer->Import(scene);
    outcome.code = importer->GetStatus().Code();
    outcome.message = importer->GetStatus().MessageText();
    return outcome;
}

std::string FileName(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// Each cut falls inside a block or a top-level statement: `before` names the text the
// cut falls `into` bytes into (a null `before` counts back from the end of the file).
// A cut in the header extension leaves a file no reader takes; any later one fails the
// read with the field file's error. Cuts between two top-level records leave a whole
// file of fewer records, which no reader can tell.
TEST(FbxFieldFileImportTest, TextFilesCutInsideABlockFailTheImport) {
    struct Cut {
        const char* fixture;
        const char* before;
        int32_t into;
        bool inHeader;
    };
    const Cut cuts[] = {
        {"converter7_ascii_7400.fbx", "FBXVersion", 4, true},
        {"converter7_ascii_7400.fbx", "\ta: 0.0,0.0,0.0,1.0", 9, false},  // among Body's vertices
        {"converter7_ascii_7400.fbx", "Geometry: 210", 0, false},         // before the second mesh
        {"converter7_ascii_7400.fbx", "LocalTime", 14, false},            // mid-number
        {"converter7_ascii_7400.fbx", nullptr, 2, false},                 // only the last "}\n" missing
        {"converter7_ascii_7400.fbx", "\nConnections:", 6, false},        // inside the name
        {"converter7_ascii_7400.fbx", "\nConnections:", 13, false},       // before its brace
        {"converter6_ascii_6100.fbx", "Vertices", 30, false},
        {"converter6_ascii_6100.fbx", "KeyCount", 0, false},
        {"converter6_ascii_6100.fbx", nullptr, 2, false},
        {"converter6_ascii_6100.fbx", "\nTakes:", 3, false},
        {"v5doc_skinned_ascii_5000.fbx", "Model: \"Model::Bone\"", 17, false},  // inside the quotes
        {"v5doc_rig_ascii_5800.fbx", "CreationTimeStamp", 0, true},
        {"v5doc_rig_ascii_5800.fbx", "Weights", 12, false},
        {"v5doc_rig_ascii_5800.fbx", nullptr, 2, false},
    };
    for (const char* whole : {"converter7_ascii_7400.fbx", "converter6_ascii_6100.fbx",
                              "v5doc_rig_ascii_5800.fbx", "v5doc_skinned_ascii_5000.fbx"}) {
        const ImportOutcome outcome = ImportFile(testing::FixturePath(whole));
        EXPECT_TRUE(outcome.imported) << whole << ": " << outcome.message;
    }
    for (const Cut& cut : cuts) {
        const std::vector<unsigned char> bytes = testing::ReadWholeFile(testing::FixturePath(cut.fixture));
        const std::string text(bytes.begin(), bytes.end());
        size_t at = text.size() - size_t(cut.into);
        if (cut.before) {
            at = text.find(cut.before);
            ASSERT_NE(at, std::string::npos) << cut.fixture << " " << cut.before;
            at += size_t(cut.into);
        }
        SCOPED_TRACE(std::string(cut.fixture) + " cut at " + std::to_string(at));
        const std::string path = testing::ScratchPath("cut_" + std::to_string(at) + "_" + cut.fixture);
        testing::WriteWholeFile(
            path, std::vector<unsigned char>(bytes.begin(), bytes.begin() + std::ptrdiff_t(at)));
        const ImportOutcome outcome = ImportFile(path);
        EXPECT_FALSE(outcome.imported);
        EXPECT_EQ(outcome.initialized, !cut.inHeader);
        if (!cut.inHeader) {
            // The FBX 5 reader words it without the quotes.
            EXPECT_EQ(outcome.code, eFbxInvalidFile);
            EXPECT_EQ(outcome.message.rfind("File is corrupted", 0), 0u) << outcome.message;
            EXPECT_NE(outcome.message.find(FileName(path)), std::string::npos) << outcome.message;
        }
    }
}

// A document read by the reader of the file's version from the file at `path`, its
// record width told by its name, through a field file opened here,
// spending from an account of the given limit (0: the file's own); the bytes it spent
// come back through `spent`, and when asked, the bytes the read left allocated (the
// scene's share, counted by the library's allocator) through `kept`.
template <typename Reader>
ImportOutcome ReadWithAccount(const std::string& path, bool version7, int64_t limit, int64_t& spent,
                              int64_t* kept = nullptr) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "Scene");
    ImportOutcome outcome;
    {
        FbxOwned<Reader> reader = FbxMakeOwned<Reader>(*manager, *importer, 0, importer->GetStatus());
        reader->SetIOSettings(settings);
        FbxFieldFile file(WidthOf(std::filesystem::path(path).filename().string()), importer->GetStatus());
        file.SetVersion7Mode(version7);
        FbxMemoryAccount account(limit);
        if (limit > 0) file.SetMemoryAccount(&account);
        std::optional<testing::FbxLiveBytes> live;
        if (kept) live.emplace();
        if (file.OpenFileForRead(path.c_str(), nullptr, true, false, nullptr)) {
            outcome.imported = reader->ReadDocument(scene, &file);
        }
        file.Close();
        if (kept) *kept = live->Now();
        live.reset();
        spent = file.MemoryAccount().Spent();
        outcome.code = importer->GetStatus().Code();
        outcome.message = importer->GetStatus().MessageText();
    }
    return outcome;
}

// Arrays copied into the scene stay there when the file releases its buffers, so a
// read may not decode its limit again for every array: an account one byte short of
// all the file's arrays together, though more than twice the largest of them (Body's
// 264 normals, 2,112 bytes), fails the read with the account's status, however the
// readers went on after the array that passed it.
TEST(FbxFieldFileImportTest, AReadDecodesNoMoreThanItsAccountInAll) {
    struct Case {
        const char* fixture;
        bool version7;
    };
    // FBX 6 text files keep their lists as plain values, no arrays.
    for (const Case& c : {Case{"converter7_7400.fbx", true}, Case{"converter7_ascii_7400.fbx", true},
                          Case{"converter6_6100.fbx", false}}) {
        SCOPED_TRACE(c.fixture);
        const auto read = [&c](int64_t limit, int64_t& spent) {
            const std::string path = testing::FixturePath(c.fixture);
            return c.version7 ? ReadWithAccount<FbxFileReaderV7>(path, true, limit, spent)
                              : ReadWithAccount<FbxFileReaderV6>(path, false, limit, spent);
        };
        int64_t spent = 0;
        ImportOutcome outcome = read(0, spent);
        ASSERT_TRUE(outcome.imported) << outcome.message;
        const int64_t all = spent;
        EXPECT_GT(all, 2 * 2112);

        outcome = read(all, spent);
        EXPECT_TRUE(outcome.imported) << outcome.message;
        EXPECT_EQ(spent, all);

        outcome = read(all - 1, spent);
        EXPECT_FALSE(outcome.imported);
        EXPECT_EQ(outcome.code, eFbxInvalidFile);
        EXPECT_EQ(outcome.message, std::string("File is corrupted: '") + c.fixture + "'");
        EXPECT_LT(spent, all);
    }
}

// What a reader builds from an array is spent with the array, before it is built: a
// point's fourth double, a polygon's record, a curve's blocks of key records. Each
// pair of files differs only there (more points, the same corners as many polygons
// instead of one, more keys), so what the larger read keeps beyond the smaller one is
// what those steps allocated, and what it spent beyond must cover it.
TEST(FbxFieldFileImportTest, AReadSpendsWhatItBuildsFromItsArrays) {
    struct Case {
        const char* smaller;
        const char* larger;
    };
    const Case cases[] = {
        {"spend_points1", "spend_points2"},
        {"spend_fan", "spend_dots"},
        {"spend_keys1", "spend_keys2"},
    };
    for (const char* form : {"_7400.fbx", "_7500.fbx", "_ascii_7400.fbx"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.larger) + form);
            // Both read under names of one length, which the document keeps.
            const testing_support::TempFolder folder;
            const std::string smallerPath = folder.File(std::string("smaller") + form);
            const std::string largerPath = folder.File(std::string("larger_") + form);
            std::filesystem::copy_file(testing::FixturePath(c.smaller + std::string(form)), smallerPath);
            std::filesystem::copy_file(testing::FixturePath(c.larger + std::string(form)), largerPath);
            int64_t smaller = 0, larger = 0, smallerKept = 0, largerKept = 0;
            ImportOutcome outcome =
                ReadWithAccount<FbxFileReaderV7>(smallerPath, true, 0, smaller, &smallerKept);
            ASSERT_TRUE(outcome.imported) << outcome.message;
            outcome = ReadWithAccount<FbxFileReaderV7>(largerPath, true, 0, larger, &largerKept);
            ASSERT_TRUE(outcome.imported) << outcome.message;
            EXPECT_GT(largerKept - smallerKept, 0);
            EXPECT_GE(larger - smaller, largerKept - smallerKept);

            // An account that holds the arrays but not what is built from them fails the read.
            int64_t spent = 0;
            outcome = ReadWithAccount<FbxFileReaderV7>(largerPath, true, larger - 1, spent);
            EXPECT_FALSE(outcome.imported);
            EXPECT_EQ(outcome.code, eFbxInvalidFile);
        }
    }
}

// Reads given one account spend from it in turn, so the second finds what the first
// left: two reads fit an account of exactly twice what one spends, not one byte less.
TEST(FbxFieldFileImportTest, ReadsSpendFromTheAccountTheCallerGives) {
    for (const char* fixture : {"spend_points2_7500.fbx", "converter6_6100.fbx"}) {
        SCOPED_TRACE(fixture);
        const std::string path = testing::FixturePath(fixture);
        FbxMemoryAccount unlimited;
        ASSERT_TRUE(ImportFile(path, &unlimited).imported);
        const int64_t once = unlimited.Spent();
        EXPECT_GT(once, 0);

        FbxMemoryAccount both(2 * once);
        EXPECT_TRUE(ImportFile(path, &both).imported);
        EXPECT_TRUE(ImportFile(path, &both).imported);
        EXPECT_EQ(both.Spent(), 2 * once);

        FbxMemoryAccount shortOfTwo(2 * once - 1);
        EXPECT_TRUE(ImportFile(path, &shortOfTwo).imported);
        const ImportOutcome second = ImportFile(path, &shortOfTwo);
        EXPECT_FALSE(second.imported);
        EXPECT_EQ(second.code, eFbxInvalidFile);
        EXPECT_LE(shortOfTwo.Spent(), 2 * once - 1);
    }
}

}  // namespace
}  // namespace vuvuvu::fieldfiletest
